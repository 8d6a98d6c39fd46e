// Tarnpost: disposable forwarding addresses from the notification area.
#include "ProgramVersion.h"
#include "marelkon/PasswordSetting.h"
#include "marelkon/ProgramIdentity.h"
#include "marelkon/Services.h"
#include "marelkon/SvgPicture.h"
#include "marelkon/UiServices.h"
#include "tarnpost/app/MainWindow.h"
#include "tarnpost/app/ProgramStarter.h"
#include "tarnpost/app/StartOptions.h"
#include "tarnpost/app/TrayIcon.h"
#include "tarnpost/protocol/CurlHttpTransfer.h"
#include "tarnpost/protocol/ServiceSettings.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tarnpost"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tarnpost"));
    QApplication::setWindowIcon(marelkon::SvgIcon(QStringLiteral(":/tarnpost/tarnpost.svg")));
    // It lives in the notification area: a hidden window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    marelkon::SetProgramIdentity(
        {QStringLiteral("TarnP@st"),
         QStringLiteral("TarnP@st"),
         QStringLiteral("Die smarte Em@il-Adresse mit aktivem Spam-Schutz"),
         {tarnpost::kVersionMajor, tarnpost::kVersionMinor, tarnpost::kVersionRevision}});
    marelkon::InstallUiServices();
    marelkon::InstallSecretStore();
    static tarnpost::DetachedProgramStarter starter;
    marelkon::InstallService<tarnpost::ProgramStarter>(&starter);

    tarnpost::CurlHttpTransfer http;
    tarnpost::SystemTrayIcon tray;
    tarnpost::MainWindow window(http, tray, tarnpost::ServiceSettings::FromEnvironment(),
                                tarnpost::CommandLineText(QApplication::arguments().mid(1)));
    QObject::connect(&window, &tarnpost::MainWindow::programEnded, &app, &QApplication::quit);
    window.Form_Load();
    const int exitCode = QApplication::exec();
    marelkon::PasswordSetting::FinishWrites(); // a password typed last
    return exitCode;
}
