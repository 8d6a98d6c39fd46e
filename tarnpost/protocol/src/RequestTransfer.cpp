/*
 * Runs one service request at a time on an HttpTransfer and reports the reply text and success to
 * a reply handler. StartRequest applies the host's proxy settings and any accepted certificate
 * fingerprint, then starts the transfer. The state handler either reads the body in chunks while
 * pumping events, or turns an error into a failure text. A rejected server certificate leads to a
 * question and, if accepted, a restart of the same request. A once-per-tick timer method drives
 * the progress row and gives up showing progress after kWatchdogTicks ticks, while the transfer
 * itself goes on. IsActive treats a running transfer, the reading loop and the certificate
 * question all as busy.
 */
#include "tarnpost/protocol/RequestTransfer.h"

#include "marelkon/BlankTrim.h"
#include "marelkon/CertificateTexts.h"
#include "marelkon/CertificateTrust.h"
#include "marelkon/Dialogs.h"

#include <QUrl>

namespace tarnpost {

namespace {

// The service's host and port as the trusted fingerprints are kept.
struct ServiceEndpoint {
    QString host;
    qint32 port = 0;
    bool https = false;
};

ServiceEndpoint EndpointOf(const QString& url) {
    const QUrl address(url);
    const bool https = address.scheme() == QLatin1String("https");
    return {address.host(), address.port(https ? 443 : 80), https};
}

// The question's second button, "No", is the default.
constexpr int kQuestionNoByDefault = marelkon::MessageStyle::kQuestion |
                                     marelkon::MessageStyle::kYesNo |
                                     marelkon::MessageStyle::kDefaultButton2;

} // namespace

RequestTransfer::RequestTransfer(HttpTransfer& transfer, ProtocolHost& host)
    : transfer_(transfer)
    , host_(host) {
    // The handler captures this, so the destructor must clear it before the object goes away.
    transfer_.SetStateHandler([this](int state) { InetCtrl_StateChanged(state); });
}

RequestTransfer::~RequestTransfer() {
    transfer_.SetStateHandler(nullptr);
}

bool RequestTransfer::IsActive() const {
    // Reading the reply and the certificate dialog both count as busy even after the transfer has
    // stopped, so a new request cannot start inside those nested event loops.
    return transfer_.StillExecuting() || readingReply_ || askingAboutCertificate_;
}

void RequestTransfer::ApplyTransferSettings(const QString& url) {
    const ProxyFields fields = host_.ProxySettings();
    TransferSettings settings = transfer_.Settings();
    if (fields.useProxy) {
        // The remote port keeps its value (80 from every direct request).
        settings.accessType = AccessType::NamedProxy;
        // The proxy becomes "name:port" from the trimmed fields. Login values are set only when
        // login is enabled, and stale ones are cleared otherwise.
        settings.proxy =
            marelkon::TrimBlanks(fields.proxyName) + u':' + marelkon::TrimBlanks(fields.proxyPort);
        if (fields.useLogin) {
            settings.userName = marelkon::TrimBlanks(fields.loginName);
            settings.password = marelkon::TrimBlanks(fields.loginPassword);
        } else {
            settings.userName.clear();
            settings.password.clear();
        }
    } else {
        settings.accessType = AccessType::Direct;
        settings.proxy.clear();
        settings.remotePort = 80;
        settings.userName.clear();
        settings.password.clear();
    }
    const ServiceEndpoint service = EndpointOf(url);
    // Only https addresses carry the fingerprint the user accepted earlier for that host and port;
    // http requests get an empty one.
    settings.acceptedFingerprint =
        service.https ? marelkon::AcceptedCertificateFingerprint(service.host, service.port)
                      : QString();
    transfer_.ApplySettings(settings);
}

void RequestTransfer::StartRequest(const QString& url) {
    url_ = url;
    ApplyTransferSettings(url);
    // The watchdog counts from zero again. ShowProgress(0) draws the shortest row, since
    // ProgressRowFor maps 0 to 2.
    requestSeconds_ = 0;
    requestPending_ = true;
    ShowProgress(0);
    host_.SetStatusText(QStringLiteral("Starte Anfrage ..."));
    transfer_.Execute(url);
}

bool RequestTransfer::IsRequestBusy() {
    if (!IsActive()) {
        return false;
    }
    host_.Beep();
    host_.SetStatusText(kBusyStatusText);
    return true;
}

void RequestTransfer::CancelRequest() {
    transfer_.Cancel();
    // Cancel clears executing at once in QtHttpTransfer; the loop keeps pumping events until the
    // transfer says it has stopped.
    while (transfer_.StillExecuting()) {
        host_.ProcessPendingEvents();
    }
}

bool RequestTransfer::CancelWaiting() {
    // There is nothing to cancel without a running transfer, and reading the reply must not be cut
    // off, so both cases refuse.
    if (!transfer_.StillExecuting() || readingReply_) {
        return false;
    }
    CancelRequest();
    requestPending_ = false;
    ShowProgress(-1);
    return true;
}

void RequestTransfer::InetCtrl_StateChanged(int state) {
    ShowProgress(-1); // the next watchdog tick draws it again
    if (state == TransferState::kError) {
        // A rejected certificate takes precedence over the generic error text.
        if (const auto certificate = transfer_.RejectedCertificate()) {
            AskAboutCertificate(*certificate);
            return;
        }
        host_.SetStatusText(QStringLiteral("Fehler"));
        FinishRequest(QString::number(transfer_.ResponseCode()) + QStringLiteral(": ") +
                          transfer_.ResponseInfo(),
                      false);
    } else if (state == TransferState::kResponseCompleted) {
        ReadReply();
    }
}

void RequestTransfer::AskAboutCertificate(const marelkon::ServerCertificate& certificate) {
    const ServiceEndpoint service = EndpointOf(url_);
    // The watchdog rests while the user reads; the busy guard still refuses.
    requestPending_ = false;
    askingAboutCertificate_ = true;
    // A certificate without a fingerprint cannot be remembered, so it counts as refused without
    // asking.
    const int answer =
        certificate.fingerprint.isEmpty()
            ? marelkon::MessageAnswer::kNo
            : host_.MessageBox(
                  marelkon::CertificateQuestion(
                      certificate, service.host, service.port,
                      marelkon::AcceptedCertificateFingerprint(service.host, service.port)),
                  kQuestionNoByDefault);
    askingAboutCertificate_ = false;
    // Only a Yes stores the fingerprint, which ApplyTransferSettings then passes on when the
    // request restarts.
    if (answer == marelkon::MessageAnswer::kYes) {
        marelkon::AcceptCertificateFingerprint(service.host, service.port, certificate.fingerprint);
        // The handshake ended before the request: it has not been sent yet.
        StartRequest(url_);
        return;
    }
    host_.SetStatusText(QStringLiteral("Fehler"));
    FinishRequest(marelkon::CertificateRefusedMessage(certificate, service.host, service.port),
                  false);
}

void RequestTransfer::ReadReply() {
    readingReply_ = true;
    QString text;
    for (;;) {
        const qsizetype lengthBefore = text.size();
        // Each pass takes at most kChunkCharacters; a failed chunk adds nothing to the text.
        const BodyChunk chunk = transfer_.GetChunk(kChunkCharacters);
        if (!chunk.Failed()) {
            text += chunk.text;
        }
        host_.SetStatusText(QStringLiteral("Erhalte Daten ... (") + QString::number(text.size()) +
                            QStringLiteral(" byte)"));
        if (chunk.Failed()) {
            // What was read so far is dropped.
            readingReply_ = false;
            FinishRequest(QStringLiteral("ERROR ") + QString::number(chunk.errorNumber) +
                              QStringLiteral(": ") + chunk.errorDescription,
                          false);
            return;
        }
        // Timer ticks and clicks run here; the busy guard still refuses.
        host_.ProcessPendingEvents();
        // The loop ends when a pass added nothing, which is the empty chunk that ends the
        // transfer. For example, 5000 characters in 2048-character pieces take four passes.
        if (text.size() == lengthBefore) {
            readingReply_ = false;
            FinishRequest(text, true);
            return;
        }
    }
}

void RequestTransfer::FinishRequest(const QString& text, bool ok) {
    // After a failure the transfer is cancelled and waited for, so IsActive turns false before the
    // handler runs.
    if (!ok) {
        host_.Beep();
        CancelRequest();
    }
    host_.SetStatusText(QStringLiteral("OK"));
    // Stopping the watchdog here keeps later ticks from drawing progress for a finished request.
    requestPending_ = false;
    if (replyHandler_) {
        replyHandler_(text, ok);
    }
}

void RequestTransfer::ShowProgress(float x) {
    // A negative value clears the row, since ProgressRowFor gives an empty row for anything below
    // zero.
    host_.ShowProgressRow(ProgressRowFor(x));
}

void RequestTransfer::Form1_Ticker_Timer() {
    // When the host reports that the status line has aged and no transfer runs, any leftover row
    // is cleared.
    if (host_.AgeStatusLine() && !transfer_.StillExecuting()) {
        ShowProgress(-1);
    }
    if (!requestPending_) {
        return;
    }
    ++requestSeconds_;
    // Called once per tick: the row grows with each tick from 2 up to kWidth.
    ShowProgress(static_cast<float>(requestSeconds_));
    if (requestSeconds_ >= kWatchdogTicks) {
        // The transfer goes on; a late reply is still handled.
        host_.SetStatusText(kNoConnectionStatusText);
        ShowProgress(-1);
        requestPending_ = false;
    }
}

} // namespace tarnpost
