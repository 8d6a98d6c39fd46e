/*
 * Escapes text in a single pass, copying each character unchanged unless it is a backslash or
 * listed in `escaped`.
 */
#include "BackslashEscape.h"

namespace marelkon {

// The reserve is only a lower bound, since each escaped character adds one. For example, "a", tab,
// "b" escaped for tab becomes "a", backslash, "t", "b".
QString BackslashEscaped(const QString& text, QStringView escaped) {
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        if (ch != u'\\' && !escaped.contains(ch)) {
            out += ch;
            continue;
        }
        out += u'\\';
        switch (ch.unicode()) {
        case u'\n':
            out += u'n';
            break;
        case u'\r':
            out += u'r';
            break;
        case u'\t':
            out += u't';
            break;
        case u'\0':
            out += u'0';
            break;
        default:
            out += ch;
        }
    }
    return out;
}

} // namespace marelkon
