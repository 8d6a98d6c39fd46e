// The engine's care for what the user did between log-ons: marks that come
// back by the messages' unique ids, and an idle connection kept alive.
#include "MessageList.h"
#include "Pop3Engine.h"
#include "SeenMessages.h"
#include "marelkon/BlankTrim.h"
#include "marelkon/Dialogs.h"
#include "marelkon/TextConstants.h"

namespace kontoblick {

using marelkon::kCRLF;

namespace {

// Singular only for exactly one: 1 gives "1 markierte Nachricht", 3 gives "3 markierte
// Nachrichten".
QString Messages(qsizetype count) {
    return QString::number(count) + (count == 1 ? QStringLiteral(" markierte Nachricht")
                                                : QStringLiteral(" markierte Nachrichten"));
}

} // namespace

void Pop3Engine::CarryMarks() {
    // The key joins server, port and mailbox with newlines. Carrying marks for a different account
    // drops any that were still held for the previous one.
    const QString mailbox = server_ + u'\n' + QString::number(port_) + u'\n' + mailbox_;
    if (mailbox != carriedFor_) {
        carriedMarks_.clear();
        carriedFor_ = mailbox;
    }
    // Marks not restored yet (a log-on that failed) stay with those now set.
    carriedMarks_.insert(list_.MarkedUids());
    // True when rows are marked but none of them has a uid: those marks cannot be carried, and
    // RestoreMarks reports it.
    marksLostAtLogOn_ = list_.AnyMarked() && list_.MarkedUids().isEmpty();
}

// Runs once the new list is read. carriedMarks_ maps each uid to the message number it had when
// carried.
void Pop3Engine::RestoreMarks() {
    if (marksLostAtLogOn_) {
        marksLostAtLogOn_ = false;
        LogStatus(QStringLiteral("Die Markierungen lassen sich nicht wiederherstellen: Der Server "
                                 "nennt keine eindeutigen Kennungen der Nachrichten (UIDL)"));
    }
    // Without carried marks there is nothing to do. Without uids from the server, the marks are
    // discarded with a log line.
    if (carriedMarks_.isEmpty()) {
        return;
    }
    if (uids_.isEmpty()) {
        carriedMarks_.clear();
        LogStatus(QStringLiteral("Die Markierungen lassen sich nicht wiederherstellen: Der Server "
                                 "nennt keine eindeutigen Kennungen der Nachrichten (UIDL)"));
        return;
    }
    // Taken out with exchange, so nothing stays carried whatever happens below.
    const QHash<QString, qint64> carried = std::exchange(carriedMarks_, {});
    const QHash<QString, int> positions = list_.PositionsByUid();
    QList<int> moved;
    qsizetype restored = 0;
    qsizetype gone = 0;
    for (auto mark = carried.cbegin(); mark != carried.cend(); ++mark) {
        // Positions start at 1, so the default of 0 means the uid is no longer in the list.
        const int position = positions.value(mark.key(), 0);
        if (position == 0) {
            ++gone;
            continue;
        }
        list_.SetMarked(position, true);
        ++restored;
        // A number that differs from the one carried means the message was renumbered. For
        // example, carried as 7 but now at row 5 with number 5: it is marked again and added to
        // moved.
        if (list_.Text(position, ListColumn::kNumber).toLongLong() != mark.value()) {
            moved.append(position);
        }
    }
    if (restored > 0) {
        LogStatus(Messages(restored) + QStringLiteral(" wieder markiert (erkannt an der "
                                                      "eindeutigen Kennung)"));
    }
    if (gone > 0) {
        LogStatus(Messages(gone) + (gone == 1 ? QStringLiteral(" ist") : QStringLiteral(" sind")) +
                  QStringLiteral(" nicht mehr auf dem Server"));
    }
    if (moved.isEmpty()) {
        return;
    }
    // Another program deleted messages meanwhile: the numbers the user saw
    // belong to other messages now.
    const QString question =
        QStringLiteral("Seit der letzten Anmeldung ") +
        (moved.size() == 1 ? QStringLiteral("hat ") : QStringLiteral("haben ")) +
        Messages(moved.size()) +
        QStringLiteral(" eine andere Nummer. Die Markierungen sind bei "
                       "denselben Nachrichten geblieben, erkannt an ihrer "
                       "eindeutigen Kennung.") +
        kCRLF + kCRLF + QStringLiteral("Sollen diese Nachrichten markiert bleiben?");
    // Any answer but Yes unmarks only the renumbered messages; the restored marks whose numbers
    // match stay.
    if (marelkon::MessageBox(question,
                             marelkon::MessageStyle::kQuestion | marelkon::MessageStyle::kYesNo) !=
        marelkon::MessageAnswer::kYes) {
        for (const int position : moved) {
            list_.SetMarked(position, false);
        }
        LogStatus(QStringLiteral("Markierungen der umnummerierten Nachrichten entfernt"));
    }
}

std::optional<qsizetype> Pop3Engine::MarkNewMessages() {
    // Without ids (the log said so before the walk) nothing can be compared.
    if (!serverNamesMessages_ || (uids_.isEmpty() && list_.RowCount() > 0)) {
        return std::nullopt;
    }
    const SeenMessages seen(server_, port_, mailbox_);
    const std::optional<QSet<QString>> before = seen.Load();
    // The current uids are saved before comparing, so the next log-on compares against this one.
    // On the first log-on, Load gives nothing and no row is flagged.
    seen.Save(uids_.values());
    if (!before) {
        LogStatus(QStringLiteral("Erste Anmeldung an diesem Postfach: Ab der nächsten Anmeldung "
                                 "werden neue Nachrichten hervorgehoben"));
        return std::nullopt;
    }
    qsizetype count = 0;
    for (int position = 1; position <= list_.RowCount(); ++position) {
        const QString uid = list_.Uid(position);
        // A row without a uid is always set not new.
        const bool isNew = !uid.isEmpty() && !before->contains(uid);
        list_.SetNew(position, isNew);
        count += isNew ? 1 : 0;
    }
    LogStatus(QStringLiteral("Seit der letzten Anmeldung: ") + NewMessagesText(count));
    return count;
}

// Idle means the list is complete, no reply is outstanding, no deletion run is going on, and the
// step is listing or preview.
bool Pop3Engine::AwaitsNothing() const {
    return listComplete_ && !awaitingReply_ && dropping_.empty() &&
           (step_ == Step::kScanListing || step_ == Step::kPreview);
}

void Pop3Engine::IdleTick() {
    // Any busy or broken state restarts the idle count, so NOOP goes out only after an unbroken
    // idle stretch.
    if (!AwaitsNothing() || !socket_.IsOpen() || connectionLost_) {
        idleSeconds_ = 0;
        return;
    }
    // A value of 0 or below turns keep-alive off. With 60, NOOP is sent on the 60th consecutive
    // idle call, and the count starts over.
    if (keepAliveSeconds_ <= 0 || ++idleSeconds_ < keepAliveSeconds_) {
        return;
    }
    idleSeconds_ = 0;
    // The step is parked so the NOOP reply reaches KeepAliveReply, which puts it back.
    stepBeforeKeepAlive_ = step_;
    step_ = Step::kKeepAlive;
    SendNoop();
}

Pop3Engine::Outcome Pop3Engine::KeepAliveReply(const QString& reply) {
    // The step is restored whatever the reply. A refused NOOP is only logged, and the session goes
    // on.
    step_ = stepBeforeKeepAlive_;
    if (!marelkon::TrimBlanks(reply).startsWith(u"+OK")) {
        LogStatus(QStringLiteral("Der Server hat NOOP nicht angenommen"));
    }
    return Outcome::Done;
}

void Pop3Engine::TakeNotice(const QString& text) {
    AppendLog(QStringLiteral("<-- RECEIVED: ") + text, LogColour::Blue);
    // Servers say why before they close ("-ERR Disconnected for inactivity.").
    lastNotice_ = text.trimmed().left(200);
    LogStatus(QStringLiteral("Der Server meldet sich, ohne gefragt zu sein"));
}

} // namespace kontoblick
