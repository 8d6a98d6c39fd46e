/*
 * Returns Funkstille's German user texts, each built fresh as a QString: three status texts, two
 * toggle captions, the restart question and the refused-write report. In each literal "\\n" is a
 * backslash followed by n, not a line break. The template therefore keeps a marker that the
 * formatting step turns into a carriage return. The tests' expected texts show the result with
 * "\r\r" between paragraphs, so changing a text here means changing its counterpart in the test
 * fixtures too.
 */
#include "MessengerTexts.h"

namespace funkstille::texts {

QString Enabled() {
    return QStringLiteral(
        "Warnung:\\n\\nAuf diesem Computer ist der für die Net-Popups zuständige Windows-Dienst "
        "installiert.\\n\\nZurzeit ist der Dienst auch aktiviert, so dass es mitunter zu lästigen "
        "Werbeeinblendungen kommen kann.");
}

QString Disabled() {
    return QStringLiteral(
        "Hinweis:\\n\\nAuf diesem Computer ist der für die Net-Popups zuständige Windows-Dienst "
        "installiert.\\n\\nDer Dienst ist momentan jedoch deaktiviert, so dass keine "
        "Werbeeinblendungen erscheinen können.");
}

QString NotInstalled() {
    return QStringLiteral(
        "Gute Nachrichten:\\n\\nAuf Ihrem Computer ist der für die Net-Popups zuständige "
        "Windows-Dienst gar nicht installiert.\\n\\nFolglich sollten auf Ihrem PC auch keine "
        "Werbeeinblendungen dieses Typs erscheinen.");
}

// The "&" before a letter makes that letter the button's keyboard mnemonic. The caption has no
// "\\n" markers, so it is shown exactly as written here.
QString DisableCaption() {
    return QStringLiteral("Net-Popups &deaktivieren");
}

QString EnableCaption() {
    return QStringLiteral("Net-Popups &aktivieren");
}

QString RestartQuestion() {
    return QStringLiteral(
        "Bitte beachten Sie:\\n\\nDie geänderten Systemeinstellungen greifen erst ab dem nächsten "
        "Neustart von Windows, weshalb jetzt ein Neustart angebracht wäre.\\n\\nMöchten Sie "
        "Windows jetzt neu starten?");
}

QString WriteRefused() {
    return QStringLiteral(
        "Die Einstellung konnte nicht geändert werden:\\n\\nDas System hat den Schreibzugriff auf "
        "die Dienst-Einstellungen (HKEY_LOCAL_MACHINE) verweigert. Dafür sind "
        "Administratorrechte nötig.\\n\\nEs wurde nichts verändert. Bitte starten Sie Funkstille "
        "mit Administratorrechten und versuchen Sie es erneut.");
}

} // namespace funkstille::texts
