#include "marelkon/AboutContent.h"

#include "marelkon/HelpAndLinks.h"
#include "marelkon/VersionText.h"

namespace marelkon {

namespace {

// Separates the four paragraphs that AboutText joins.
const QString kParagraphBreak = QStringLiteral("\r\r");

// Geometry for every variant except SpecialTarnpost. The buttons share one row below the separator
// line.
AboutLayout FreewareLayout() {
    AboutLayout layout;
    layout.clientWidth = 9390;
    layout.clientHeight = 6360;
    layout.banner = {90, 120, 915, 6135};
    layout.text = {1140, 120, 8115, 5415};
    layout.lineLeft = 1140;
    layout.lineRight = 9300;
    layout.lineY = 5580;
    layout.updateButton = {1140, 5700, 2655, 555};
    layout.mailButton = {6480, 5700, 1575, 555};
    layout.closeButton = {8190, 5700, 1125, 555};
    layout.updateCaption =
        QStringLiteral("Auf Marelkon nach neuer &Version dieser Software suchen");
    layout.mailCaption = QStringLiteral("&E-Mail an Marelkon schreiben");
    layout.closeCaption = QStringLiteral("&Fenster schliessen");
    return layout;
}

// Geometry for the SpecialTarnpost variant. Its client area is shorter, so the line and the button
// row sit higher than in the default layout.
AboutLayout TarnpostLayout() {
    AboutLayout layout;
    layout.clientWidth = 9390;
    layout.clientHeight = 3990;
    layout.banner = {90, 120, 915, 3795};
    layout.text = {1140, 120, 8115, 3015};
    layout.lineLeft = 1080;
    layout.lineRight = 9240;
    layout.lineY = 3240;
    layout.updateButton = {1080, 3360, 3615, 555};
    layout.mailButton = {4800, 3360, 2535, 555};
    layout.closeButton = {7410, 3360, 1845, 555};
    layout.updateCaption = QStringLiteral("Nach neuer &Version dieser Software suchen");
    layout.mailCaption = QStringLiteral("&E-Mail an Marelkon schreiben");
    layout.closeCaption = QStringLiteral("&Fenster schliessen");
    return layout;
}

// Only SpecialTarnpost gets its own terms. Every other variant falls through to the general text.
QString TermsText(AboutVariant variant) {
    if (variant == AboutVariant::SpecialTarnpost) {
        return QStringLiteral(
            "Nutzungsbedingungen: Das Programm TarnP@st ist Freeware und darf kostenlos genutzt "
            "und unverändert weitergegeben werden. Für die Tarnpost-Adressen selbst gelten die "
            "Bedingungen Ihres Adresskontos beim Tarnpost-Dienst. Die Nutzung erfolgt auf eigene "
            "Gefahr; für Schäden oder verlorene Nachrichten wird keine Haftung übernommen.");
    }
    return QStringLiteral(
        "Nutzungsbedingungen: Dieses Programm ist Freeware. Sie dürfen es privat und beruflich "
        "kostenlos nutzen und in unveränderter Form weitergeben, jedoch nicht verkaufen. Die "
        "Nutzung erfolgt auf eigene Gefahr; für Schäden, die durch den Gebrauch des Programms "
        "entstehen, wird keine Haftung übernommen.");
}

} // namespace

// Each static is built on its first call, and C++ makes that initialisation thread-safe. The
// returned reference stays valid until the program ends. Any variant other than SpecialTarnpost
// gets the default layout.
const AboutLayout& AboutLayoutFor(AboutVariant variant) {
    static const AboutLayout freeware = FreewareLayout();
    static const AboutLayout tarnpost = TarnpostLayout();
    return variant == AboutVariant::SpecialTarnpost ? tarnpost : freeware;
}

QString AboutCaption(const ProgramIdentity& program) {
    return QStringLiteral("Info über ") + program.displayName;
}

QString AboutText(AboutVariant variant, const ProgramIdentity& program, int currentYear) {
    // The blank before the description is added only when a description exists, so an empty
    // description leaves the heading ending in " –".
    const QString heading =
        program.displayName + VersionText(VersionFlag::kShortForm, program.version) +
        QStringLiteral(" –") + (program.description.isEmpty() ? QString() : QStringLiteral(" ")) +
        program.description;
    const QString notice = QStringLiteral("Copyright © 1998-") + QString::number(currentYear) +
                           QStringLiteral(" Marelkon Software. Alle Rechte vorbehalten.");
    const QString closing = QStringLiteral("Verbesserungsvorschläge sind mir immer gern "
                                           "willkommen. Weitere interessante Tools und Infos "
                                           "finden Sie auf meiner Web-Site unter ") +
                            MakerWebHost().toUpper();
    return heading + kParagraphBreak + notice + kParagraphBreak + TermsText(variant) +
           kParagraphBreak + closing;
}

// Either dimension at or below 640×480 is enough. For example, 800×480 gives true because the
// height is 480.
bool AboutOpensAtTopLeft(int screenWidthPixels, int screenHeightPixels) {
    return screenHeightPixels <= 480 || screenWidthPixels <= 640;
}

} // namespace marelkon
