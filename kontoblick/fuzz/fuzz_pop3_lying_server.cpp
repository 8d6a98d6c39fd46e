// The mailbox walk against a server that sends anything after the log-on:
// the input's bytes, cut into pieces, in the sequential or the pipelined
// walk. Properties:
// - a row exists only for a message number the engine asked for with LIST,
//   and rows are numbered 1, 2, ... in the order of the walk;
// - the engine sends nothing but "LIST n" and "TOP n 0"; what it sends
//   ahead in one write never goes past the count STAT gave (LIST up to
//   count + 1, TOP up to count);
// - once the list is complete and nothing is awaited, whatever the server
//   sends adds no row and makes the engine send nothing;
// - every row shows only text a user can be shown.
#include "WalkRig.h"
#include "marelkon/Windows1252.h"

#include <QSet>

using namespace kontoblick;
using namespace kontoblick::fuzzing;
using marelkon::fuzzing::FuzzInput;
using marelkon::fuzzing::SplitChooser;

namespace {

void CheckWrites(WalkRig& rig, qint64 count, QSet<qint64>& listed) {
    for (const QStringList& write : rig.TakeWrites()) {
        for (const QString& command : write) {
            bool isTop = false;
            const qint64 n = WalkNumber(command, &isTop);
            FUZZ_CHECK(n >= 1);
            if (!isTop) {
                listed.insert(n);
            }
            if (write.size() > 1) {
                FUZZ_CHECK(n <= (isTop ? count : count + 1));
            }
        }
    }
}

void CheckRows(const WalkRig& rig, const QSet<qint64>& listed) {
    (void)rig.Rows(); // checks the texts
    for (int position = 1; position <= rig.list.RowCount(); ++position) {
        const qint64 number = rig.list.Text(position, ListColumn::kNumber).toLongLong();
        FUZZ_CHECK(number == position);
        FUZZ_CHECK(listed.contains(number));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    InstalledSeams();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const qint64 count = input.Below(8);
    const int shape = input.Byte();
    const bool pipelining = (shape & 1) != 0;
    const int window = 2 + (shape >> 1) % 16;
    const qsizetype longestPiece = 1 + input.Below(64);
    std::uint64_t seed = size;
    for (std::size_t i = 0; i < size; ++i) {
        seed = seed * 131 + data[i];
    }
    const QString text = marelkon::FromWindows1252(input.Rest());

    // Kept from run to run (WalkRig.h).
    static WalkRig rig;
    rig.Begin(window);
    Pop3Engine& engine = rig.Engine();
    const QList<QString>& sent = rig.Socket().sent;
    rig.LogOn(pipelining ? kPipeliningCapabilities : kPlainCapabilities,
              QStringLiteral("+OK %1 999\r\n").arg(count));
    QSet<qint64> listed;
    for (const QString& command : rig.commands.mid(4)) {
        bool isTop = false;
        const qint64 n = WalkNumber(command, &isTop);
        FUZZ_CHECK(n >= 1 && n <= (isTop ? count : count + 1));
        if (!isTop) {
            listed.insert(n);
        }
    }

    SplitChooser splits(seed);
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype length = std::min(splits.Next(longestPiece), text.size() - at);
        const bool idle = engine.ListComplete() && !engine.AwaitingReply();
        const int rowsBefore = rig.list.RowCount();
        const qsizetype writesBefore = sent.size();
        // The piece without a copy (WalkRig::End).
        engine.HandleReply(QString::fromRawData(text.constData() + at, length));
        at += length;
        if (idle) {
            FUZZ_CHECK(rig.list.RowCount() == rowsBefore);
            FUZZ_CHECK(sent.size() == writesBefore);
        }
        CheckWrites(rig, count, listed);
    }
    CheckRows(rig, listed);

    // Whatever the walk came to, a complete list with nothing awaited lets
    // a preview out, and nothing the server sends afterwards counts.
    if (engine.ListComplete() && !engine.AwaitingReply() && rig.Socket().open) {
        const int rows = rig.list.RowCount();
        const qsizetype writes = sent.size();
        engine.HandleReply(QStringLiteral("+OK 7 120\r\n") + text);
        FUZZ_CHECK(rig.list.RowCount() == rows);
        FUZZ_CHECK(sent.size() == writes);
        if (rows > 0) {
            // Or the user is told to wait for replies still owed.
            const qsizetype boxes = rig.Dialogs().messages.size();
            engine.RequestPreview(1);
            FUZZ_CHECK(sent.size() == writes + 1
                           ? sent.last() ==
                                 QStringLiteral("TOP 1 %1\r\n").arg(Pop3Engine::kPreviewLines)
                           : rig.Dialogs().messages.size() == boxes + 1);
        }
    }
    rig.End();
    return 0;
}
