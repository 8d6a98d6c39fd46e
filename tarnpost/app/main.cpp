// Tarnpost: disposable forwarding addresses from the notification area.
#include "ProgramVersion.h"
#include "marelkon/PasswordSetting.h"
#include "marelkon/ProgramIdentity.h"
#include "marelkon/Services.h"
#include "marelkon/SvgPicture.h"
#include "marelkon/UiServices.h"
#include "tarnpost/app/InstanceGuard.h"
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
    // One Tarnpost per user: a later start hands its command line over and
    // ends. A restart after the proxy switch waits for the old copy instead.
    const QString commandLine = tarnpost::CommandLineText(QApplication::arguments().mid(1));
    const bool restarting = tarnpost::IsPhoenixRestart(commandLine);
    tarnpost::InstanceGuard guard;
    guard.SetActivationToken(qEnvironmentVariable("XDG_ACTIVATION_TOKEN"));
    if (guard.Claim(commandLine, !restarting, restarting ? 15000 : 5000) ==
        tarnpost::InstanceGuard::Role::kHandedOver) {
        return 0;
    }

    marelkon::InstallUiServices();
    marelkon::InstallSecretStore();
    static tarnpost::DetachedProgramStarter starter;
    marelkon::InstallService<tarnpost::ProgramStarter>(&starter);

    tarnpost::CurlHttpTransfer http;
    tarnpost::SystemTrayIcon tray;
    tarnpost::MainWindow window(http, tray, tarnpost::ServiceSettings::FromEnvironment(),
                                commandLine);
    QObject::connect(&window, &tarnpost::MainWindow::programEnded, &app, &QApplication::quit);
    QObject::connect(&guard, &tarnpost::InstanceGuard::commandLineReceived, &window,
                     &tarnpost::MainWindow::CommandLineHandedOver);
    window.Form_Load();
    const int exitCode = QApplication::exec();
    marelkon::PasswordSetting::FinishWrites(); // a password typed last
    return exitCode;
}
