// The secret store for real: KeychainSecretStore and PasswordSetting against
// gnome-keyring-daemon on a private session bus, unlocked with a test
// password, and locked again.
#include "marelkon/KeychainSecretStore.h"
#include "marelkon/PasswordSetting.h"
#include "marelkon/Scrambler.h"
#include "marelkon/SettingsStore.h"
#include "marelkon/testing/PrivateSessionBus.h"
#include "marelkon/testing/TestSandbox.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFile>
#include <QTest>

#include <optional>

using marelkon::PasswordSetting;

namespace {

// A default that no stored value would equal, so getting it back proves the key is gone, not
// merely empty.
const QString kAbsent = QStringLiteral("<absent>");

// Makes one callback-based store call blocking: the callback copies the reply into a local, and
// the event loop runs for up to 20 seconds until it arrives. A reply that never comes gives an
// empty optional, which the callers' QVERIFY catches.
std::optional<marelkon::SecretReply>
Await(const std::function<void(marelkon::SecretStore::Done)>& call) {
    std::optional<marelkon::SecretReply> answer;
    call([&answer](const marelkon::SecretReply& reply) { answer = reply; });
    (void)QTest::qWaitFor([&answer] { return answer.has_value(); }, 20000);
    return answer;
}

} // namespace

class KeyringStoreTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Unlike the absent-keyring test, the bus is started with true.
        const QString problem = bus_.Start(true);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        marelkon::InstallService<marelkon::SecretStore>(&store_);
    }

    void roundTrip_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QStringLiteral("geheim");
        QTest::newRow("umlauts and blanks") << QStringLiteral(" Paß wört ");
        // An empty secret must read back as empty with kOk, not as kNotFound.
        QTest::newRow("empty") << QString();
    }
    void roundTrip() {
        QFETCH(QString, text);
        QObject context;
        const auto written = Await([&](auto done) {
            store_.Write(QStringLiteral("Kontoblick"), QStringLiteral("PASS"), text, &context,
                         done);
        });
        QVERIFY(written);
        QCOMPARE(written->status, marelkon::SecretStatus::kOk);
        const auto read = Await([&](auto done) {
            store_.Read(QStringLiteral("Kontoblick"), QStringLiteral("PASS"), &context, done);
        });
        QVERIFY(read);
        QCOMPARE(read->status, marelkon::SecretStatus::kOk);
        QCOMPARE(read->text, text);
        // Another program's entry of the same name is another entry.
        const auto other = Await([&](auto done) {
            // The first argument separates programs, so the same name under another program is not
            // found.
            store_.Read(QStringLiteral("TarnP@st"), QStringLiteral("PASS"), &context, done);
        });
        QVERIFY(other);
        QCOMPARE(other->status, marelkon::SecretStatus::kNotFound);
    }

    // The first argument to ScrambleText is the text to scramble; the second says which way it
    // works. The scrambled value is meant to be moved into the store and removed from the settings
    // file after loading, which is why the removal is polled with QTRY_COMPARE.
    void scrambledPasswordMovesOutOfTheSettingsFile() {
        marelkon::testing::TestSandbox sandbox;
        const QString key = QStringLiteral("LoginPW");
        marelkon::SaveAppSetting(key, marelkon::ScrambleText(QStringLiteral("proxy pw "), true));
        marelkon::SaveAppSetting(QStringLiteral("LoginName"), QStringLiteral("ich"));
        {
            PasswordSetting password(key);
            password.Load();
            QTRY_VERIFY_WITH_TIMEOUT(password.IsLoaded(), 20000);
            QCOMPARE(password.Text(), QStringLiteral("proxy pw "));
            QTRY_COMPARE_WITH_TIMEOUT(marelkon::GetAppSetting(key, kAbsent), kAbsent, 20000);
            QCOMPARE(password.Where(), PasswordSetting::Place::kSecretStore);
        }
        // The inner scope has ended, so the first PasswordSetting is destroyed. On disk, the
        // settings file for the default identity's name must have lost the password key but kept
        // the login name.
        QFile file(sandbox.Settings().FilePath(QStringLiteral("TarnP@st")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray settings = file.readAll();
        QVERIFY(!settings.contains("LoginPW"));
        QVERIFY(settings.contains("LoginName"));

        // The next run finds it in the store; a change goes there too.
        PasswordSetting nextRun(key);
        nextRun.Load();
        QTRY_VERIFY_WITH_TIMEOUT(nextRun.IsLoaded(), 20000);
        QCOMPARE(nextRun.Text(), QStringLiteral("proxy pw "));
        QVERIFY(nextRun.Save(QStringLiteral("neu")));
        QObject context;
        // Save returns before the store holds the new text, so the store is read again and again
        // until it answers "neu". Afterwards the settings key must still be absent, so saving does
        // not write back to the file.
        QVERIFY(QTest::qWaitFor(
            [&] {
                const auto read = Await([&](auto done) {
                    store_.Read(QStringLiteral("TarnP@st"), key, &context, done);
                });
                return read && read->text == QStringLiteral("neu");
            },
            20000));
        QCOMPARE(marelkon::GetAppSetting(key, kAbsent), kAbsent);
    }

    // A locked keyring whose unlock prompt goes unanswered (here: there is
    // no display to show it on) must not read as "no password": libsecret
    // reports the entry as missing. Runs last: it leaves the keyring locked.
    void lockedEntryIsUnavailableNotAbsent() {
        QObject context;
        // The entry is written first, while the keyring is still unlocked, so the later read
        // targets an entry that really exists.
        const auto written = Await([&](auto done) {
            store_.Write(QStringLiteral("TarnP@st"), QStringLiteral("9455"),
                         QStringLiteral("geheim"), &context, done);
        });
        QVERIFY(written);
        QCOMPARE(written->status, marelkon::SecretStatus::kOk);
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Locks the login collection through the Secret Service D-Bus interface on the session
        // bus.
        QDBusMessage lock = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
            QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
        // Lock takes a list of collection object paths, which QList<QDBusObjectPath> marshals as
        // an object-path array.
        lock << QVariant::fromValue(QList<QDBusObjectPath>{
            QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/collection/login"))});
        const QDBusMessage locked = bus.call(lock);
        QVERIFY2(locked.type() == QDBusMessage::ReplyMessage, qPrintable(locked.errorMessage()));

        // Reading an entry from the locked collection must give kUnavailable with empty text.
        const auto read = Await([&](auto done) {
            store_.Read(QStringLiteral("TarnP@st"), QStringLiteral("9455"), &context, done);
        });
        QVERIFY(read);
        QCOMPARE(read->status, marelkon::SecretStatus::kUnavailable);
        QVERIFY(read->text.isEmpty());
        // An entry that is in no keyring at all stays absent.
        const auto missing = Await([&](auto done) {
            store_.Read(QStringLiteral("TarnP@st"), QStringLiteral("fehlt"), &context, done);
        });
        QVERIFY(missing);
        QCOMPARE(missing->status, marelkon::SecretStatus::kNotFound);
    }

private:
    // Declared before the store, so the bus is built first and destroyed after it.
    marelkon::testing::PrivateSessionBus bus_;
    marelkon::KeychainSecretStore store_;
};

QTEST_GUILESS_MAIN(KeyringStoreTest)
#include "tst_keyring_store.moc"
