/*
 * Adapts the welcome page to whether the desktop shows a tray symbol. The text above the picture,
 * the picture itself and its descriptive name each come in a tray variant and a keyboard variant
 * that names Strg+M (and, in the text, the "tarnpost --menu" command).
 */
#include "tarnpost/app/WelcomeTexts.h"

namespace tarnpost {

namespace {

// The first step's two lines in the picture, as the drawing has them.
constexpr char kTrayStepFirst[] = ">Links auf das Tarnpost-Symbol</text>";
constexpr char kTrayStepSecond[] = ">im Infobereich klicken</text>";
// Replacement lines for a desktop without a tray. Each keeps the leading ">" and the closing
// "</text>" of the line it replaces, so only the words inside the text element change.
constexpr char kKeyStepFirst[] = ">Strg+M drücken oder unten</text>";
constexpr char kKeyStepSecond[] = ">„Adressen-Menü öffnen“ wählen</text>";

} // namespace

QString WayToAddressesText(bool trayAvailable) {
    return trayAvailable ? QStringLiteral("Ihre Adressen erreichen Sie mit einem Klick links auf "
                                          "das Tarnpost-Symbol im Infobereich oder hier:")
                         : QStringLiteral("Diese Arbeitsumgebung zeigt kein Tarnpost-Symbol im "
                                          "Infobereich. Ihre Adressen erreichen Sie mit Strg+M, "
                                          "mit dem Befehl „tarnpost --menu“ oder hier:");
}

QByteArray WelcomePictureSvg(const QByteArray& svg, bool trayAvailable) {
    if (trayAvailable) {
        return svg;
    }
    // Every occurrence of each step line is replaced in a copy. If the drawing lacks a line, that
    // step simply stays as drawn.
    QByteArray changed = svg;
    changed.replace(kTrayStepFirst, QByteArray(kKeyStepFirst));
    changed.replace(kTrayStepSecond, QByteArray(kKeyStepSecond));
    return changed;
}

QString WelcomePictureName(bool trayAvailable) {
    return trayAvailable ? QStringLiteral("Willkommen bei Tarnpost. 1: links auf das "
                                          "Tarnpost-Symbol im Infobereich klicken. 2: Adresse "
                                          "wählen, sie liegt sofort in der Zwischenablage. 3: ins "
                                          "Web-Formular einfügen.")
                         : QStringLiteral("Willkommen bei Tarnpost. 1: Strg+M drücken oder unten "
                                          "„Adressen-Menü öffnen“ wählen. 2: Adresse wählen, sie "
                                          "liegt sofort in der Zwischenablage. 3: ins Web-Formular "
                                          "einfügen.");
}

} // namespace tarnpost
