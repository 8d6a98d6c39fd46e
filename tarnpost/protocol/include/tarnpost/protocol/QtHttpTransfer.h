// HttpTransfer over a QTcpSocket of its own, one fresh connection per
// request, so that every request is sent exactly once: a connection that
// breaks before the answer ends the transfer with an error and is never
// retried (Qt's HTTP stack would send the GET again, and the service would
// carry out the command twice).
//
// Direct access connects to the service (no system proxy); a named proxy is
// an HTTP proxy that gets the full URL and, when a user name is set, a Basic
// Proxy-Authorization. A transfer without an HTTP status (connection
// refused, host not found, connection closed early, malformed answer) and a
// status of 400 or more end in kError, with the status and the reason phrase,
// or the error number of QNetworkReply::NetworkError with a German
// description. The body is decoded as a whole (see DecodeReplyBody) before
// GetChunk hands it out. A transfer that gets no answer ends in kError after
// the transfer timeout (60 seconds unless set).
#pragma once

#include "tarnpost/protocol/HttpResponseParser.h"
#include "tarnpost/protocol/HttpTransfer.h"

#include <QAbstractSocket>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>

class QTcpSocket;

namespace tarnpost {

class QtHttpTransfer final : public QObject, public HttpTransfer {
    Q_OBJECT
public:
    explicit QtHttpTransfer(QObject* parent = nullptr);
    ~QtHttpTransfer() override;

    [[nodiscard]] TransferSettings Settings() const override { return settings_; }
    void ApplySettings(const TransferSettings& settings) override { settings_ = settings; }
    void Execute(const QString& url) override;
    [[nodiscard]] bool StillExecuting() const override { return executing_; }
    void Cancel() override;
    [[nodiscard]] BodyChunk GetChunk(int maxCharacters) override;
    [[nodiscard]] int ResponseCode() const override { return responseCode_; }
    [[nodiscard]] QString ResponseInfo() const override { return responseInfo_; }
    void SetStateHandler(StateHandler handler) override { stateHandler_ = std::move(handler); }

    void SetTransferTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

    // The error number GetChunk reports when no body is there to read.
    static constexpr int kNoBodyError = 35764;

private:
    void OnConnected(const QByteArray& request);
    void OnReadable();
    void OnSocketError(QAbstractSocket::SocketError error);
    void OnTimeout();
    void Conclude();
    void FailWith(int code, const QString& info);
    void ReportState(int state, quint64 generation);
    void DropConnection();

    QPointer<QTcpSocket> socket_;
    QTimer timeoutTimer_;
    HttpResponseParser parser_;
    bool viaProxy_ = false;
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
};

} // namespace tarnpost
