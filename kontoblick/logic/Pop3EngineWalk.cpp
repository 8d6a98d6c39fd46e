// The engine's walk through the mailbox beyond the single steps: the count
// from STAT, the progress on the status line, and the pipelined walk, whose
// replies arrive several at a time and are handed to the steps one by one.
#include "MessageList.h"
#include "Pop3Engine.h"
#include "marelkon/BlankTrim.h"
#include "marelkon/TextConstants.h"

#include <QStringBuilder>

namespace kontoblick {

using marelkon::kCRLF;

Pop3Engine::Outcome Pop3Engine::StatReply(const QString& reply) {
    // "+OK count octets" (RFC 1939). Without it the walk still finds the end
    // of the list, one command at a time.
    const QStringList fields = marelkon::TrimBlanks(reply).split(u' ');
    messageCount_ = -1;
    if (fields.size() >= 2 && fields[0] == u"+OK") {
        bool isNumber = false;
        const qint64 count = fields[1].trimmed().toLongLong(&isNumber);
        if (isNumber && count >= 0) {
            messageCount_ = count;
        }
    }
    if (messageCount_ >= 0) {
        LogStatus(
            QStringLiteral("Das Postfach enthält ") + QString::number(messageCount_) +
            (messageCount_ == 1 ? QStringLiteral(" Nachricht") : QStringLiteral(" Nachrichten")));
    } else {
        LogStatus(QStringLiteral("Die Anzahl der Nachrichten ist nicht bekannt"));
    }
    uids_.clear();
    if (!serverNamesMessages_ && messageCount_ != 0) {
        LogStatus(QStringLiteral("Neue Nachrichten lassen sich nicht erkennen: Der Server nennt "
                                 "keine eindeutigen Kennungen der Nachrichten (UIDL)"));
    }
    if (serverNamesMessages_) {
        replyBuffer_.clear();
        step_ = Step::kUidl;
        SendCommand(QStringLiteral("UIDL") + kCRLF);
        return Outcome::Done;
    }
    StartWalk();
    return Outcome::Done;
}

Pop3Engine::Outcome Pop3Engine::UidlReply(const QString& text) {
    replyBuffer_ += text;
    if (TooLong(replyBuffer_.size())) {
        return Outcome::Done;
    }
    if (!replyBuffer_.contains(u'\n')) {
        return Outcome::Incomplete;
    }
    if (!marelkon::TrimBlanks(replyBuffer_.left(replyBuffer_.indexOf(u'\n'))).startsWith(u"+OK")) {
        // Named in the capabilities, refused all the same: the walk goes on
        // without ids.
        LogStatus(QStringLiteral("Der Server nennt keine eindeutigen Kennungen der Nachrichten"));
        StartWalk();
        return Outcome::Done;
    }
    if (!replyBuffer_.endsWith(QStringLiteral("\r\n.\r\n"))) {
        return Outcome::Incomplete;
    }
    // "n uid" per line (RFC 1939); the id is 1 to 70 printable characters.
    const QStringList lines = replyBuffer_.split(kCRLF);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(u' ', Qt::SkipEmptyParts);
        bool isNumber = false;
        const qint64 number = fields.size() == 2 ? fields[0].toLongLong(&isNumber) : 0;
        if (isNumber && number > 0 && fields[1].size() <= 70) {
            uids_.insert(number, fields[1]);
        }
    }
    LogStatus(QStringLiteral("Eindeutige Kennungen von ") + QString::number(uids_.size()) +
              QStringLiteral(" Nachrichten eingelesen"));
    StartWalk();
    return Outcome::Done;
}

void Pop3Engine::StartWalk() {
    replyBuffer_.clear();
    step_ = Step::kScanListing;
    msgIndex_ = 1;
    if (serverPipelines_ && messageCount_ >= 0 && pipelineWindow_ > 1) {
        stream_.Clear();
        pipeline_.Start(messageCount_, pipelineWindow_, maxPipelineWindow_);
    }
    SendCommand(QStringLiteral("LIST 1") + kCRLF);
}

void Pop3Engine::ShowReadProgress() {
    const QString count = messageCount_ >= msgIndex_
                              ? QStringLiteral(" von ") % QString::number(messageCount_)
                              : QString();
    host_.ShowProgress(QStringLiteral(" Nachricht ") % QString::number(msgIndex_) % count %
                       QStringLiteral(" wird eingelesen ..."));
}

void Pop3Engine::EndWalk() {
    // The replies to what was sent past the end are still to come.
    dropping_ = pipeline_.Abandon();
    awaitingReply_ = false;
    list_.ShowWaitingRows();
}

void Pop3Engine::ForgetPipeline() {
    pipeline_.Stop();
    stream_.Clear();
    dropping_.clear();
}

void Pop3Engine::SendAhead() {
    const QString batch = pipeline_.Refill();
    if (!batch.isEmpty()) {
        // Digits, letters, blanks and CR LF only.
        socket_.Send(batch.toLatin1());
    }
}

void Pop3Engine::TakePipelinedReplies(const QString& text) {
    StopTimeout();
    if (const qsizetype limit = stream_.Add(text); limit > 0) {
        AppendLog(QStringLiteral("<-- RECEIVED: ") + text, LogColour::Blue);
        AbortSession(QStringLiteral("Der Server hat eine Zeile mit mehr als ") +
                     QString::number(limit) +
                     QStringLiteral(" Zeichen geschickt. Die Verbindung wird daher abgebrochen."));
        return;
    }
    for (;;) {
        const bool dropped = !dropping_.empty();
        if (!dropped && !pipeline_.Active()) {
            break;
        }
        const std::optional<QString> reply =
            stream_.Next(dropped ? dropping_.front().startsWith(u"TOP") : step_ == Step::kHead);
        if (!reply) {
            if (stream_.StatusLineTooLong()) {
                AppendLog(QStringLiteral("<-- RECEIVED: ") + stream_.Pending(), LogColour::Blue);
                AbortStatusLineTooLong();
                return;
            }
            break;
        }
        if (dropped) {
            dropping_.pop_front();
            continue;
        }
        // Each reply is logged whole, right after its command.
        AppendLog(QStringLiteral("<-- RECEIVED: ") + *reply, LogColour::Blue);
        pipeline_.ReplyTaken(reply->size());
        RunStep(*reply);
    }
    if (!pipeline_.Active() && dropping_.empty()) {
        // What came after the last reply was not asked for: shown, never
        // acted on.
        if (stream_.PendingLength() > 0) {
            AppendLog(QStringLiteral("<-- RECEIVED: ") + stream_.Pending(), LogColour::Blue);
        }
        stream_.Clear();
        return;
    }
    if (TooLong(stream_.PendingLength())) {
        return;
    }
    StartTimeout();
}

} // namespace kontoblick
