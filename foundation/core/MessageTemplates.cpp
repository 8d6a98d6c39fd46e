/*
 * Turns message templates into text by filling placeholders %1 to %10 and then expanding backslash
 * escapes. `FormatMessage` applies the two steps in that order, so escapes inside arguments are
 * expanded as well.
 */
#include "marelkon/MessageTemplates.h"

#include <array>

namespace marelkon {

QString FormatMessage(const QString& messageTemplate, const QString& a1, const QString& a2,
                      const QString& a3, const QString& a4, const QString& a5, const QString& a6,
                      const QString& a7, const QString& a8, const QString& a9, const QString& a10) {
    return ExpandEscapes(
        FillPlaceholders(messageTemplate, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10));
}

QString FillPlaceholders(const QString& messageTemplate, const QString& a1, const QString& a2,
                         const QString& a3, const QString& a4, const QString& a5, const QString& a6,
                         const QString& a7, const QString& a8, const QString& a9,
                         const QString& a10) {
    // Pointers avoid copying the ten arguments; index i−1 holds the value for placeholder %i.
    const std::array<const QString*, 10> arguments{&a1, &a2, &a3, &a4, &a5,
                                                   &a6, &a7, &a8, &a9, &a10};
    QString text = messageTemplate;
    for (int i = 1; i <= 10; ++i) {
        // QString::replace scans left to right and does not rescan inserted text.
        text.replace(QLatin1Char('%') + QString::number(i), *arguments[static_cast<size_t>(i - 1)]);
    }
    return text;
}

// The letter after a backslash is matched case-insensitively. \t gives a tab, \n a carriage return
// (13), \l a line feed (10) and \h a double quote. Any other character is kept, so two backslashes
// give one. A lone backslash at the very end is dropped.
QString ExpandEscapes(const QString& text) {
    QString result;
    result.reserve(text.size());
    bool afterBackslash = false;
    for (const QChar ch : text) {
        if (afterBackslash) {
            switch (ch.toLower().unicode()) {
            case u't':
                result += QChar(9);
                break;
            case u'n':
                result += QChar(13);
                break;
            case u'l':
                result += QChar(10);
                break;
            case u'h':
                result += QChar(34);
                break;
            default:
                result += ch;
                break;
            }
            afterBackslash = false;
        } else if (ch == u'\\') {
            afterBackslash = true;
        } else {
            result += ch;
        }
    }
    return result;
}

} // namespace marelkon
