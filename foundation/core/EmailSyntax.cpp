#include "marelkon/EmailSyntax.h"

namespace marelkon {

bool IsValidEmailSyntax(const QString& text) {
    const qsizetype at = text.indexOf(u'@') + 1; // 1-based, 0 when absent
    if (at == text.size() || at <= 1) {
        return false;
    }
    for (const QChar ch : text) {
        if (ch.unicode() > 0x7F) {
            return false; // toLower would fold some non-ASCII letters into ASCII ones
        }
        const char16_t c = ch.toLower().unicode();
        const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' ||
                             c == u'.' || c == u'_' || c == u'@';
        if (!allowed) {
            return false;
        }
    }
    return true;
}

} // namespace marelkon
