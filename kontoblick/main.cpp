// Kontoblick: lists, previews and deletes the messages of a POP3 mailbox
// without downloading them.
#include "KontoblickIdentity.h"
#include "MainWindow.h"
#include "marelkon/PasswordSetting.h"
#include "marelkon/ProgramIdentity.h"
#include "marelkon/SvgPicture.h"
#include "marelkon/UiServices.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The program's identity and the UI and secret-store services are installed before the window
    // is created.
    marelkon::SetProgramIdentity(kontoblick::KontoblickIdentity());
    marelkon::InstallUiServices();
    marelkon::InstallSecretStore();
    QApplication::setApplicationName(QStringLiteral("Kontoblick"));
    QApplication::setDesktopFileName(QStringLiteral("kontoblick"));
    QApplication::setWindowIcon(marelkon::SvgIcon(QStringLiteral(":/kontoblick/kontoblick.svg")));

    kontoblick::MainWindow window;
    // Only the arguments after the program name are passed. When Load has already ended the
    // program, main returns 0 without showing the window, running the event loop or finishing
    // password writes.
    window.Load(QApplication::arguments().mid(1));
    if (window.HasExited()) {
        return 0;
    }
    window.show();
    const int exitCode = QApplication::exec();
    // Runs only on the normal path, after the event loop has returned.
    marelkon::PasswordSetting::FinishWrites(); // a password typed last
    return exitCode;
}
