// HttpTransfer with libcurl, driven by the Qt event loop (curl's multi
// interface on socket notifiers and a timer): no thread, no blocking.
//
// Every request is sent at most once: a fresh connection per request that
// is never reused, no redirect followed, no retry. A connection that breaks
// after the request was sent ends in kError ("2: Verbindung vom Server
// vorzeitig geschlossen"); the service's commands are not idempotent.
//
// An "https" address speaks TLS from the first byte (port 443 unless the
// address names one); the certificate is checked against the system's trust
// store ($SSL_CERT_FILE / $SSL_CERT_DIR when set, as for every OpenSSL
// program) and the host name or address. A certificate that fails the check
// ends the handshake before the request is sent, unless it is exactly the
// one of TransferSettings::acceptedFingerprint; RejectedCertificate() then
// describes it.
//
// Proxies: Direct ignores the environment; SystemSettings takes https_proxy,
// http_proxy, all_proxy and no_proxy from it; NamedProxy is an HTTP proxy
// that carries "https" requests through a CONNECT tunnel and "http"
// requests as a proxy request, with a log-on (Basic, Digest or NTLM, as the
// proxy asks) when a user name is set.
//
// A status of 300 or more and every failure end in kError with a German
// text (TransferFailures.h). The body (at most kMaxBodyBytes) is decoded as
// a whole (see DecodeReplyBody) before GetChunk hands it out. A transfer
// without an answer ends in kError after the transfer timeout (60 seconds
// unless set).
#pragma once

#include "tarnpost/protocol/HttpTransfer.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>

class QSocketNotifier;

namespace tarnpost {

class CurlHttpTransfer final : public QObject, public HttpTransfer {
    Q_OBJECT
public:
    explicit CurlHttpTransfer(QObject* parent = nullptr);
    ~CurlHttpTransfer() override;

    [[nodiscard]] TransferSettings Settings() const override { return settings_; }
    void ApplySettings(const TransferSettings& settings) override { settings_ = settings; }
    void Execute(const QString& url) override;
    [[nodiscard]] bool StillExecuting() const override { return executing_; }
    void Cancel() override;
    [[nodiscard]] BodyChunk GetChunk(int maxCharacters) override;
    [[nodiscard]] int ResponseCode() const override { return responseCode_; }
    [[nodiscard]] QString ResponseInfo() const override { return responseInfo_; }
    [[nodiscard]] std::optional<marelkon::ServerCertificate> RejectedCertificate() const override {
        return rejected_;
    }
    void SetStateHandler(StateHandler handler) override { stateHandler_ = std::move(handler); }

    void SetTransferTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

    // The error number GetChunk reports when no body is there to read.
    static constexpr int kNoBodyError = 35764;
    static constexpr qsizetype kMaxBodyBytes = 16 * 1024 * 1024;

private:
    struct Request;
    struct SocketWatch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };

    static size_t CollectBody(char* data, size_t size, size_t count, void* request);
    static int OnCurlSocket(void* easy, int socket, int what, void* self, void* socketData);
    static int OnCurlTimer(void* multi, long timeoutMs, void* self);
    void WatchSocket(int socket, int what);
    void Drive(int socket, int events);
    void TakeFinished();
    void Conclude(int curlCode);
    void FailWith(int code, const QString& info);
    void Report(int state);
    void DropRequest();

    void* multi_ = nullptr; // CURLM
    std::unique_ptr<Request> request_;
    std::map<int, SocketWatch> sockets_;
    QTimer curlTimer_;
    TransferSettings settings_;
    StateHandler stateHandler_;
    std::chrono::milliseconds timeout_{std::chrono::seconds(60)};
    quint64 generation_ = 0; // tells notices of a dropped request apart
    bool executing_ = false;
    bool bodyReady_ = false;
    QString body_;
    qsizetype readPosition_ = 0;
    int responseCode_ = 0;
    QString responseInfo_;
    std::optional<marelkon::ServerCertificate> rejected_;
};

} // namespace tarnpost
