// Header lines of a message head, as any sender may have written them (the
// input, one octet per character as the engine receives it), through the
// message list's header rules and the preview. Properties:
// - every decoded header, list column and preview line holds no control
//   character (tabs allowed in the preview's mail text) and no unpaired
//   surrogate;
// - the rules that should be idempotent are: replacing control characters,
//   unfolding;
// - an address is never made by decoding: a line without "@" gives mailboxes
//   without an address, and an address holds white space only inside a
//   quoted local part.
#include "AddressDisplay.h"
#include "AddressList.h"
#include "HeaderDecoding.h"
#include "HeaderFields.h"
#include "MessageList.h"
#include "PreviewText.h"
#include "marelkon/Windows1252.h"
#include "marelkon/fuzzing/FuzzInput.h"

#include <QRegularExpression>
#include <QTimeZone>

using namespace kontoblick;
using marelkon::fuzzing::IsShowableText;

namespace {
const QRegularExpression kQuoted(QStringLiteral(R"("[^"]*")"));
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray octets(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString wire = marelkon::FromWindows1252(octets);
    const QStringList lines = wire.split(QStringLiteral("\r\n"));

    for (const QString& line : lines) {
        const QString decoded = DecodeHeaderText(line);
        FUZZ_CHECK(IsShowableText(decoded));
        FUZZ_CHECK(ReplaceControlCharacters(decoded) == decoded);
        const QList<Mailbox> mailboxes = ParseAddressList(line);
        for (const Mailbox& mailbox : mailboxes) {
            FUZZ_CHECK(line.contains(u'@') || mailbox.address.isEmpty());
            // White space only inside a quoted local part.
            const qsizetype atSign = mailbox.address.lastIndexOf(u'@');
            QString outsideQuotes = mailbox.address.left(atSign);
            outsideQuotes.remove(kQuoted);
            outsideQuotes += mailbox.address.mid(atSign);
            FUZZ_CHECK(!outsideQuotes.contains(u' ') && !outsideQuotes.contains(u'\t'));
        }
        const AddressCell cell = DescribeAddresses(mailboxes);
        FUZZ_CHECK(IsShowableText(cell.text));
        for (const QString& detail : cell.details.split(u'\n')) {
            FUZZ_CHECK(IsShowableText(detail));
        }
    }

    const QStringList unfolded = UnfoldHeaderLines(lines);
    FUZZ_CHECK(UnfoldHeaderLines(unfolded) == unfolded);

    MessageList list;
    list.AddMessageRow(1, static_cast<qint64>(size));
    list.ApplyHeaderLines(lines, 1);
    for (int column = ListColumn::kNumber; column <= ListColumn::kSize; ++column) {
        FUZZ_CHECK(IsShowableText(list.Text(1, column)));
    }
    const QString dateKey = list.Text(1, ListColumn::kDateKey);
    FUZZ_CHECK(dateKey.isEmpty() || dateKey.size() == 16);

    for (const QString& shown :
         PreviewText(wire, 1000, false, QTimeZone::utc()).split(QStringLiteral("\r\n"))) {
        FUZZ_CHECK(IsShowableText(shown, true));
    }
    return 0;
}
