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
// lines ending in CR LF, dot-stuffed, up to the first empty line.
struct Mailbox {
    QStringList heads;

    QString Reply(const QString& command) const {
        const QStringList words = command.split(u' ');
        const qsizetype n = words.value(1).toLongLong();
        const bool exists = n >= 1 && n <= heads.size();
        if (words[0] == u"STAT") {
            return QStringLiteral("+OK %1 %2\r\n").arg(heads.size()).arg(4711);
        }
        if (words[0] == u"LIST") {
            return exists ? QStringLiteral("+OK %1 %2\r\n").arg(n).arg(heads[n - 1].size())
                          : QStringLiteral("-ERR no such message\r\n");
        }
        if (words[0] == u"TOP") {
            return exists ? QStringLiteral("+OK\r\n") + heads[n - 1] + QStringLiteral("\r\n.\r\n")
                          : QStringLiteral("-ERR no such message\r\n");
        }
        return QStringLiteral("+OK\r\n");
    }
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
Outcome Walk(const Mailbox& mailbox, bool pipelining, int window, SplitChooser* splits,
             qsizetype longestPiece) {
    WalkRig rig(window);
    rig.LogOn(pipelining ? kPipeliningCapabilities : kPlainCapabilities,
              mailbox.Reply(QStringLiteral("STAT")));
    FUZZ_CHECK(rig.engine.Pipelined() == (pipelining && window > 1));
    const qsizetype walkStart = rig.commands.indexOf(QStringLiteral("LIST 1"));
    FUZZ_CHECK(walkStart == 4); // after CAPA, USER, PASS and STAT

    QString pending;            // replies not yet delivered
    std::deque<qsizetype> ends; // where each of them ends in `pending`
    qsizetype asked = 0;        // walk commands taken
    qsizetype answered = 0;     // walk commands whose reply was delivered whole
    for (const QString& command : rig.commands.mid(walkStart)) {
        pending += mailbox.Reply(command);
        ends.push_back(pending.size());
        ++asked;
    }
    const qsizetype inFlight = pipelining ? window : 1;
    FUZZ_CHECK(asked <= inFlight);
    for (int guard = 0; guard < 100000 && !pending.isEmpty(); ++guard) {
        const qsizetype length =
            splits == nullptr ? ends.front() : std::min(splits->Next(longestPiece), pending.size());
        rig.engine.HandleReply(pending.left(length));
        pending.remove(0, length);
        for (qsizetype& end : ends) {
            end -= length;
        }
        while (!ends.empty() && ends.front() <= 0) {
            ends.pop_front();
            ++answered;
        }
        for (const QStringList& write : rig.TakeWrites()) {
            for (const QString& command : write) {
                pending += mailbox.Reply(command);
                ends.push_back(pending.size());
                ++asked;
            }
        }
        FUZZ_CHECK(asked - answered <= inFlight);
    }
    FUZZ_CHECK(pending.isEmpty());
    FUZZ_CHECK(rig.dialogs.messages.isEmpty());
    FUZZ_CHECK(rig.engine.ListComplete());
    FUZZ_CHECK(!rig.engine.AwaitingReply());
    FUZZ_CHECK(!rig.host.tickRunning);

    // The walk's commands: each once, in order, none past count + 1.
    QStringList expected;
    for (qsizetype n = 1; n <= mailbox.heads.size(); ++n) {
        expected << QStringLiteral("LIST %1").arg(n) << QStringLiteral("TOP %1 0").arg(n);
    }
    expected << QStringLiteral("LIST %1").arg(mailbox.heads.size() + 1);
    FUZZ_CHECK(rig.commands.mid(walkStart) == expected);

    return {rig.Rows(), rig.WalkLog(), rig.host.frameCaption, rig.host.status};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    MakeSandbox();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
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
        mailbox.heads.append(HeadOf(input.Piece('\xFF')));
    }

    const Outcome whole = Walk(mailbox, false, window, nullptr, 0);
    FUZZ_CHECK(whole.rows.size() == messages);

    SplitChooser pipelinedSplits(seed);
    const Outcome pipelined = Walk(mailbox, true, window, &pipelinedSplits, longestPiece);
    FUZZ_CHECK(pipelined.rows == whole.rows);
    FUZZ_CHECK(pipelined.log == whole.log);
    FUZZ_CHECK(pipelined.frameCaption == whole.frameCaption);
    FUZZ_CHECK(pipelined.status == whole.status);

    SplitChooser sequentialSplits(seed ^ 0x5A5A);
    const Outcome cut = Walk(mailbox, false, window, &sequentialSplits, longestPiece);
    FUZZ_CHECK(cut.rows == whole.rows);
    return 0;
}
