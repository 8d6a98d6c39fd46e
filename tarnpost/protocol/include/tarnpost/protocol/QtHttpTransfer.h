// HttpTransfer over QNetworkAccessManager and QNetworkProxy.
//
// Direct access uses no proxy at all (not the system's); a named proxy is an
// HTTP proxy with the given log-on, which Qt answers a 407 with. A reply
// without an HTTP status (connection refused, host not found, proxy
// trouble) and a reply with a status of 400 or more end in kError, with the
// status and the server's reason phrase, or Qt's error number and a German
// description. The body is decoded as a whole (see DecodeReplyBody) before
// GetChunk hands it out. A transfer that gets no answer ends in kError
// after the transfer timeout (60 seconds unless set).
#pragma once

#include "tarnpost/protocol/HttpTransfer.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace tarnpost {

class QtHttpTransfer final : public QObject, public HttpTransfer {
    Q_OBJECT
public:
    explicit QtHttpTransfer(QObject* parent = nullptr);
    ~QtHttpTransfer() override;

    [[nodiscard]] TransferSettings Settings() const override { return settings_; }
    void ApplySettings(const TransferSettings& settings) override;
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
    void OnFinished(QNetworkReply* reply, quint64 generation);
    void ReportState(int state, quint64 generation);
    void DropReply();
    void NewManager();

    std::unique_ptr<QNetworkAccessManager> manager_;
    QPointer<QNetworkReply> reply_;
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
