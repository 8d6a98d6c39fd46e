// The "Date" header of any sender. Properties: a date that is read, written
// back in the RFC 5322 form in UTC, reads as the same instant with the same
// sort key; the sort key is 16 hex digits for a date and empty otherwise.
#include "HeaderFields.h"
#include "MailDate.h"
#include "marelkon/Windows1252.h"
#include "marelkon/fuzzing/FuzzInput.h"

#include <QDateTime>
#include <QLocale>

using namespace kontoblick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = marelkon::FromWindows1252(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const std::optional<qint64> seconds = ParseMailDate(text);
    const QString key = DateSortKeyText(text);
    FUZZ_CHECK(key.isEmpty() == !seconds.has_value());
    if (!seconds) {
        return 0;
    }
    FUZZ_CHECK(key.size() == 16);
    const QDateTime instant = QDateTime::fromSecsSinceEpoch(*seconds, Qt::UTC);
    if (instant.date().year() < 1900 || instant.date().year() > 9999) {
        return 0;
    }
    const QString written =
        QLocale::c().toString(instant, QStringLiteral("ddd, d MMM yyyy hh:mm:ss")) +
        QStringLiteral(" +0000");
    FUZZ_CHECK(ParseMailDate(written) == seconds);
    FUZZ_CHECK(DateSortKeyText(written) == key);
    return 0;
}
