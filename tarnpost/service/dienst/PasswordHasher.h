// Passwords: generated at random, stored only as salted Argon2id hashes
// (libsodium's crypto_pwhash_str, which keeps salt and cost in the text).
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

    // The hash text, or the empty text when hashing failed (out of memory).
    [[nodiscard]] QString Hash(const QString& password) const;
    // True when `password` matches `hash`; false for an empty or broken hash.
    [[nodiscard]] bool Verify(const QString& hash, const QString& password) const;

    // 12 characters from an alphabet without look-alikes (no 0/O, 1/l/I):
    // about 70 bits, uniform from the system's random source.
    [[nodiscard]] static QString GeneratePassword();

private:
    HashCost cost_;
};

} // namespace tarnpost::service
