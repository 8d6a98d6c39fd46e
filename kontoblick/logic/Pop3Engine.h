// The POP3 step machine (RFC 1939, client side), without any I/O of its own.
//
// Lifecycle: StartSession connects and logs on (greeting, USER, PASS), then
// walks the mailbox with "LIST n" and "TOP n 0" for n = 1, 2, ... until the
// first negative scan listing, handing each row and head to the MessageList.
// The connection then stays open and idle for RequestPreview ("TOP n 200")
// and DeleteMarked (NOOP, one DELE per marked row, QUIT, then a new log-on).
//
// Events come in as calls: HandleReply for every arrival of text from the
// socket (one character per byte, Windows-1252), Tick once a second while the
// host's tick runs, HandleConnectionClosed / HandleConnectionFailure for the
// socket's own events. Actions go out through the SessionHost (window), the
// Pop3Socket (connection), the MessageList (rows) and the foundation's Dialogs
// and NetState seams. Nothing blocks; every call runs to completion.
//
// Failures end in AbortSession: socket closed, log-on button enabled, delete
// button disabled, ListComplete true, the list keeps its rows, and the
// reason is shown in an error box. A reply that is not complete after
// kMaxReplyLength characters, a server that closes the connection or a
// connection that cannot be made abort the same way.
#pragma once

#include "Pop3Socket.h"
#include "ProtocolLog.h"
#include "SessionHost.h"

#include <QString>

namespace kontoblick {

class MessageList;

// The awaited reply.
namespace Step {
inline constexpr qint32 kNone = 0;
inline constexpr qint32 kGreeting = 1000;
inline constexpr qint32 kUser = 1001;
inline constexpr qint32 kPass = 1002;
inline constexpr qint32 kScanListing = 1003;
inline constexpr qint32 kHead = 1004;
inline constexpr qint32 kDeletionWalk = 2001;
inline constexpr qint32 kDele = 2002;
inline constexpr qint32 kQuit = 2003;
inline constexpr qint32 kPreview = 3000;
} // namespace Step

class Pop3Engine {
public:
    static constexpr int kTimeoutSeconds = 90;
    static constexpr int kPreviewLines = 200;
    static constexpr qsizetype kMaxReplyLength = 8 * 1024 * 1024;

    Pop3Engine(SessionHost& host, Pop3Socket& socket, MessageList& list);

    // The log-on data, set by the dialog or the command line before
    // StartSession.
    void SetLogOn(const QString& server, qint32 port, const QString& mailbox,
                  const QString& password);

    void StartSession();
    void HandleReply(const QString& text);
    void HandleConnectionClosed();
    void HandleConnectionFailure(SocketFailure failure, const QString& detail);
    void Tick();

    // `command` ends with CR LF. A command starting with "pass" (any case)
    // is logged as "PASS <hidden>".
    void SendCommand(const QString& command);
    void AbortSession(const QString& text);
    void SendNoop();
    // Deletes the marked rows (after the window's confirmation).
    void DeleteMarked();
    // Asks for the head and first lines of message `number` (the list's
    // double-click, after its busy guard and with a selected row).
    void RequestPreview(qint64 number);
    // True, after telling the user to wait, while the list is not complete.
    bool IsListBusy();

    void StartTimeout();
    void StopTimeout();
    // " " + text on the status line.
    void ShowStatus(const QString& text);
    // "     [ " + text + " ]" + CR LF + CR LF in black.
    void LogStatus(const QString& text);
    void AppendLog(const QString& text, LogColour colour);

    [[nodiscard]] qint32 CurrentStep() const { return step_; }
    [[nodiscard]] qint32 MsgIndex() const { return msgIndex_; }
    [[nodiscard]] const QString& Server() const { return server_; }
    [[nodiscard]] qint32 Port() const { return port_; }
    [[nodiscard]] const QString& Mailbox() const { return mailbox_; }
    [[nodiscard]] const QString& Password() const { return password_; }
    [[nodiscard]] qint32 SecondsWaiting() const { return secondsWaiting_; }
    [[nodiscard]] const QString& ReplyBuffer() const { return replyBuffer_; }
    [[nodiscard]] bool ListComplete() const { return listComplete_; }
    [[nodiscard]] bool DialledHere() const { return dialledHere_; }
    [[nodiscard]] bool AwaitingReply() const { return awaitingReply_; }
    [[nodiscard]] const ProtocolLog& Log() const { return log_; }
    [[nodiscard]] const QString& Caption() const { return caption_; }

private:
    enum class Outcome { Done, Again, Incomplete };

    Outcome RunStep(const QString& text);
    Outcome ScanListing(const QString& reply);
    Outcome CollectMultiLine(const QString& text, const QString& pieceStatus);
    Outcome DeletionWalk();
    [[nodiscard]] bool IsSingleLineStep() const;
    [[nodiscard]] bool TooLong(qsizetype length);
    [[nodiscard]] bool EnsureConnection();
    [[nodiscard]] bool EnsureIdle();
    void ConnectionGoneWhileIdle(const QString& logText);
    void Send(const QString& command);

    SessionHost& host_;
    Pop3Socket& socket_;
    MessageList& list_;
    ProtocolLog log_;

    qint32 step_ = Step::kNone;
    qint32 msgIndex_ = 0;
    QString server_;
    qint32 port_ = 0;
    QString mailbox_;
    QString password_;
    qint32 secondsWaiting_ = 0;
    QString replyBuffer_;
    bool listComplete_ = false;
    bool dialledHere_ = false;

    QString caption_;
    // A single-line reply is judged once its line is complete.
    QString lineBuffer_;
    bool tickRunning_ = false;
    // A command was sent (or the connection requested) and its reply is not
    // complete yet.
    bool awaitingReply_ = false;
    // Counts commands and connection requests, so a reply handler can tell
    // whether it started a new request.
    quint64 requests_ = 0;
    // The server closed the connection, or it failed, since the last log-on.
    bool connectionLost_ = false;
};

} // namespace kontoblick
