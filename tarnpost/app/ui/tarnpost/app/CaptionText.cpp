/*
 * Strips mnemonic ampersands, keeping each doubled one as a single literal ampersand.
 */
#include "tarnpost/app/CaptionText.h"

namespace tarnpost {

QString WithoutMnemonic(QString caption) {
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    caption.remove(u'&');
    return caption.replace(u'\x01', u'&');
}

} // namespace tarnpost
