// Seam: the asynchronous HTTP client that carries one service request at a
// time (direct, through the desktop's proxy, or through a named HTTP proxy
// with user and password), over TLS for an "https" address.
//
// Life of a transfer:
//   ApplySettings(...)          before the request (proxy, port, log-on)
//   Execute(url)                an asynchronous GET; StillExecuting() is true
//   state handler(kError)       failed: ResponseCode()/ResponseInfo() tell why;
//                               StillExecuting() is false from then on;
//                               RejectedCertificate() is set when the
//                               service's certificate failed the check (no
//                               byte of the request was sent then)
//   state handler(kResponseCompleted)
//                               the body is in; GetChunk() hands it out as
//                               text, up to maxCharacters per call, then "";
//                               StillExecuting() stays true until GetChunk()
//                               has returned the empty chunk
//   Cancel()                    drops the request or the unread body;
//                               StillExecuting() is false afterwards, and no
//                               notice of the dropped request follows
//
// The state handler runs on the thread that owns the transfer (the user
// interface thread), never from inside Execute, Cancel or GetChunk; other
// state numbers may be reported and are to be ignored.
#pragma once

#include "marelkon/ServerCertificate.h"

#include <QString>

#include <functional>
#include <optional>

namespace tarnpost {

namespace TransferState {
inline constexpr int kError = 11;
inline constexpr int kResponseCompleted = 12;
} // namespace TransferState

enum class AccessType {
    // The desktop's proxy: https_proxy, http_proxy, all_proxy and no_proxy
    // from the environment, as Linux programs read them.
    SystemSettings = 0,
    Direct = 1, // no proxy, whatever the environment says
    NamedProxy = 2,
};

struct TransferSettings {
    AccessType accessType = AccessType::Direct;
    QString proxy; // "host:port" for a named proxy, else empty
    // The port for an "http" address that names none.
    int remotePort = 80;
    QString userName; // proxy log-on, empty when none
    QString password;
    // SHA-256 fingerprint ("AB:CD:...") of the one certificate the user
    // trusts for the service although it fails the check; empty for none.
    QString acceptedFingerprint;

    bool operator==(const TransferSettings&) const = default;
};

// One read of the body: the text, or an error with number and description.
struct BodyChunk {
    QString text;
    int errorNumber = 0;
    QString errorDescription;
    [[nodiscard]] bool Failed() const { return errorNumber != 0; }
};

class HttpTransfer {
public:
    using StateHandler = std::function<void(int state)>;

    HttpTransfer() = default;
    virtual ~HttpTransfer() = default;
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    [[nodiscard]] virtual TransferSettings Settings() const = 0;
    virtual void ApplySettings(const TransferSettings& settings) = 0;
    virtual void Execute(const QString& url) = 0;
    [[nodiscard]] virtual bool StillExecuting() const = 0;
    virtual void Cancel() = 0;
    [[nodiscard]] virtual BodyChunk GetChunk(int maxCharacters) = 0;
    // After kError: the status code (HTTP status, or the client's error
    // number when no status arrived) and its text.
    [[nodiscard]] virtual int ResponseCode() const = 0;
    [[nodiscard]] virtual QString ResponseInfo() const = 0;
    // After kError: the service's certificate when it failed the check and
    // was not the accepted one, else nothing.
    [[nodiscard]] virtual std::optional<marelkon::ServerCertificate>
    RejectedCertificate() const = 0;
    virtual void SetStateHandler(StateHandler handler) = 0;
};

} // namespace tarnpost
