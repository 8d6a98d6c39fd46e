// A D-Bus session bus of the test's own (dbus-daemon on a socket in a
// temporary folder, no service activation), optionally with a real Secret
// Service on it: gnome-keyring-daemon with its keyrings in the same folder,
// its login keyring created and unlocked with a test password.
//
// Start() points this process at the bus (DBUS_SESSION_BUS_ADDRESS) and
// clears the desktop variables that would steer QtKeychain to KWallet. It
// must run before anything in the process connects to a session bus: D-Bus
// libraries keep their first session connection for the process's life. The
// real user's bus and keyring are never touched. Both daemons end with the
// object, or with the test process when it dies.
#pragma once

#include "marelkon/testing/HelperProcess.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace marelkon::testing {

class PrivateSessionBus {
public:
    PrivateSessionBus() = default;
    ~PrivateSessionBus() {
        StopProcess(keyring_);
        StopProcess(bus_);
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // Empty when it worked, else what failed.
    QString Start(bool withKeyring) {
        if (!dir_.isValid()) {
            return QStringLiteral("no temporary folder");
        }
        for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_SESSION_VERSION",
                                 "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"}) {
            qunsetenv(name);
        }
        if (QString problem = StartBus(); !problem.isEmpty()) {
            return problem;
        }
        qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
        return withKeyring ? StartKeyring() : QString();
    }

    [[nodiscard]] QString Address() const { return address_; }

private:
    QString StartBus() {
        const QString config = dir_.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) {
            return QStringLiteral("cannot write the bus configuration");
        }
        // No <servicedir>: nothing is started on demand, so a bus without the
        // keyring really has no Secret Service.
        file.write(QStringLiteral(
                       "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                       "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/"
                       "busconfig.dtd\">\n<busconfig><type>session</type>"
                       "<listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                       "<policy context=\"default\"><allow send_destination=\"*\"/>"
                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                       .arg(dir_.path())
                       .toUtf8());
        file.close();
        bus_.setProgram(QStringLiteral("dbus-daemon"));
        bus_.setArguments({QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                           QStringLiteral("--print-address")});
        bus_.setStandardErrorFile(QProcess::nullDevice());
        EndWithThisProcess(bus_);
        bus_.start();
        if (!bus_.waitForStarted(5000)) {
            return QStringLiteral("dbus-daemon did not start: ") + bus_.errorString();
        }
        address_ = ReadFirstLine(bus_, 10000);
        return address_.isEmpty() ? QStringLiteral("dbus-daemon gave no address") : QString();
    }

    QString StartKeyring() {
        const QString home = dir_.filePath(QStringLiteral("home"));
        const QString runtime = dir_.filePath(QStringLiteral("run"));
        QDir().mkpath(home);
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        keyring_.setProcessEnvironment(environment);
        keyring_.setProgram(QStringLiteral("gnome-keyring-daemon"));
        keyring_.setArguments({QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                               QStringLiteral("--components=secrets")});
        keyring_.setStandardOutputFile(QProcess::nullDevice());
        keyring_.setStandardErrorFile(dir_.filePath(QStringLiteral("keyring.log")));
        EndWithThisProcess(keyring_);
        keyring_.start();
        if (!keyring_.waitForStarted(5000)) {
            return QStringLiteral("gnome-keyring-daemon did not start: ") + keyring_.errorString();
        }
        // The password on its standard input, then its end.
        keyring_.write("test-passwort");
        keyring_.waitForBytesWritten(5000);
        keyring_.closeWriteChannel();
        // Asked on a connection of our own, so the process's session
        // connection is made later by the code under test.
        QDBusConnection probe =
            QDBusConnection::connectToBus(address_, QStringLiteral("marelkon-keyring-probe"));
        const QDeadlineTimer deadline(15000);
        bool registered = false;
        while (!registered && !deadline.hasExpired() && keyring_.state() == QProcess::Running) {
            registered = probe.isConnected() && probe.interface()->isServiceRegistered(
                                                    QStringLiteral("org.freedesktop.secrets"));
            if (!registered) {
                QThread::msleep(100);
            }
        }
        const bool connected = probe.isConnected();
        QDBusConnection::disconnectFromBus(QStringLiteral("marelkon-keyring-probe"));
        if (registered) {
            return {};
        }
        QFile log(dir_.filePath(QStringLiteral("keyring.log")));
        (void)log.open(QIODevice::ReadOnly);
        return QStringLiteral("gnome-keyring-daemon did not offer the Secret Service (%1): %2")
            .arg(connected ? QStringLiteral("bus reached") : QStringLiteral("bus not reached"),
                 QString::fromUtf8(log.readAll()));
    }

    QTemporaryDir dir_;
    QProcess bus_;
    QProcess keyring_;
    QString address_;
};

} // namespace marelkon::testing
