// Funkstille: switches the Messenger service's start type off and on.
#include "MessengerWindow.h"
#include "ProgramInfo.h"
#include "marelkon/LogindRestart.h"
#include "marelkon/ProgramIdentity.h"
#include "marelkon/Services.h"
#include "marelkon/SvgPicture.h"
#include "marelkon/SystemRestart.h"
#include "marelkon/UiServices.h"

#include <QApplication>

// The identity and the services are set up before the window is built, because the window's
// constructor already refreshes the switch.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("funkstille"));
    QGuiApplication::setDesktopFileName(QStringLiteral("funkstille"));
    QApplication::setWindowIcon(marelkon::SvgIcon(QStringLiteral(":/funkstille/funkstille.svg")));

    marelkon::SetProgramIdentity(funkstille::FunkstilleIdentity());
    marelkon::InstallUiServices();
    // Static, so the pointer handed to InstallService stays valid after exec returns and until the
    // program ends.
    static marelkon::LogindRestart restart;
    marelkon::InstallService<marelkon::SystemRestart>(&restart);

    funkstille::MessengerWindow window;
    window.show();
    return QApplication::exec();
}
