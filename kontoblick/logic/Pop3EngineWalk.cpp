// The engine's walk through the mailbox beyond the single steps: the count
// from STAT, the progress on the status line, and the pipelined walk, whose
// replies arrive several at a time and are handed to the steps one by one.
#include "MessageList.h"
#include "Pop3Engine.h"
#include "marelkon/BlankTrim.h"
#include "marelkon/TextConstants.h"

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
    replyBuffer_.clear();
    step_ = Step::kScanListing;
    msgIndex_ = 1;
    if (serverPipelines_ && messageCount_ >= 0 && pipelineWindow_ > 1) {
        stream_.Clear();
        pipeline_.Start(messageCount_, pipelineWindow_);
    }
    SendCommand(QStringLiteral("LIST 1") + kCRLF);
    return Outcome::Done;
}

void Pop3Engine::ShowReadProgress() {
    QString text = QStringLiteral("Nachricht ") + QString::number(msgIndex_);
    if (messageCount_ >= msgIndex_) {
        text += QStringLiteral(" von ") + QString::number(messageCount_);
    }
    host_.ShowProgress(u' ' + text + QStringLiteral(" wird eingelesen ..."));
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
