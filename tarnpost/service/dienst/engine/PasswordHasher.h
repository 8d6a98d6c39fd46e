// Passwords: generated at random by the service, stored only as hashes.
//
// The passwords are 12 random characters (about 70 bits), never chosen by a
// person, so a slow hash buys nothing against guessing them from a stolen
// table: 2^70 tries of a fast hash are out of reach all the same. They are
// stored as a keyed BLAKE2b-256 hash (libsodium's crypto_generichash, keyed
// with a random salt per hash): "$tpk1$<salt>$<digest>", both in Base64,
// checked in microseconds and in constant time.
//
// Older tables hold salted Argon2id hashes (crypto_pwhash_str); they are
// still checked, and the service replaces one by the keyed hash when its
// password is next used (IsCurrent() tells which is which).
#pragma once

#include <QString>

namespace tarnpost::service {

struct HashCost {
    unsigned long long operations;
    size_t memoryBytes;
    // libsodium's interactive limits: the default for logging on.
    static HashCost Interactive();
    // The smallest cost libsodium allows; for tests only, never for real use.
    static HashCost Minimal();
};

class PasswordHasher {
public:
    explicit PasswordHasher(HashCost cost = HashCost::Interactive());

    // False when libsodium could not be initialised; nothing else works then.
    [[nodiscard]] static bool Initialise();

    // The keyed hash text.
    [[nodiscard]] static QString Hash(const QString& password);
    // The Argon2id hash text of older tables, or the empty text when hashing
    // failed (out of memory).
    [[nodiscard]] QString SlowHash(const QString& password) const;
    // True for the keyed hash; false for an Argon2id hash to be replaced.
    [[nodiscard]] static bool IsCurrent(const QString& hash);
    // True when `password` matches `hash`; false for an empty or broken hash.
    [[nodiscard]] bool Verify(const QString& hash, const QString& password) const;

    // 12 characters from an alphabet without look-alikes (no 0/O, 1/l/I):
    // about 70 bits, uniform from the system's random source.
    [[nodiscard]] static QString GeneratePassword();

private:
    HashCost cost_;
};

} // namespace tarnpost::service
