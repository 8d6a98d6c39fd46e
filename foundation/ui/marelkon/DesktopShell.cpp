/*
 * Turns a target into a URL and opens it with `QDesktopServices`. An existing local path becomes
 * an absolute file URL, and text starting with a scheme is used as given. Anything else goes
 * through `QUrl::fromUserInput`, which turns a bare host into an http address.
 */
#include "marelkon/DesktopShell.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace marelkon {

QUrl DesktopShell::UrlFor(const QString& target) {
    const QString path = QDir::fromNativeSeparators(target);
    // Separators are converted first, so Windows-style paths are found too.
    if (QFileInfo::exists(path)) {
        return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    }
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    if (scheme.match(target).hasMatch()) {
        return QUrl(target, QUrl::TolerantMode);
    }
    return QUrl::fromUserInput(target);
}

void DesktopShell::Open(const QString& target, int /*showCommand*/) {
    // The browser decides how its window opens; failures stay silent.
    QDesktopServices::openUrl(UrlFor(target));
}

} // namespace marelkon
