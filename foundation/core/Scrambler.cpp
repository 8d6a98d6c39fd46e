#include "marelkon/Scrambler.h"

#include "marelkon/NumberConversion.h"
#include "marelkon/RandomSource.h"
#include "marelkon/Windows1252.h"

#include <array>
#include <cmath>

namespace marelkon {

namespace {

// The key byte for character position i (1-based) is KeyBytes(key)[i AND 7]:
// the low byte of round(key / 2^(i AND 7)). Worked out once per text, since
// long texts (the menu's address list) repeat the eight values many times.
std::array<int, 8> KeyBytes(int key) {
    std::array<int, 8> bytes{};
    for (int shift = 0; shift < 8; ++shift) {
        bytes[shift] = RoundHalfEven(key / std::ldexp(1.0, shift)) & 0xFF;
    }
    return bytes;
}

constexpr char16_t kUpperHexDigits[] = u"0123456789ABCDEF";

// 0 to 15 for a hexadecimal digit in either case, else -1.
int HexDigitValue(QChar ch) {
    const char16_t c = ch.unicode();
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    return -1;
}

// Value of the leading hex digits of `group`; 0 when it has none.
int LeadingHexValue(QStringView group) {
    int value = 0;
    for (const QChar ch : group) {
        const int digit = HexDigitValue(ch);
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
    const std::array<int, 8> keyBytes = KeyBytes(key);
    // Four hexadecimal digits per character, written in place: the menu's
    // address list is some hundred thousand characters long.
    QString result((codes->size() + 1) * 4, Qt::Uninitialized);
    QChar* out = result.data();
    const auto putGroup = [&out](int v) {
        for (int shift = 12; shift >= 0; shift -= 4) {
            *out++ = QChar(kUpperHexDigits[(v >> shift) & 0xF]);
        }
    };
    for (qsizetype i = 1; i <= codes->size(); ++i) {
        const int c = static_cast<quint8>(codes->at(i - 1));
        const int high = static_cast<int>(std::floor(random.Next() * 16));
        const int low = static_cast<int>(std::floor(random.Next() * 16));
        putGroup(((c ^ keyBytes[i & 7]) * 16) | (high * 0x1000) | low);
    }
    putGroup(key);
    return result;
}

QString Unscramble(const QString& text) {
    const std::array<int, 8> keyBytes = KeyBytes(LeadingHexValue(QStringView(text).right(4)));
    QByteArray codes;
    codes.reserve(text.size() / 4);
    for (qsizetype start = 0; start + 1 <= text.size() - 4; start += 4) {
        const int v = LeadingHexValue(QStringView(text).mid(start, 4));
        const int c = (v & 0xFF0) / 16;
        codes += static_cast<char>(c ^ keyBytes[(codes.size() + 1) & 7]);
    }
    return FromWindows1252(codes);
}

} // namespace

QString ScrambleText(const QString& text, bool scramble) {
    return scramble ? Scramble(text) : Unscramble(text);
}

} // namespace marelkon
