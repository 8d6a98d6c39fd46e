// The POP3 step machine (RFC 1939, client side), without any I/O of its own.
//
// Lifecycle: StartSession connects and logs on (greeting, CAPA, then the
// log-on below), learns the number of messages with STAT, then walks the
// mailbox with "LIST n" and "TOP n 0" for n = 1, 2, ... until the first
// negative scan listing, handing each row and head to the MessageList.
//
// Pipelining: when the server names PIPELINING in its capabilities (RFC
// 2449; those after STLS count) and STAT gave the count, the walk's commands
// go out ahead of their replies in windows (ScanPipeline). The replies are
// matched to their commands in order, and the log shows each command just
// before its reply, so rows and log come out as in the sequential walk;
// replies to commands sent past the end of the list are read and dropped.
// Without PIPELINING every command waits for the reply before it. The
// deletion run and the preview are always sequential.
// The connection then stays open and idle for RequestPreview ("TOP n 200")
// and DeleteMarked (NOOP, one DELE per marked row, QUIT, then a new log-on).
//
// Marks across log-ons: when the server names UIDL in its capabilities, the
// engine asks for every message's unique id after STAT and keeps it in the
// row. At the next log-on (the user's, or the one after a deletion run) the
// marks come back on the rows with the same ids once the list is read; when
// marked messages now have other numbers, the user is asked whether the
// marks stay. Without UIDL the log says so and marks end with the session.
//
// New since last time: with UIDL, the rows whose ids the last complete read
// of this mailbox did not see are marked new, and the status line counts
// them (SeenMessages). Without UIDL the log says why nothing is marked.
//
// Keep-alive: while the connection is idle, IdleTick (once a second) sends
// NOOP every kKeepAliveSeconds, well within the ten minutes that RFC 1939
// gives servers as their least idle limit. A server that ends the session
// anyway is named in the log with what it said last.
//
// Log-on: after the capabilities, the engine picks the strongest way the
// server offers (LogOnChoice.h): SASL SCRAM-SHA-256 or PLAIN (RFC 5034, through
// GNU SASL), APOP, USER/PASS, or with an OAuth2 access token AUTH OAUTHBEARER
// or XOAUTH2. Every AUTH goes in two steps: the command, then the response
// after the server's "+" continuation. A refused access token ends the
// session without an error box and is reported to the host
// (SessionHost::AccessTokenRefused). Secrets never reach the log: PASS,
// the APOP digest and SASL responses that carry a password, a proof or a
// token are logged as "<hidden>".
//
// Security: on port 995 (and the ports of the setting "POP3S_PORTS") the
// connection is TLS from the first byte. On any other port the engine asks
// for the server's capabilities (CAPA) after the greeting; when STLS is
// offered it upgrades the connection and asks again (RFC 2595), and a failed
// upgrade ends the session: it never falls back to plain text. A server that
// offers no TLS at all gets USER and PASS only after the user agreed, once
// per server. A certificate that fails the check (trust store and host name)
// is accepted only when the user accepted that very certificate (its SHA-256
// fingerprint) for this server, now or earlier. See ServerTrust.h.
//
// Events come in as calls: HandleReply for every arrival of text from the
// socket (one character per byte, Windows-1252), Tick once a second while the
// host's tick runs, HandleEncrypted / HandleCertificateProblem for the TLS
// handshake, HandleConnectionClosed / HandleConnectionFailure for the
// socket's own events. Actions go out through the SessionHost (window), the
// Pop3Socket (connection), the MessageList (rows) and the foundation's Dialogs
// and NetState seams. Nothing blocks; every call runs to completion.
//
// Failures end in AbortSession: socket closed, log-on button enabled, delete
// button disabled, ListComplete true, the list keeps its rows, and the
// reason is shown in an error box. A reply that is not complete after
// kMaxReplyLength characters or within ReplyDeadline::kSeconds, a status
// line longer than ReplyLineLimit allows, a server that closes the
// connection or a connection that cannot be made abort the same way; an overlong line of mail text
// is cut instead (ReplyLineLimit). Commands keep to 255 octets with their CR LF.
#pragma once

#include "LogOnChoice.h"
#include "LogOnMethod.h"
#include "OAuthSasl.h"
#include "Pop3Socket.h"
#include "ProtocolLog.h"
#include "ReplyDeadline.h"
#include "ReplyLineLimit.h"
#include "ReplyStream.h"
#include "ScanPipeline.h"
#include "ServerTrust.h"
#include "SessionHost.h"
#include "TlsDetails.h"

#include <QHash>
#include <QString>

#include <deque>
#include <memory>

namespace kontoblick {

class MessageList;
class SaslClient;

// The awaited reply.
namespace Step {
inline constexpr qint32 kNone = 0;
inline constexpr qint32 kGreeting = 1000;
inline constexpr qint32 kUser = 1001;
inline constexpr qint32 kCapabilities = 1010;         // CAPA on the plain connection
inline constexpr qint32 kStls = 1011;                 // reply to STLS
inline constexpr qint32 kTlsHandshake = 1012;         // the handshake after STLS
inline constexpr qint32 kCapabilitiesAfterTls = 1013; // CAPA once encrypted
inline constexpr qint32 kPass = 1002;
inline constexpr qint32 kApop = 1020; // reply to APOP
inline constexpr qint32 kAuth = 1021; // reply to AUTH or to a SASL response
inline constexpr qint32 kScanListing = 1003;
inline constexpr qint32 kHead = 1004;
inline constexpr qint32 kStat = 1005; // the number of messages, before the walk
inline constexpr qint32 kUidl = 1006; // the messages' unique ids, before the walk
inline constexpr qint32 kDeletionWalk = 2001;
inline constexpr qint32 kDele = 2002;
inline constexpr qint32 kQuit = 2003;
inline constexpr qint32 kPreview = 3000;
inline constexpr qint32 kKeepAlive = 4000; // NOOP while the connection is idle
} // namespace Step

class Pop3Engine {
public:
    static constexpr int kTimeoutSeconds = 90;
    static constexpr int kKeepAliveSeconds = 60;
    // The preview fetches this many lines of the body, and keeps at most
    // kMaxPreviewLength characters of them (the rest is read and dropped).
    static constexpr int kPreviewLines = 1000;
    static constexpr qsizetype kMaxPreviewLength = 1024 * 1024;
    static constexpr qsizetype kMaxReplyLength = 8 * 1024 * 1024;
    // A command line with its CR LF (RFC 2449).
    static constexpr qsizetype kMaxCommandLength = 255;
    // A SASL response line with its CR LF: RFC 5034 lifts the command limit
    // for them, and OAuth2 access tokens run to several kilobytes.
    static constexpr qsizetype kMaxSaslLineLength = 32 * 1024;

    Pop3Engine(SessionHost& host, Pop3Socket& socket, MessageList& list);
    ~Pop3Engine();
    Pop3Engine(const Pop3Engine&) = delete;
    Pop3Engine& operator=(const Pop3Engine&) = delete;

    // The log-on data, set by the dialog or the command line before
    // StartSession.
    void SetLogOn(const QString& server, qint32 port, const QString& mailbox,
                  const QString& password);
    // How `password` of SetLogOn is used: a password, or an OAuth2 access
    // token. Password unless set.
    void SetLogOnOptions(const LogOnOptions& options) { logOnOptions_ = options; }
    // How many of the walk's commands may be unanswered at once when the
    // server allows pipelining, fixed; 1 keeps the walk sequential. Unless
    // set, the window starts at ScanPipeline::kDefaultWindow and grows while
    // the replies keep up (ScanPipeline.h).
    void SetPipelineWindow(int commands) {
        pipelineWindow_ = commands;
        maxPipelineWindow_ = commands;
    }

    // Whether the user's decisions about this server's security (plain text,
    // a certificate) go into the settings or hold for this run only, as in
    // command-line mode, which stores nothing.
    void SetSaveDecisions(bool save) { trust_.SetSaved(save); }

    void StartSession();
    void HandleReply(const QString& text);
    void HandleConnectionClosed();
    void HandleConnectionFailure(SocketFailure failure, const QString& detail);
    // The TLS handshake is complete.
    void HandleEncrypted(const TlsDetails& details);
    // The server's certificate failed the check; the handshake waits for
    // Pop3Socket::ContinueWithCertificate or Close.
    void HandleCertificateProblem(const ServerCertificate& certificate);
    void Tick();
    // Once a second, whatever the state: keeps an idle connection alive.
    void IdleTick();
    // Seconds of idleness before a NOOP; 0 sends none.
    void SetKeepAliveSeconds(int seconds) { keepAliveSeconds_ = seconds; }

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
    // The connection of this session uses TLS from its first byte.
    [[nodiscard]] bool ImplicitTls() const { return implicitTls_; }
    // The connection of this session is encrypted now.
    [[nodiscard]] bool Encrypted() const { return encrypted_; }
    [[nodiscard]] const ProtocolLog& Log() const { return log_; }
    [[nodiscard]] const QString& Caption() const { return caption_; }
    // The number of messages STAT reported at the last log-on; -1 when unknown.
    [[nodiscard]] qint64 MessageCount() const { return messageCount_; }
    // The server named PIPELINING in the capabilities that count.
    [[nodiscard]] bool ServerPipelines() const { return serverPipelines_; }
    // The server named UIDL there.
    [[nodiscard]] bool ServerNamesMessages() const { return serverNamesMessages_; }
    // The SASL mechanisms the server offers (upper case), from the
    // capabilities that count.
    [[nodiscard]] const QStringList& ServerMechanisms() const { return serverMechanisms_; }
    // How the engine logs on at this session; empty before the choice.
    [[nodiscard]] std::optional<LogOnMechanism> Mechanism() const { return mechanism_; }
    // The walk is sending its commands ahead of their replies.
    [[nodiscard]] bool Pipelined() const { return pipeline_.Active(); }

private:
    enum class Outcome { Done, Again, Incomplete };

    Outcome RunStep(const QString& text);
    Outcome StatReply(const QString& reply);
    Outcome UidlReply(const QString& text);
    void StartWalk();
    void CarryMarks();
    void RestoreMarks();
    // Marks the rows whose ids the last log-on on this mailbox did not see
    // and keeps the ids for the next one; how many are new, nullopt without
    // ids or an earlier log-on to compare with.
    std::optional<qsizetype> MarkNewMessages();
    // The list is read and no reply is awaited.
    [[nodiscard]] bool AwaitsNothing() const;
    Outcome KeepAliveReply(const QString& reply);
    // Text the server sent while nothing was asked.
    void TakeNotice(const QString& text);
    Outcome ScanListing(const QString& reply);
    void EndWalk();
    void AbortStatusLineTooLong();
    void TakePipelinedReplies(const QString& text);
    void SendAhead();
    void ShowReadProgress();
    void ForgetPipeline();
    Outcome CollectMultiLine(const QString& text, const QString& pieceStatus);
    Outcome DeletionWalk();
    Outcome Capabilities(const QString& text);
    Outcome StlsReply(const QString& reply);
    Outcome LogOnWithoutTls();
    // Logs on in the strongest way the server offers.
    void LogOn();
    void SendUser();
    void SendApop();
    void StartAuth();
    Outcome AuthReply(const QString& reply);
    Outcome ApopReply(const QString& reply);
    void AnswerChallenge(const QByteArray& challenge);
    void AnswerOAuthChallenge(OAuthMechanism mechanism, const QByteArray& challenge);
    void AccessTokenRefused();
    // Logged on: on to the mailbox.
    void LoggedOn(const QString& status);
    // Sends a SASL response line; `shown` is what the log says instead of a
    // secret response.
    void SendSaslLine(const QByteArray& base64, const QString& shown);
    [[nodiscard]] bool InHandshake() const;
    void ContinueHandshake();
    [[nodiscard]] bool IsSingleLineStep() const;
    [[nodiscard]] bool TooLong(qsizetype length);
    [[nodiscard]] bool EnsureConnection();
    [[nodiscard]] bool EnsureIdle();
    void ConnectionGoneWhileIdle(const QString& logText);
    void Send(const QString& command, qsizetype maxLength = kMaxCommandLength);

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
    LogOnOptions logOnOptions_;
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

    ReplyLineLimit lineLimit_;
    ReplyDeadline deadline_;
    TrustDecisions trust_;
    qint64 messageCount_ = -1;
    bool serverPipelines_ = false;
    bool serverNamesMessages_ = false;
    QStringList serverMechanisms_;
    // The greeting's timestamp for APOP; empty without one.
    QString greetingTimestamp_;
    std::optional<LogOnMechanism> mechanism_;
    std::unique_ptr<SaslClient> sasl_;
    // SASL responses sent in this exchange.
    int saslResponses_ = 0;
    // The server answered the access token with its error continuation.
    bool tokenRefused_ = false;
    // Message number to unique id, from UIDL at this log-on.
    QHash<qint64, QString> uids_;
    // The marks of the last session by unique id, with their numbers then;
    // restored when the list is read.
    QHash<QString, qint64> carriedMarks_;
    QString carriedFor_; // server, port and mailbox of the carried marks
    // Marks were set at this log-on but had no ids to be known again by.
    bool marksLostAtLogOn_ = false;
    int keepAliveSeconds_ = kKeepAliveSeconds;
    int idleSeconds_ = 0;
    qint32 stepBeforeKeepAlive_ = Step::kNone;
    // What the server sent last without being asked (before closing, often).
    QString lastNotice_;
    int pipelineWindow_ = ScanPipeline::kDefaultWindow;
    int maxPipelineWindow_ = ScanPipeline::kMaxWindow;
    ScanPipeline pipeline_;
    // The replies of the pipelined walk as they arrive.
    ReplyStream stream_;
    // Commands sent ahead past the end of the list, whose replies are dropped.
    std::deque<QString> dropping_;
    bool implicitTls_ = false;
    bool encrypted_ = false;
    // The certificate of this connection failed the check and the user
    // accepted it (now or earlier).
    bool certificateAcceptedByUser_ = false;
    // The preview's reply went past kMaxPreviewLength; its last characters,
    // where the end marker shows.
    bool previewCut_ = false;
    QString previewTail_;
};

} // namespace kontoblick
