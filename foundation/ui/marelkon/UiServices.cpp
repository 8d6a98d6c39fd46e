#include "marelkon/UiServices.h"

#include "marelkon/DesktopShell.h"
#include "marelkon/KeychainSecretStore.h"
#include "marelkon/NetworkInformationState.h"
#include "marelkon/QtClipboard.h"
#include "marelkon/QtDialogs.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace marelkon {

void InstallGermanQtTexts() {
    // The programs speak German whatever the system's language: Qt's own
    // texts (dialog buttons, context menus) follow, and so do dates and
    // numbers, unless the system already uses a German variant (de_AT, de_CH).
    if (QLocale::system().language() != QLocale::German) {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    static QTranslator translator;
    if (translator.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&translator);
    }
}

void InstallUiServices() {
    InstallGermanQtTexts();
    static QtDialogs dialogs;
    static DesktopShell shell;
    static QtClipboard clipboard;
    static NetworkInformationState netState;
    InstallService<Dialogs>(&dialogs);
    InstallService<Shell>(&shell);
    InstallService<Clipboard>(&clipboard);
    InstallService<NetState>(&netState);
}

void InstallSecretStore() {
    static KeychainSecretStore secrets;
    InstallService<SecretStore>(&secrets);
}

} // namespace marelkon
