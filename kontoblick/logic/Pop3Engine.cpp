/*
 * Runs the client side of a POP3 session as a step machine driven by the host's calls. HandleReply
 * takes each arrival, holds a single-line reply until its line ends, and hands it to RunStep,
 * which dispatches on step_ to a handler that usually sends the next command, so the session moves
 * as reply, then command, then reply. awaitingReply_ and requests_ let HandleReply tell whether a
 * handler started a new request, and StartTimeout, StopTimeout and Tick bound each wait. Every
 * failure goes through AbortSession, which closes the socket and resets the connection state but
 * leaves the rows in the list. SetLogOn has to come before StartSession, which reads the stored
 * server, port, mailbox and password.
 */
#include "Pop3Engine.h"

#include "LogOnData.h"
#include "MessageList.h"
#include "PreviewText.h"
#include "ResponseCodes.h"
#include "SaslClient.h"
#include "SeenMessages.h"
#include "ServerTrust.h"
#include "marelkon/BlankTrim.h"
#include "marelkon/Dialogs.h"
#include "marelkon/NetState.h"
#include "marelkon/NumberConversion.h"
#include "marelkon/NumberFormat.h"
#include "marelkon/ProgramIdentity.h"
#include "marelkon/TextConstants.h"
#include "marelkon/Windows1252.h"

#include <QStringBuilder>

namespace kontoblick {

using marelkon::kCRLF;
using marelkon::MessageStyle::kCritical;
using marelkon::MessageStyle::kInformation;

namespace {

// The end of a multi-line reply: the CR LF of the last line, then a line holding only a dot.
const QString kMultiLineEnd = QStringLiteral("\r\n.\r\n");

// "+OK" after leading and trailing blanks are removed, case-sensitive.
bool IsPositive(const QString& reply) {
    // Only the prefix is compared, so " +OK 2 320\r\n" counts as positive and "-ERR" or "+ok" does
    // not.
    return marelkon::TrimBlanks(reply).startsWith(u"+OK");
}

QString Num(qint64 value) {
    return QString::number(value);
}

} // namespace

// The host, the socket and the list are held by reference, so each of them has to outlive the
// engine.
Pop3Engine::Pop3Engine(SessionHost& host, Pop3Socket& socket, MessageList& list)
    : host_(host)
    , socket_(socket)
    , list_(list)
    , log_(host) {}

// Defined here and not in the header because destroying sasl_ needs the complete SaslClient type,
// which only this file includes.
Pop3Engine::~Pop3Engine() = default;

// The values are only stored here; StartSession is the first place that checks them.
void Pop3Engine::SetLogOn(const QString& server, qint32 port, const QString& mailbox,
                          const QString& password) {
    server_ = server;
    port_ = port;
    mailbox_ = mailbox;
    password_ = password;
}

void Pop3Engine::StartSession() {
    // An access token is no typed password: OAuthResponse checks it.
    const bool token = logOnOptions_.method == LogOnMethod::OAuth2;
    // With an OAuth2 token the password slot is passed empty, so LogOnInputProblem judges only the
    // server, the port and the mailbox.
    QString problem = LogOnInputProblem({server_, port_, mailbox_, token ? QString() : password_});
    if (problem.isEmpty()) {
        problem = ImplicitTlsPortsProblem();
    }
    if (!problem.isEmpty()) {
        marelkon::MessageBox(problem, kCritical);
        return;
    }
    // Dialling happens only when the machine is offline and reaches the net through a modem;
    // dialledHere_ is true only when this call dialled.
    if (marelkon::IsNetConnectOnline() || !marelkon::IsNetConnectViaModem()) {
        dialledHere_ = false;
    } else if (marelkon::DialInternet(marelkon::AutodialFlag::kForceOnline, true)) {
        dialledHere_ = true;
    } else {
        marelkon::MessageBox(QStringLiteral("Keine Verbindung ins Internet!"), kCritical);
        return;
    }
    caption_ = marelkon::CurrentProgram().displayName + QStringLiteral(" - ") + server_.toUpper() +
               QStringLiteral(" für ") + mailbox_.toUpper();
    host_.SetCaption(caption_);
    // Runs before list_.Clear() so that the marks of the rows being dropped can still be taken
    // over.
    CarryMarks();
    list_.Clear();
    host_.SetListFrameCaption(QStringLiteral("Nachrichtenübersicht (0)"));
    host_.SetLogOnEnabled(false);
    listComplete_ = false;
    socket_.Close();
    connectionLost_ = false;
    lastNotice_.clear();
    idleSeconds_ = 0;
    lineBuffer_.clear();
    lineLimit_.StartReply();
    // Everything learned at the previous log-on (pipelining, UIDL, SASL mechanisms, APOP
    // timestamp) is dropped, because CAPA and the greeting supply it again.
    ForgetPipeline();
    messageCount_ = -1;
    serverPipelines_ = false;
    serverNamesMessages_ = false;
    uids_.clear();
    serverMechanisms_.clear();
    greetingTimestamp_.clear();
    mechanism_.reset();
    implicitTls_ = UsesImplicitTls(port_);
    encrypted_ = false;
    certificateAcceptedByUser_ = false;
    host_.ShowSecurity(ConnectionSecurity::Unknown, {}, {});
    // The timer starts before Connect, so a server that never greets is cut off after
    // kTimeoutSeconds ticks.
    StartTimeout();
    step_ = Step::kGreeting;
    ShowStatus(QStringLiteral("Anmeldung an das Mailkonto läuft ..."));
    socket_.Connect(server_, static_cast<quint16>(port_), implicitTls_);
    // The connection request counts as a request, which lets the greeting pass the awaitingReply_
    // guard in HandleReply.
    awaitingReply_ = true;
    ++requests_;
    ShowStatus(QStringLiteral("Das Mailkonto wird eingelesen ..."));
    AppendLog(QString(90, u'_') + kCRLF, LogColour::Black);
    AppendLog(QStringLiteral("--> Connecting to ") + server_ + QStringLiteral(", Port ") +
                  Num(port_) + (implicitTls_ ? QStringLiteral(" (TLS-encrypted)") : QString()) +
                  kCRLF + kCRLF,
              LogColour::Red);
}

// Steps whose replies are many lines go to RunStep raw. kTlsHandshake is also left out, so plain
// text arriving during the handshake aborts at once instead of waiting in lineBuffer_. kNone
// counts as single-line here.
bool Pop3Engine::IsSingleLineStep() const {
    return step_ != Step::kHead && step_ != Step::kPreview && step_ != Step::kUidl &&
           step_ != Step::kCapabilities && step_ != Step::kCapabilitiesAfterTls &&
           step_ != Step::kTlsHandshake;
}

// Aborts the session as a side effect, so every caller must stop as soon as it returns true; for
// example, 8,388,609 characters is one more than kMaxReplyLength.
bool Pop3Engine::TooLong(qsizetype length) {
    if (length <= kMaxReplyLength) {
        return false;
    }
    AbortSession(QStringLiteral("Die Antwort des Servers ist größer als ") +
                 marelkon::FormatByteSize(static_cast<double>(kMaxReplyLength), 0, false) +
                 QStringLiteral(". Die Verbindung wird daher abgebrochen."));
    return true;
}

void Pop3Engine::HandleReply(const QString& text) {
    // While the pipelined walk runs, or while replies to commands sent past the end are still
    // being drained, arrivals skip the step machine.
    if (pipeline_.Active() || !dropping_.empty()) {
        TakePipelinedReplies(text);
        return;
    }
    if (!awaitingReply_) {
        // Nothing was asked: what the server sends now is shown, never acted
        // on, so it can neither add rows nor make the engine send anything.
        if (AwaitsNothing()) {
            TakeNotice(text); // kept for the log when the server closes
        } else {
            AppendLog(QStringLiteral("<-- RECEIVED: ") + text, LogColour::Blue);
        }
        return;
    }
    // Any arrival ends the current wait; Send starts it again for the next command, and the
    // Incomplete branch below starts it for the rest of the reply.
    StopTimeout();
    QString kept;
    // Take passes on in kept what may be used; false means a status line over
    // ReplyLineLimit::kMaxStatusLine, which aborts.
    if (!lineLimit_.Take(text, kept)) {
        AppendLog(QStringLiteral("<-- RECEIVED: ") + text, LogColour::Blue);
        AbortStatusLineTooLong();
        return;
    }
    // The log shows what the engine goes on with: over-long mail lines cut,
    // as in the pipelined walk.
    AppendLog(QStringLiteral("<-- RECEIVED: ") + kept, LogColour::Blue);

    const quint64 requestsBefore = requests_;
    Outcome outcome = Outcome::Done;
    // kNone is excluded here because IsSingleLineStep is true for it; at kNone, RunStep ignores
    // the text.
    if (IsSingleLineStep() && step_ != Step::kNone) {
        // A single-line reply split over several arrivals is judged whole.
        lineBuffer_ += kept;
        // For example, "+OK 3 12" without a line end is held and counted as Incomplete; a
        // following "00\r\n" completes "+OK 3 1200\r\n", which runs once.
        if (!lineBuffer_.contains(u'\n')) {
            outcome = TooLong(lineBuffer_.size()) ? Outcome::Done : Outcome::Incomplete;
        } else {
            const QString reply = std::exchange(lineBuffer_, QString());
            // A handler returns Again to run the next step on the same text without waiting for a
            // new arrival, as kDele does to go on to DeletionWalk; the loop stops at Done or
            // Incomplete.
            while ((outcome = RunStep(reply)) == Outcome::Again) {
            }
        }
    } else {
        while ((outcome = RunStep(kept)) == Outcome::Again) {
        }
    }

    // AbortSession has already cleared awaitingReply_, and nothing more is to be done.
    if (!awaitingReply_) {
        return;
    }
    if (outcome == Outcome::Incomplete) {
        // The rest of a reply is timed too, so a server that stops in the
        // middle of one cannot leave the session hanging.
        StartTimeout();
    } else if (requests_ == requestsBefore) {
        awaitingReply_ = false;
    }
}

// The texts of the walk are built in one allocation each (operator%): the
// walk logs a line for every command and every arrival.
Pop3Engine::Outcome Pop3Engine::RunStep(const QString& text) {
    switch (step_) {
    case Step::kNone:
        return Outcome::Done;
    case Step::kGreeting:
        if (!IsPositive(text)) {
            AbortSession(QStringLiteral("Host antwortet nicht"));
            return Outcome::Done;
        }
        if (implicitTls_ && !encrypted_) {
            // The backend hands over nothing before the handshake; this
            // would be a greeting in plain text.
            AbortSession(QStringLiteral("Die Verbindung ist nicht verschlüsselt. Ihr Passwort "
                                        "wurde nicht gesendet."));
            return Outcome::Done;
        }
        LogStatus(QStringLiteral("Verbindung zum Server steht"));
        // An empty timestamp leaves APOP out of the log-on choice.
        greetingTimestamp_ = GreetingTimestamp(text);
        // Also over TLS from the start: whether the server allows pipelining.
        replyBuffer_.clear();
        step_ = Step::kCapabilities;
        SendCommand(QStringLiteral("CAPA") + kCRLF);
        return Outcome::Done;
    case Step::kCapabilities:
    case Step::kCapabilitiesAfterTls:
        return Capabilities(text);
    case Step::kStls:
        return StlsReply(text);
    case Step::kTlsHandshake:
        AbortSession(QStringLiteral("Der Server hat während der Aushandlung der Verschlüsselung "
                                    "unverschlüsselte Daten geschickt. Die Verbindung wird "
                                    "aus Sicherheitsgründen abgebrochen."));
        return Outcome::Done;
    case Step::kUser:
        if (!IsPositive(text)) {
            AbortSession(LogOnRefusalText(text, false, QStringLiteral("Postfach nicht bekannt.")));
            return Outcome::Done;
        }
        LogStatus(QStringLiteral("Postfachname akzeptiert"));
        step_ = Step::kPass;
        SendCommand(QStringLiteral("PASS ") + password_ + kCRLF);
        return Outcome::Done;
    case Step::kPass:
        if (!IsPositive(text)) {
            AbortSession(LogOnRefusalText(
                text, true,
                QStringLiteral("Postfach und/oder Passwort nicht korrekt - oder Mailbox wird "
                               "gerade von einem anderen Client benutzt.")));
            return Outcome::Done;
        }
        LoggedOn(QStringLiteral("Passwort akzeptiert"));
        return Outcome::Done;
    case Step::kApop:
        return ApopReply(text);
    case Step::kAuth:
        return AuthReply(text);
    case Step::kStat:
        return StatReply(text);
    case Step::kUidl:
        return UidlReply(text);
    case Step::kKeepAlive:
        return KeepAliveReply(text);
    case Step::kScanListing:
        return ScanListing(text);
    case Step::kHead:
        return CollectMultiLine(text, QStringLiteral("Kopf der Nachricht ") % Num(msgIndex_) %
                                          QStringLiteral(" eingelesen"));
    case Step::kDeletionWalk:
        return DeletionWalk();
    case Step::kDele:
        if (!IsPositive(text)) {
            AbortSession(QStringLiteral("Nachricht ") + Num(msgIndex_) +
                         QStringLiteral(" ließ sich nicht löschen!"));
            return Outcome::Done;
        }
        LogStatus(QStringLiteral("Nachricht wurde gelöscht"));
        step_ = Step::kDeletionWalk;
        // HandleReply's loop then calls DeletionWalk with the same text, and DeletionWalk ignores
        // that text.
        return Outcome::Again;
    case Step::kQuit:
        if (!IsPositive(text)) {
            AbortSession(QStringLiteral("Problem bei der Übernahme der Löschungen."));
            return Outcome::Done;
        }
        LogStatus(QStringLiteral("Verbindung wurde abgebaut"));
        // The marked messages are gone; no mark is to come back.
        list_.ClearMarks();
        StartSession();
        return Outcome::Done;
    case Step::kPreview:
        return CollectMultiLine(text, QStringLiteral("Kopf und etwas Text der Nachricht ") %
                                          Num(msgIndex_) % QStringLiteral(" eingelesen"));
    default:
        AbortSession(QStringLiteral("Unbekannter Step: ") + Num(step_));
        return Outcome::Done;
    }
}

Pop3Engine::Outcome Pop3Engine::ScanListing(const QString& reply) {
    // The trailing CR LF is cut off so that the last field holds only the size. For example, "+OK
    // 3 1200\r\n" gives the fields "+OK", "3" and "1200", so row 3 gets size 1200.
    QString listing = reply;
    if (listing.endsWith(kCRLF)) {
        listing.chop(2);
    }
    const QStringList fields = listing.split(u' ');
    if (IsPositive(reply) && fields.size() >= 2) {
        const QString n = Num(msgIndex_);
        LogStatus(QStringLiteral("Info über Nachricht ") % n % QStringLiteral(" eingelesen"));
        list_.AddMessageRow(msgIndex_, marelkon::LeadingDigitsValue(fields.last()));
        // The new row is the last one, so RowCount() is its index; a message without an id gets an
        // empty string.
        list_.SetUid(list_.RowCount(), uids_.value(msgIndex_));
        host_.SetListFrameCaption(QStringLiteral("Nachrichtenübersicht (") % Num(list_.RowCount()) %
                                  u')');
        ShowReadProgress();
        replyBuffer_.clear();
        step_ = Step::kHead;
        // "TOP n 0" asks for the headers only, with no body lines.
        SendCommand(QStringLiteral("TOP ") % n % QStringLiteral(" 0") % kCRLF);
        return Outcome::Done;
    }
    // The first message number past the last one gets "-ERR": the end.
    LogStatus(QStringLiteral("Ende der Nachrichtenliste erreicht (Trotz ''-ERR'' ist dies KEIN "
                             "Fehler!)"));
    // A positive reply with fewer than two fields also lands here and ends the walk as well.
    const std::optional<qsizetype> newMessages = MarkNewMessages();
    ShowStatus(QStringLiteral("Konto komplett eingelesen") +
               (newMessages ? QStringLiteral(" - ") + NewMessagesText(*newMessages) : QString()));
    StopTimeout();
    host_.SetDeleteEnabled(true);
    listComplete_ = true;
    EndWalk();
    host_.ListCompleted();
    RestoreMarks();
    return Outcome::Done;
}

Pop3Engine::Outcome Pop3Engine::CollectMultiLine(const QString& text, const QString& pieceStatus) {
    if (step_ == Step::kPreview) {
        // The preview keeps the start of a large message; the rest is only
        // watched for the end of the reply.
        previewTail_ = (previewTail_ + text).right(kMultiLineEnd.size());
        const qsizetype room = kMaxPreviewLength - replyBuffer_.size();
        previewCut_ = previewCut_ || text.size() > room;
        replyBuffer_ += previewCut_ ? text.left(std::max<qsizetype>(room, 0)) : text;
    } else {
        replyBuffer_ += text;
    }
    if (TooLong(replyBuffer_.size())) {
        return Outcome::Done;
    }
    // The status line needs the first line of the reply.
    if (!replyBuffer_.contains(u'\n')) {
        return Outcome::Incomplete;
    }
    // Judged on the whole buffer once its first line is complete.
    if (!IsPositive(replyBuffer_)) {
        AbortSession(QStringLiteral("TOP nicht OK"));
        return Outcome::Done;
    }
    LogStatus(pieceStatus);
    // The preview ends without sending a command and without changing step_, so HandleReply clears
    // awaitingReply_.
    if (step_ == Step::kPreview) {
        if (!previewTail_.endsWith(kMultiLineEnd)) {
            return Outcome::Incomplete;
        }
        host_.ShowPreview(caption_ + QStringLiteral(", erste (max.) ") + Num(kPreviewLines) +
                              QStringLiteral(" Zeilen der Nachricht ") + Num(msgIndex_),
                          PreviewText(replyBuffer_, kPreviewLines, previewCut_, list_.TimeZone()));
        return Outcome::Done;
    }
    if (!replyBuffer_.endsWith(kMultiLineEnd)) {
        return Outcome::Incomplete;
    }
    // The head is split into lines for the list; the next LIST then asks for n + 1, so the walk
    // alternates LIST and TOP until a LIST reply is negative.
    list_.ApplyHeaderLines(replyBuffer_.split(kCRLF), msgIndex_);
    step_ = Step::kScanListing;
    ++msgIndex_;
    SendCommand(QStringLiteral("LIST ") % Num(msgIndex_) % kCRLF);
    return Outcome::Done;
}

Pop3Engine::Outcome Pop3Engine::DeletionWalk() {
    // msgIndex_ counts rows from 0, as set by DeleteMarked. Unmarked rows return Again, so they
    // are passed over without a round trip to the server. For example, with three rows and only
    // row 2 marked: row 1 gives Again, row 2 sends DELE, row 3 gives Again, and 4 > 3 sends QUIT.
    ++msgIndex_;
    if (msgIndex_ > list_.RowCount()) {
        step_ = Step::kQuit;
        SendCommand(QStringLiteral("QUIT") + kCRLF);
        return Outcome::Done;
    }
    if (!list_.IsMarked(msgIndex_)) {
        return Outcome::Again;
    }
    // The server's message number is taken from the row's number column and not from its position.
    const qint64 number = marelkon::LeadingDigitsValue(list_.Text(msgIndex_, ListColumn::kNumber));
    step_ = Step::kDele;
    SendCommand(QStringLiteral("DELE ") + Num(number) + kCRLF);
    return Outcome::Done;
}

void Pop3Engine::SendCommand(const QString& command) {
    // Only the first four characters are compared, ignoring case, so "Pass x" is hidden too.
    const bool password = QStringView(command).left(4).compare(u"pass", Qt::CaseInsensitive) == 0;
    AppendLog(QStringLiteral("--> SEND(") % Num(step_) % QStringLiteral("): ") %
                  (password ? QStringLiteral("PASS <hidden>\r\n") : command),
              LogColour::Red);
    StartTimeout();
    if (pipeline_.Active()) {
        SendAhead();
        // A command the pipeline takes is not sent from here; it only sets the wait and the count.
        if (pipeline_.Take(command)) {
            awaitingReply_ = true;
            ++requests_;
            SendAhead();
            return;
        }
        // Past the count that STAT gave, the walk goes on one by one.
        if (!pipeline_.Ahead().empty()) {
            AbortSession(QStringLiteral("Interner Fehler: Der Befehl passt nicht zu den bereits "
                                        "gesendeten Befehlen."));
            return;
        }
    }
    Send(command);
}

void Pop3Engine::Send(const QString& command, qsizetype maxLength) {
    // Characters that Windows-1252 cannot carry end the session and are not replaced.
    const std::optional<QByteArray> bytes = marelkon::ToWindows1252(command);
    if (!bytes) {
        AbortSession(QStringLiteral("Der Befehl enthält Zeichen, die sich nicht an den "
                                    "POP3-Server übertragen lassen."));
        return;
    }
    // The limit counts the encoded bytes including the CR LF: with the default 255, "USER "
    // followed by a 249-character name and CR LF (256 bytes) aborts.
    if (bytes->size() > maxLength) {
        AbortSession(QStringLiteral("Der Befehl ist länger als ") + Num(maxLength) +
                     QStringLiteral(" Zeichen und lässt sich daher nicht senden."));
        return;
    }
    // The line limit is reset before the bytes go out, so the reply is measured from its first
    // character.
    lineLimit_.StartReply();
    socket_.Send(*bytes);
    awaitingReply_ = true;
    ++requests_;
}

void Pop3Engine::SendNoop() {
    SendCommand(QStringLiteral("NOOP") + kCRLF);
}

void Pop3Engine::AbortSession(const QString& text) {
    StopTimeout();
    // Any SASL exchange under way is dropped along with the connection.
    if (sasl_) {
        sasl_->Reset();
    }
    socket_.Close();
    awaitingReply_ = false;
    lineBuffer_.clear();
    ForgetPipeline();
    list_.ShowWaitingRows();
    host_.SetLogOnEnabled(true);
    host_.SetDeleteEnabled(false);
    host_.ShowSecurity(ConnectionSecurity::Unknown, {}, {});
    // Set true so that IsListBusy stops blocking after a failure.
    listComplete_ = true;
    ShowStatus(QStringLiteral("Abbruch wegen Fehler"));
    // An empty text ends the session without an error box.
    if (!text.isEmpty()) {
        marelkon::MessageBox(text, kCritical);
    }
}

void Pop3Engine::AbortStatusLineTooLong() {
    AbortSession(QStringLiteral("Der Server hat eine Zeile mit mehr als ") +
                 Num(ReplyLineLimit::kMaxStatusLine) +
                 QStringLiteral(" Zeichen geschickt. Die Verbindung wird daher abgebrochen."));
}

bool Pop3Engine::IsListBusy() {
    if (listComplete_) {
        return false;
    }
    marelkon::MessageBox(
        QStringLiteral("Bitte warten Sie, bis die Liste komplett eingelesen wurde ..."),
        kInformation);
    return true;
}

void Pop3Engine::RequestPreview(qint64 number) {
    if (number <= 0 || !EnsureConnection() || !EnsureIdle()) {
        return;
    }
    replyBuffer_.clear();
    previewCut_ = false;
    previewTail_.clear();
    msgIndex_ = static_cast<qint32>(number);
    step_ = Step::kPreview;
    SendCommand(QStringLiteral("TOP ") + Num(number) + u' ' + Num(kPreviewLines) + kCRLF);
}

void Pop3Engine::DeleteMarked() {
    if (!list_.AnyMarked()) {
        marelkon::MessageBox(QStringLiteral("Sie haben keine Nachrichten zum Löschen markiert ..."),
                             kInformation);
        return;
    }
    if (!EnsureConnection() || !EnsureIdle()) {
        return;
    }
    // IsListBusy blocks the user while the deletion run is going on.
    listComplete_ = false;
    ShowStatus(QStringLiteral("Die markierten Mails werden gelöscht ..."));
    msgIndex_ = 0;
    step_ = Step::kDeletionWalk;
    // The NOOP's reply arrives at kDeletionWalk and starts the walk, so every DELE is sent from a
    // reply handler.
    SendNoop();
}

void Pop3Engine::StartTimeout() {
    secondsWaiting_ = 0;
    tickRunning_ = true;
    host_.SetTickRunning(true);
    host_.SetTimeoutProgress(0);
}

void Pop3Engine::StopTimeout() {
    tickRunning_ = false;
    host_.SetTickRunning(false);
    host_.SetTimeoutProgress(0);
}

void Pop3Engine::Tick() {
    if (!tickRunning_) {
        return;
    }
    // secondsWaiting_ is set back to 0 by StartTimeout for each command, so 90 counts seconds of
    // silence and not the length of the session.
    ++secondsWaiting_;
    host_.SetTimeoutProgress(secondsWaiting_);
    if (secondsWaiting_ >= kTimeoutSeconds) {
        StopTimeout();
        AbortSession(QStringLiteral("Keine Antwort seit ") + Num(kTimeoutSeconds) +
                     QStringLiteral(" sec. Die Verbindung wird daher abgebrochen."));
        return;
    }
    // A second bound that covers the whole reply; it is given requests_ so it can tell when a new
    // request has begun. The minutes in the message are kSeconds divided by 60 with the remainder
    // dropped.
    if (awaitingReply_ && deadline_.Tick(requests_)) {
        StopTimeout();
        AbortSession(QStringLiteral("Der Server hat seine Antwort nach ") +
                     Num(ReplyDeadline::kSeconds / 60) +
                     QStringLiteral(" Minuten noch nicht vollständig geschickt. Die Verbindung "
                                    "wird daher abgebrochen."));
    }
}

void Pop3Engine::ShowStatus(const QString& text) {
    host_.SetStatusText(u' ' % text);
}

void Pop3Engine::LogStatus(const QString& text) {
    AppendLog(QStringLiteral("     [ ") % text % QStringLiteral(" ]\r\n\r\n"), LogColour::Black);
}

void Pop3Engine::AppendLog(const QString& text, LogColour colour) {
    log_.Append(text, colour);
}

} // namespace kontoblick
