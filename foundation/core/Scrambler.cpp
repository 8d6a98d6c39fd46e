#include "marelkon/Scrambler.h"

#include "marelkon/NumberConversion.h"
#include "marelkon/NumberFormat.h"
#include "marelkon/RandomSource.h"
#include "marelkon/Windows1252.h"

#include <cmath>

namespace marelkon {

namespace {

// The key byte for character position i (1-based).
int KeyByte(int key, qsizetype position) {
    const double divisor = std::ldexp(1.0, static_cast<int>(position & 7));
    return RoundHalfEven(key / divisor) & 0xFF;
}

// Value of the leading hex digits of `group`; 0 when it has none.
int LeadingHexValue(QStringView group) {
    int value = 0;
    for (const QChar ch : group) {
        const int digit = QStringLiteral("0123456789ABCDEF").indexOf(ch.toUpper());
        if (digit < 0) {
            break;
        }
        value = value * 16 + digit;
    }
    return value;
}

QString Scramble(const QString& text) {
    const std::optional<QByteArray> codes = ToWindows1252(text);
    if (!codes) {
        return QString(); // null: this text cannot be stored scrambled
    }
    RandomSource& random = Service<RandomSource>();
    random.ReseedFromClock();
    const int key = static_cast<int>(std::floor(random.Next() * 65536));
    QString result = QStringLiteral(""); // not null, also for the empty text
    result.reserve((codes->size() + 1) * 4);
    for (qsizetype i = 1; i <= codes->size(); ++i) {
        const int c = static_cast<quint8>(codes->at(i - 1));
        const int high = static_cast<int>(std::floor(random.Next() * 16));
        const int low = static_cast<int>(std::floor(random.Next() * 16));
        const int v = ((c ^ KeyByte(key, i)) * 16) | (high * 0x1000) | low;
        result += HexPadded(v, 4);
    }
    result += HexPadded(key, 4);
    return result;
}

QString Unscramble(const QString& text) {
    const int key = LeadingHexValue(QStringView(text).right(4));
    QByteArray codes;
    for (qsizetype start = 0; start + 1 <= text.size() - 4; start += 4) {
        const int v = LeadingHexValue(QStringView(text).mid(start, 4));
        const int c = (v & 0xFF0) / 16;
        codes += static_cast<char>(c ^ KeyByte(key, codes.size() + 1));
    }
    return FromWindows1252(codes);
}

} // namespace

QString ScrambleText(const QString& text, bool scramble) {
    return scramble ? Scramble(text) : Unscramble(text);
}

} // namespace marelkon
