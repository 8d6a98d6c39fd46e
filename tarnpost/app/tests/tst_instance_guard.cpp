// One Tarnpost per user: a later start hands its command line over, a restart
// waits for the old copy, leftovers of a crash do not block, and the running
// one cannot be flooded or stalled through its socket.
#include "tarnpost/app/InstanceGuard.h"
#include "tarnpost/app/StartOptions.h"

#include <QFile>
#include <QLocalSocket>
#include <QMutex>
#include <QSemaphore>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>

using namespace tarnpost;

namespace {

// The running Tarnpost, on a thread of its own: a later start blocks while
// it hands over, as a second process would.
class RunningInstance final : public QThread {
public:
    explicit RunningInstance(QString folder)
        : folder_(std::move(folder)) {}
    ~RunningInstance() override {
        quit();
        wait();
    }

    InstanceGuard::Role role = InstanceGuard::Role::kAlone;

    bool StartAndClaim() {
        start();
        return ready_.tryAcquire(1, 5000);
    }
    QStringList Received() {
        const QMutexLocker locker(&mutex_);
        return received_;
    }
    QStringList Tokens() {
        const QMutexLocker locker(&mutex_);
        return tokens_;
    }

protected:
    void run() override {
        InstanceGuard guard(folder_);
        role = guard.Claim(QString(), true);
        QObject::connect(&guard, &InstanceGuard::commandLineReceived, &guard,
                         [this](const QString& commandLine, const QString& token) {
                             const QMutexLocker locker(&mutex_);
                             received_.append(commandLine);
                             tokens_.append(token);
                         });
        ready_.release();
        exec();
    }

private:
    QString folder_;
    QSemaphore ready_;
    QMutex mutex_;
    QStringList received_;
    QStringList tokens_;
};

} // namespace

class InstanceGuardTest : public QObject {
    Q_OBJECT
private slots:
    void laterStartHandsItsCommandLineOver() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        {
            RunningInstance running(folder.path());
            QVERIFY(running.StartAndClaim());
            QCOMPARE(running.role, InstanceGuard::Role::kFirst);

            // With the compositor's activation token, so the running one may
            // take the focus; a token that could break the line is left out.
            InstanceGuard later(folder.path());
            later.SetActivationToken(QStringLiteral("kwin-4711_abc"));
            QCOMPARE(later.Claim(QStringLiteral("--menu\tzwei"), true),
                     InstanceGuard::Role::kHandedOver);
            InstanceGuard withBadToken(folder.path());
            withBadToken.SetActivationToken(QStringLiteral("a\tb"));
            QCOMPARE(withBadToken.Claim(QStringLiteral("--menu"), true),
                     InstanceGuard::Role::kHandedOver);
            QTRY_COMPARE(running.Received(),
                         (QStringList{QStringLiteral("--menu\tzwei"), QStringLiteral("--menu")}));
            QCOMPARE(running.Tokens(), (QStringList{QStringLiteral("kwin-4711_abc"), QString()}));

            // A restart of the program itself does not hand over: it waits
            // for the old copy, here in vain.
            InstanceGuard restart(folder.path());
            QCOMPARE(restart.Claim(QStringLiteral("/phoenix"), false, 300),
                     InstanceGuard::Role::kAlone);
        }
        // The old copy has ended: the next start runs.
        InstanceGuard next(folder.path());
        QCOMPARE(next.Claim(QString(), true), InstanceGuard::Role::kFirst);
    }

    void leftoversOfACrashDoNotBlock() {
        QTemporaryDir folder;
        QFile socketFile(folder.filePath(QStringLiteral("tarnpost.socket")));
        QVERIFY(socketFile.open(QIODevice::WriteOnly));
        socketFile.close();
        QFile lock(folder.filePath(QStringLiteral("tarnpost.lock")));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        // A process of this machine that is gone.
        lock.write("999999\ntarnpost\n" + QSysInfo::machineHostName().toUtf8() + '\n');
        lock.close();
        InstanceGuard guard(folder.path());
        QCOMPARE(guard.Claim(QString(), true, 1000), InstanceGuard::Role::kFirst);
    }

    void floodsAndSilentPeersAreCutOff() {
        QTemporaryDir folder;
        RunningInstance running(folder.path());
        QVERIFY(running.StartAndClaim());
        const QString path = folder.filePath(QStringLiteral("tarnpost.socket"));

        QLocalSocket bulk;
        bulk.connectToServer(path);
        QVERIFY(bulk.waitForConnected(1000));
        bulk.write(QByteArray(3 * InstanceGuard::kMaxLineBytes, 'x'));
        QVERIFY(bulk.waitForBytesWritten(1000) || bulk.state() != QLocalSocket::ConnectedState);
        QTRY_COMPARE(bulk.state(), QLocalSocket::UnconnectedState);

        QList<QLocalSocket*> silent;
        for (int i = 0; i < 2 * InstanceGuard::kMaxPendingConnections; ++i) {
            auto* socket = new QLocalSocket(this);
            socket->connectToServer(path);
            silent.append(socket);
        }
        // Each silent peer is dropped within the read time.
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(silent.begin(), silent.end(),
                                             [](const QLocalSocket* socket) {
                                                 return socket->state() ==
                                                        QLocalSocket::UnconnectedState;
                                             }),
                                 InstanceGuard::kReadMilliseconds + 3000);
        qDeleteAll(silent);
        QVERIFY(running.Received().isEmpty());

        InstanceGuard later(folder.path());
        QCOMPARE(later.Claim(QStringLiteral("eins\nzwei"), true), InstanceGuard::Role::kHandedOver);
        QTRY_COMPARE(running.Received(), QStringList{QStringLiteral("eins zwei")});
    }

    void commandLineWords_data() {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<bool>("menu");
        QTest::newRow("menu") << "--menu" << true;
        QTest::newRow("with others") << "/AUTOSTART --menu" << true;
        QTest::newRow("part of a word") << "--menus" << false;
        QTest::newRow("nothing") << "" << false;
    }
    void commandLineWords() {
        QFETCH(QString, commandLine);
        QFETCH(bool, menu);
        QCOMPARE(AsksForAddressMenu(commandLine), menu);
    }
};

QTEST_GUILESS_MAIN(InstanceGuardTest)
#include "tst_instance_guard.moc"
