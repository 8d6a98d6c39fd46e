/*
 * Wraps libsodium. Initialise must succeed before Hash, Verify or GeneratePassword are used. Hash
 * and Verify share the cost chosen at construction, which only affects new hashes because
 * crypto_pwhash_str records the cost inside the hash text.
 */
#include "dienst/PasswordHasher.h"

#include <sodium.h>

namespace tarnpost::service {
namespace {

constexpr int kPasswordLength = 12;
constexpr char kAlphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";

} // namespace

HashCost HashCost::Interactive() {
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

HashCost HashCost::Minimal() {
    return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

PasswordHasher::PasswordHasher(HashCost cost)
    : cost_(cost) {}

bool PasswordHasher::Initialise() {
    // sodium_init returns 1 when libsodium is already initialised, so repeated calls also count as
    // success.
    return sodium_init() >= 0;
}

QString PasswordHasher::Hash(const QString& password) const {
    const QByteArray bytes = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(hash, bytes.constData(), static_cast<size_t>(bytes.size()),
                              cost_.operations, cost_.memoryBytes,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
        return {};
    }
    return QString::fromLatin1(hash);
}

bool PasswordHasher::Verify(const QString& hash, const QString& password) const {
    // Accounts keep an empty hash until their mailed password is used, so an empty hash never
    // matches.
    if (hash.isEmpty()) {
        return false;
    }
    const QByteArray hashText = hash.toLatin1();
    const QByteArray bytes = password.toUtf8();
    return crypto_pwhash_str_verify(hashText.constData(), bytes.constData(),
                                    static_cast<size_t>(bytes.size())) == 0;
}

QString PasswordHasher::GeneratePassword() {
    // Minus one drops the terminating NUL, leaving 56 characters, so 12 picks give 12 × log2 56 ≈
    // 69.7 bits; randombytes_uniform picks without modulo bias.
    constexpr auto kAlphabetSize = static_cast<uint32_t>(sizeof(kAlphabet) - 1);
    QString password;
    password.reserve(kPasswordLength);
    for (int i = 0; i < kPasswordLength; ++i) {
        password.append(QLatin1Char(kAlphabet[randombytes_uniform(kAlphabetSize)]));
    }
    return password;
}

} // namespace tarnpost::service
