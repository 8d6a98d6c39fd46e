// The mailbox walk against an honest server whose mailbox, window and byte
// splits come from the input. Properties:
// - the pipelined walk, its replies cut anywhere, gives the same rows, log,
//   frame caption and status as the sequential walk with whole replies;
// - the sequential walk, its replies cut anywhere, gives the same rows;
// - the pipelined walk sends LIST 1, TOP 1 0, ..., LIST count+1, each once,
//   in order, with never more than the window unanswered;
// - every row shows only text a user can be shown.
#include "WalkRig.h"
#include "marelkon/Windows1252.h"

#include <deque>

using namespace kontoblick;
using namespace kontoblick::fuzzing;
using marelkon::fuzzing::FuzzInput;
using marelkon::fuzzing::SplitChooser;

namespace {

// The head of each message as an honest server sends it for "TOP n 0":
// lines ending in CR LF, dot-stuffed, up to the first empty line. The
// replies are made once per run and serve all its walks.
class Mailbox {
public:
    void Add(const QString& head) {
        lists_.append(QStringLiteral("+OK %1 %2\r\n").arg(lists_.size() + 1).arg(head.size()));
        tops_.append(QStringLiteral("+OK\r\n") + head + QStringLiteral("\r\n.\r\n"));
    }
    [[nodiscard]] qsizetype Size() const { return lists_.size(); }
    // The length of all replies of an honest walk.
    [[nodiscard]] qsizetype WalkLength() const {
        qsizetype length = QStringLiteral("-ERR no such message\r\n").size();
        for (qsizetype i = 0; i < Size(); ++i) {
            length += lists_[i].size() + tops_[i].size();
        }
        return length;
    }

    [[nodiscard]] QString Reply(const QString& command) const {
        static const QString kNoSuchMessage = QStringLiteral("-ERR no such message\r\n");
        if (command == u"STAT") {
            return QStringLiteral("+OK %1 %2\r\n").arg(Size()).arg(4711);
        }
        const bool list = command.startsWith(u"LIST ");
        if (!list && !command.startsWith(u"TOP ")) {
            return QStringLiteral("+OK\r\n");
        }
        QStringView number = QStringView(command).mid(list ? 5 : 4);
        number = number.left(number.indexOf(u' '));
        const qsizetype n = number.toLongLong();
        if (n < 1 || n > Size()) {
            return kNoSuchMessage;
        }
        return list ? lists_[n - 1] : tops_[n - 1];
    }

private:
    QStringList lists_;
    QStringList tops_;
};

QString HeadOf(const QByteArray& octets) {
    QString head;
    QString text = marelkon::FromWindows1252(octets);
    text.remove(u'\r');
    for (QString line : text.split(u'\n')) {
        if (line.isEmpty()) {
            break;
        }
        if (line.startsWith(u'.')) {
            line.prepend(u'.');
        }
        head += line + QStringLiteral("\r\n");
    }
    return head;
}

struct Outcome {
    QStringList rows;
    QString log;
    QString frameCaption;
    QString status;
};

// The walk after the log-on: the server answers whatever has been sent,
// cut into pieces by `splits` (whole replies without).
Outcome Walk(WalkRig& rig, const Mailbox& mailbox, bool pipelining, int window,
             SplitChooser* splits, qsizetype longestPiece) {
    rig.Begin(window);
    rig.LogOn(pipelining ? kPipeliningCapabilities : kPlainCapabilities,
              mailbox.Reply(QStringLiteral("STAT")));
    Pop3Engine& engine = rig.Engine();
    FUZZ_CHECK(engine.Pipelined() == (pipelining && window > 1));
    const qsizetype walkStart = rig.commands.indexOf(QStringLiteral("LIST 1"));
    FUZZ_CHECK(walkStart == 4); // after CAPA, USER, PASS and STAT

    // The replies, delivered up to `at`. The engine gets its pieces without
    // a copy (QString::fromRawData), so `pending` must never move: it has
    // room for every reply of an honest walk, and more commands than those
    // break a property below anyway.
    QString pending;
    pending.reserve(mailbox.WalkLength());
    const QChar* const base = pending.constData();
    qsizetype at = 0;
    std::deque<qsizetype> ends; // where each of them ends in `pending`
    qsizetype asked = 0;        // walk commands taken
    qsizetype answered = 0;     // walk commands whose reply was delivered whole
    const auto ask = [&](const QString& command) {
        pending += mailbox.Reply(command);
        ends.push_back(pending.size());
        ++asked;
    };
    for (qsizetype i = walkStart; i < rig.commands.size(); ++i) {
        ask(rig.commands[i]);
    }
    const qsizetype inFlight = pipelining ? window : 1;
    FUZZ_CHECK(asked <= inFlight);
    for (int guard = 0; guard < 100000 && at < pending.size(); ++guard) {
        const qsizetype length = splits == nullptr
                                     ? ends.front() - at
                                     : std::min(splits->Next(longestPiece), pending.size() - at);
        FUZZ_CHECK(pending.constData() == base);
        engine.HandleReply(QString::fromRawData(pending.constData() + at, length));
        at += length;
        while (!ends.empty() && ends.front() <= at) {
            ends.pop_front();
            ++answered;
        }
        for (const QStringList& write : rig.TakeWrites()) {
            for (const QString& command : write) {
                ask(command);
            }
        }
        FUZZ_CHECK(asked - answered <= inFlight);
    }
    FUZZ_CHECK(at == pending.size());
    FUZZ_CHECK(rig.Dialogs().messages.isEmpty());
    FUZZ_CHECK(engine.ListComplete());
    FUZZ_CHECK(!engine.AwaitingReply());
    FUZZ_CHECK(!rig.Host().tickRunning);

    // The walk's commands: each once, in order, none past count + 1.
    FUZZ_CHECK(rig.commands.size() - walkStart == 2 * mailbox.Size() + 1);
    for (qsizetype n = 1; n <= mailbox.Size(); ++n) {
        FUZZ_CHECK(rig.commands[walkStart + 2 * (n - 1)] == QStringLiteral("LIST %1").arg(n));
        FUZZ_CHECK(rig.commands[walkStart + 2 * n - 1] == QStringLiteral("TOP %1 0").arg(n));
    }
    FUZZ_CHECK(rig.commands.last() == QStringLiteral("LIST %1").arg(mailbox.Size() + 1));

    Outcome outcome{rig.Rows(splits == nullptr), rig.WalkLog(), rig.Host().frameCaption,
                    rig.Host().status};
    // Owned copies: the log pieces may point into `pending`.
    outcome.log.detach();
    outcome.frameCaption.detach();
    outcome.status.detach();
    rig.End();
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    InstalledSeams();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One rig per walk, kept from run to run (WalkRig.h).
    static WalkRig wholeRig;
    static WalkRig pipelinedRig;
    static WalkRig cutRig;

    FuzzInput input(data, size);
    const int messages = input.Below(13);
    const int window = 2 + input.Below(31);
    const qsizetype longestPiece = 1 + input.Below(64);
    std::uint64_t seed = size;
    for (std::size_t i = 0; i < size; ++i) {
        seed = seed * 131 + data[i];
    }
    Mailbox mailbox;
    for (int n = 0; n < messages; ++n) {
        mailbox.Add(HeadOf(input.Piece('\xFF')));
    }

    const Outcome whole = Walk(wholeRig, mailbox, false, window, nullptr, 0);
    FUZZ_CHECK(whole.rows.size() == messages);

    SplitChooser pipelinedSplits(seed);
    const Outcome pipelined =
        Walk(pipelinedRig, mailbox, true, window, &pipelinedSplits, longestPiece);
    FUZZ_CHECK(pipelined.rows == whole.rows);
    FUZZ_CHECK(pipelined.log == whole.log);
    FUZZ_CHECK(pipelined.frameCaption == whole.frameCaption);
    FUZZ_CHECK(pipelined.status == whole.status);

    SplitChooser sequentialSplits(seed ^ 0x5A5A);
    const Outcome cut = Walk(cutRig, mailbox, false, window, &sequentialSplits, longestPiece);
    FUZZ_CHECK(cut.rows == whole.rows);
    return 0;
}
