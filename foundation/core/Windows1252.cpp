/*
 * Converts between text and Windows-1252 bytes. Bytes below 0x80 and from 0xA0 to 0xFF equal their
 * code points, while 0x80 to 0x9F go through the table; the reverse looks those characters up in a
 * hash built from the same table. A character without a byte reports -1, on which the whole-text
 * checks and conversions rest.
 */
#include "marelkon/Windows1252.h"

#include <QHash>

#include <array>

namespace marelkon {

namespace {

// 0x80..0x9F; the five undefined bytes map to the C1 control of the same number.
constexpr std::array<char16_t, 32> kHighControls{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

const QHash<char16_t, quint8>& ReverseHighControls() {
    // Built on first use; a function-local static is initialised only once, even with several
    // threads.
    static const QHash<char16_t, quint8> reverse = [] {
        QHash<char16_t, quint8> map;
        for (size_t i = 0; i < kHighControls.size(); ++i) {
            map.insert(kHighControls[i], static_cast<quint8>(0x80 + i));
        }
        return map;
    }();
    return reverse;
}

} // namespace

int Windows1252Code(QChar ch) {
    const char16_t u = ch.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
        return u;
    }
    const auto& reverse = ReverseHighControls();
    const auto it = reverse.constFind(u);
    // A C1 control whose slot in the table holds another character, and any surrogate half, gets
    // -1.
    return it == reverse.constEnd() ? -1 : *it;
}

QChar Windows1252Char(quint8 code) {
    if (code >= 0x80 && code <= 0x9F) {
        return QChar(kHighControls[static_cast<size_t>(code - 0x80)]);
    }
    return QChar(code);
}

QString FromWindows1252(QByteArrayView bytes) {
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        text += Windows1252Char(static_cast<quint8>(byte));
    }
    return text;
}

std::optional<QByteArray> ToWindows1252(QStringView text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    // The first character without a byte gives nullopt; no partial bytes are returned.
    for (const QChar ch : text) {
        const int code = Windows1252Code(ch);
        if (code < 0) {
            return std::nullopt;
        }
        bytes += static_cast<char>(code);
    }
    return bytes;
}

bool IsWindows1252Text(QStringView text) {
    for (const QChar ch : text) {
        if (Windows1252Code(ch) < 0) {
            return false;
        }
    }
    return true;
}

QString CharactersOutsideWindows1252(QStringView text) {
    QString outside;
    // toUcs4 joins surrogate pairs, so a character beyond U+FFFF is checked and listed once as a
    // whole; such characters never have a byte.
    const QList<uint> codePoints = text.toUcs4();
    for (const uint cp : codePoints) {
        const bool representable =
            cp <= 0xFFFF && Windows1252Code(QChar(static_cast<char16_t>(cp))) >= 0;
        if (representable) {
            continue;
        }
        const QString character = QString::fromUcs4(reinterpret_cast<const char32_t*>(&cp), 1);
        // Each outside character appears once, in the order first met.
        if (!outside.contains(character)) {
            outside += character;
        }
    }
    return outside;
}

} // namespace marelkon
