/*
 * Implements PasswordHasher on libsodium. New hashes are keyed BLAKE2b digests in the
 * "$tpk1$salt$digest" text form. Verify chooses by that prefix between VerifyKeyed and libsodium's
 * Argon2id string check. SlowHash still produces the Argon2id form at the cost given to the
 * constructor. Initialise must succeed before any other call. Generated passwords draw each
 * character with randombytes_uniform.
 */
#include "dienst/engine/PasswordHasher.h"

#include <QStringList>

#include <sodium.h>

namespace tarnpost::service {
namespace {

constexpr int kPasswordLength = 12;
constexpr char kAlphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
constexpr char kKeyedPrefix[] = "$tpk1$";
constexpr size_t kSaltBytes = 16;
constexpr size_t kDigestBytes = 32;

// The salt serves as the generichash key; its 16 bytes are libsodium's smallest allowed key size.
// The output is always kDigestBytes long.
QByteArray KeyedDigest(const QByteArray& salt, const QString& password) {
    const QByteArray bytes = password.toUtf8();
    QByteArray digest(kDigestBytes, Qt::Uninitialized);
    crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()), kDigestBytes,
                       reinterpret_cast<const unsigned char*>(bytes.constData()),
                       static_cast<unsigned long long>(bytes.size()),
                       reinterpret_cast<const unsigned char*>(salt.constData()),
                       static_cast<size_t>(salt.size()));
    return digest;
}

bool VerifyKeyed(const QString& hash, const QString& password) {
    // sizeof counts the terminating NUL, hence the -1. What follows the prefix must split into
    // exactly salt and digest.
    const QStringList parts = hash.mid(int(sizeof(kKeyedPrefix)) - 1).split(u'$');
    if (parts.size() != 2) {
        return false;
    }
    const QByteArray salt = QByteArray::fromBase64(parts[0].toLatin1());
    const QByteArray stored = QByteArray::fromBase64(parts[1].toLatin1());
    // Lengths are checked after decoding, so crypto_verify_32 never reads past the stored digest
    // and broken Base64 simply fails.
    if (salt.size() != qsizetype(kSaltBytes) || stored.size() != qsizetype(kDigestBytes)) {
        return false;
    }
    const QByteArray digest = KeyedDigest(salt, password);
    // Constant-time comparison; 0 means the digests match.
    return crypto_verify_32(reinterpret_cast<const unsigned char*>(digest.constData()),
                            reinterpret_cast<const unsigned char*>(stored.constData())) == 0;
}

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
    return sodium_init() >= 0;
}

QString PasswordHasher::Hash(const QString& password) {
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    // A fresh salt on every call, so the same password hashed twice gives different texts;
    // VerifyKeyed recomputes with the stored salt.
    randombytes_buf(salt.data(), kSaltBytes);
    return QLatin1String(kKeyedPrefix) + QString::fromLatin1(salt.toBase64()) + u'$' +
           QString::fromLatin1(KeyedDigest(salt, password).toBase64());
}

bool PasswordHasher::IsCurrent(const QString& hash) {
    // Only the prefix is checked: a broken text with the prefix counts as current and then fails
    // in VerifyKeyed.
    return hash.startsWith(QLatin1String(kKeyedPrefix));
}

QString PasswordHasher::SlowHash(const QString& password) const {
    const QByteArray bytes = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    // Writes a NUL-terminated string into the crypto_pwhash_STRBYTES buffer and returns non-zero
    // on failure, for example when memory runs short.
    if (crypto_pwhash_str_alg(hash, bytes.constData(), static_cast<size_t>(bytes.size()),
                              cost_.operations, cost_.memoryBytes,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
        return {};
    }
    return QString::fromLatin1(hash);
}

bool PasswordHasher::Verify(const QString& hash, const QString& password) const {
    // An account's pending hash is cleared to empty, so an empty hash must never match.
    if (hash.isEmpty()) {
        return false;
    }
    if (IsCurrent(hash)) {
        return VerifyKeyed(hash, password);
    }
    // Anything without the keyed prefix goes to crypto_pwhash_str_verify, which rejects text that
    // is no valid Argon2id string.
    const QByteArray hashText = hash.toLatin1();
    const QByteArray bytes = password.toUtf8();
    return crypto_pwhash_str_verify(hashText.constData(), bytes.constData(),
                                    static_cast<size_t>(bytes.size())) == 0;
}

QString PasswordHasher::GeneratePassword() {
    // sizeof minus the NUL gives the character count; randombytes_uniform returns an index in [0,
    // size) without modulo bias.
    constexpr auto kAlphabetSize = static_cast<uint32_t>(sizeof(kAlphabet) - 1);
    QString password;
    password.reserve(kPasswordLength);
    for (int i = 0; i < kPasswordLength; ++i) {
        password.append(QLatin1Char(kAlphabet[randombytes_uniform(kAlphabetSize)]));
    }
    return password;
}

} // namespace tarnpost::service
