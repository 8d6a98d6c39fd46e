// Carries one service request at a time and brings its reply back: applies
// the proxy fields, starts the GET, reads the body in chunks, runs the
// one-second watchdog and the progress strip, and refuses a second request
// while one runs.
//
// States: Idle -StartRequest-> Requesting (RequestPending) -30 ticks->
// Unwatched (still executing, "Keine Verbindung ...") ; Requesting or
// Unwatched -kResponseCompleted-> Receiving (chunk loop) -empty chunk->
// FinishRequest(text, true); -kError or a failed read-> FinishRequest(text,
// false) with a beep and the transfer cancelled. FinishRequest shows "OK",
// ends RequestPending and hands the text to the reply handler (whose
// handling may start the next request at once).
//
// A service certificate that failed the check (nothing of the request was
// sent): the user is asked, naming its fingerprint ("Nein" by default); "Ja"
// keeps the fingerprint for the service's host and port (as Kontoblick
// keeps its servers') and sends the request, "Nein" ends it in the
// communication error.
//
// The chunk loop and CancelRequest let the user interface process pending
// events (ProtocolHost::ProcessPendingEvents). Meanwhile the busy guard
// refuses: IsRequestBusy() is true while the transfer executes and while
// the chunk loop runs, also after its last read.
#pragma once

#include "tarnpost/protocol/HttpTransfer.h"
#include "tarnpost/protocol/ProtocolHost.h"

#include <QString>

#include <functional>

namespace tarnpost {

inline const QString kBusyStatusText =
    QStringLiteral("Bitte warten, die letzte Anforderung wird noch bearbeitet...");
inline const QString kNoConnectionStatusText = QStringLiteral("Keine Verbindung ...");

class RequestTransfer {
public:
    using ReplyHandler = std::function<void(const QString& text, bool ok)>;

    static constexpr int kChunkCharacters = 2048;
    static constexpr int kWatchdogTicks = 30;

    // Registers itself as `transfer`'s state handler; both must outlive it.
    RequestTransfer(HttpTransfer& transfer, ProtocolHost& host);
    ~RequestTransfer();
    RequestTransfer(const RequestTransfer&) = delete;
    RequestTransfer& operator=(const RequestTransfer&) = delete;

    // Receives every ended transfer: the reply text and true, or the
    // failure text and false.
    void SetReplyHandler(ReplyHandler handler) { replyHandler_ = std::move(handler); }

    void StartRequest(const QString& url);
    // The busy guard of the user's actions: beep and status text when busy.
    bool IsRequestBusy();
    // Cancels the transfer and waits (processing events) until it stopped.
    void CancelRequest();
    // The user gives up waiting: cancels a request whose reply has not begun
    // to arrive, without a notice or a reply for it. False when there is
    // none (nothing runs, or its reply is being read already).
    bool CancelWaiting();
    // The transfer's state notice.
    void InetCtrl_StateChanged(int state);
    void FinishRequest(const QString& text, bool ok);
    // Progress strip: x pixels, -1 clears.
    void ShowProgress(float x);
    // The one-second tick: status-line aging, then the watchdog.
    void Form1_Ticker_Timer();

    [[nodiscard]] bool RequestPending() const { return requestPending_; }
    [[nodiscard]] qint32 RequestSeconds() const { return requestSeconds_; }
    // True while the transfer executes or its reply is being read.
    [[nodiscard]] bool IsActive() const;

private:
    void ApplyTransferSettings(const QString& url);
    void ReadReply();
    void AskAboutCertificate(const marelkon::ServerCertificate& certificate);

    HttpTransfer& transfer_;
    ProtocolHost& host_;
    ReplyHandler replyHandler_;
    bool requestPending_ = false;
    qint32 requestSeconds_ = 0;
    bool readingReply_ = false;
    bool askingAboutCertificate_ = false;
    QString url_; // of the request under way
};

} // namespace tarnpost
