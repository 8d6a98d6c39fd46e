// No Secret Service on the session bus: KeychainSecretStore answers
// "unavailable", and the password stays scrambled in the settings file.
#include "marelkon/KeychainSecretStore.h"
#include "marelkon/PasswordSetting.h"
#include "marelkon/Scrambler.h"
#include "marelkon/SettingsStore.h"
#include "marelkon/testing/PrivateSessionBus.h"
#include "marelkon/testing/TestSandbox.h"

#include <QTest>

using marelkon::PasswordSetting;

class KeyringAbsentTest : public QObject {
    Q_OBJECT
private slots:
    // An empty string from Start means the bus came up; otherwise that text becomes the failure
    // message. The store is installed as the SecretStore service for every test in this file.
    void initTestCase() {
        const QString problem = bus_.Start(false);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        marelkon::InstallService<marelkon::SecretStore>(&store_);
    }

    // The setting is saved the way ScrambleText(..., true) leaves it, and ScrambleText(..., false)
    // turns it back. Loading is asynchronous, so the test waits for IsLoaded, allowing up to 30
    // seconds.
    void passwordStaysScrambledInTheSettingsFile() {
        marelkon::testing::TestSandbox sandbox;
        const QString key = QStringLiteral("9455");
        const QString scrambled = marelkon::ScrambleText(QStringLiteral("alt"), true);
        marelkon::SaveAppSetting(key, scrambled);
        PasswordSetting password(key);
        password.Load();
        QTRY_VERIFY_WITH_TIMEOUT(password.IsLoaded(), 30000);
        QCOMPARE(password.Text(), QStringLiteral("alt"));
        QCOMPARE(password.Where(), PasswordSetting::Place::kSettingsFile);
        QVERIFY(password.StoreUnavailable());
        // With no store to move it into, the scrambled value is left unchanged in the settings
        // file.
        QCOMPARE(marelkon::GetAppSetting(key, QString()), scrambled);
        // Save still succeeds; the new text goes into the settings file, scrambled.
        QVERIFY(password.Save(QStringLiteral("neu")));
        QCOMPARE(marelkon::ScrambleText(marelkon::GetAppSetting(key, QString()), false),
                 QStringLiteral("neu"));
    }

private:
    // Declared before the store, so the bus is built first and destroyed after it.
    marelkon::testing::PrivateSessionBus bus_;
    marelkon::KeychainSecretStore store_;
};

QTEST_GUILESS_MAIN(KeyringAbsentTest)
#include "tst_keyring_absent.moc"
