// Seam: the desktop's secret store (Secret Service: GNOME Keyring, KWallet,
// KeePassXC), which keeps passwords encrypted and is unlocked with the
// user's log-in.
//
// One entry per program and value: `service` is the program's display name,
// `key` the name of the setting the value replaces ("9455", "PASS").
//
// Contract: every call answers exactly once, always later from the event
// loop and never inside the call, so a caller may start a read while its
// window is being built. The answer is dropped when `context` is destroyed
// first. A store that is missing, refuses access, or stays locked because
// the user did not unlock it answers kUnavailable; the caller then keeps the
// value where it was.
//
// A program that installs no backend has no secret store (OptionalService
// gives nullptr); the Linux backend is KeychainSecretStore (foundation ui).
#pragma once

#include "marelkon/Services.h"

#include <QString>

#include <functional>

class QObject;

namespace marelkon {

enum class SecretStatus {
    kOk,          // read: found, `text` holds it; write: stored
    kNotFound,    // read: the store works but holds no such entry
    kUnavailable, // no store, access refused, or left locked; `detail` says why
};

struct SecretReply {
    SecretStatus status = SecretStatus::kUnavailable;
    QString text;
    QString detail;
};

class SecretStore {
public:
    static constexpr const char* kSeamName = "SecretStore";
    using Done = std::function<void(const SecretReply&)>;

    SecretStore() = default;
    virtual ~SecretStore() = default;
    SecretStore(const SecretStore&) = delete;
    SecretStore& operator=(const SecretStore&) = delete;

    virtual void Read(const QString& service, const QString& key, QObject* context, Done done) = 0;
    virtual void Write(const QString& service, const QString& key, const QString& text,
                       QObject* context, Done done) = 0;
};

template <>
SecretStore* DefaultService<SecretStore>();

} // namespace marelkon
