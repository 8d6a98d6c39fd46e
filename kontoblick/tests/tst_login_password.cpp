// The log-on dialog's password with a secret store: the field and "&OK" wait
// for the store, the password stored there and not in the settings, and the
// one-time note when the store is missing.
#include "KontoblickIdentity.h"
#include "LoginDialog.h"
#include "marelkon/Dialogs.h"
#include "marelkon/PasswordSetting.h"
#include "marelkon/ScrambledPasswordNote.h"
#include "marelkon/SettingsStore.h"
#include "marelkon/testing/FakeDialogs.h"
#include "marelkon/testing/FakeSecretStore.h"
#include "marelkon/testing/TestSandbox.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kontoblick;

namespace {

// Key of the fake store's entries map for this program's password; the first test seeds it with
// "alt" and expects "neu" there after OK.
const QPair<QString, QString> kEntry{QStringLiteral("Kontoblick"), QStringLiteral("PASS")};

// Members are built in declaration order: the sandbox first, then the fakes, which the two scopes
// hand out as the Dialogs and SecretStore services while the Rig lives, so each LoginDialog must
// be made and destroyed within it.
struct Rig {
    marelkon::testing::TestSandbox sandbox{KontoblickIdentity()};
    marelkon::testing::FakeDialogs dialogs;
    marelkon::testing::FakeSecretStore store;
    marelkon::ScopedService<marelkon::Dialogs> dialogsScope{dialogs};
    marelkon::ScopedService<marelkon::SecretStore> storeScope{store};
    marelkon::PasswordSetting password{QStringLiteral("PASS")};
    // The account whose password it is.
    bool stored = [] {
        // Runs during construction, after the sandbox exists, so a server setting is present
        // before any dialog is built; `stored` only keeps the lambda's true.
        marelkon::SaveAppSetting(QStringLiteral("POP3"), QStringLiteral("pop.x.example"));
        return true;
    }();

    AccountBook::Secrets Secrets() {
        // Whatever name the dialog asks for, it gets the Rig's one setting, reached through the
        // captured this, so the Rig must outlive the callable.
        return [this](const QString&) -> marelkon::PasswordSetting& {
            return password;
        };
    }
};

} // namespace

class LoginPasswordTest : public QObject {
    Q_OBJECT
private slots:
    void passwordWaitsForTheStoreAndGoesThere() {
        Rig rig;
        rig.store.entries.insert(kEntry, QStringLiteral("alt"));
        LoginDialog dialog(rig.Secrets());
        auto* password = dialog.findChild<QLineEdit*>(QStringLiteral("PasswortTB"));
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("Btn0"));
        // Straight after construction both stay disabled; QTRY_VERIFY then spins the event loop
        // until the store's answer enables the field.
        QVERIFY(!password->isEnabled());
        QVERIFY(!ok->isEnabled());
        QTRY_VERIFY(password->isEnabled());
        QVERIFY(ok->isEnabled());
        QCOMPARE(password->text(), QStringLiteral("alt"));
        QVERIFY(rig.dialogs.messages.isEmpty());

        dialog.findChild<QLineEdit*>(QStringLiteral("ServerNameTB"))
            ->setText(QStringLiteral("pop.x.example"));
        password->setText(QStringLiteral("neu"));
        ok->click();
        QCOMPARE(dialog.Data().password, QStringLiteral("neu"));
        QTRY_COMPARE(rig.store.entries.value(kEntry), QStringLiteral("neu"));
        // The default comes back, so nothing was written under "PASS" in the settings.
        QCOMPARE(marelkon::GetAppSetting(QStringLiteral("PASS"), QStringLiteral("<absent>")),
                 QStringLiteral("<absent>"));
    }

    void missingStoreIsNotedOnce() {
        Rig rig;
        rig.store.available = false;
        for (int round = 0; round < 2; ++round) {
            LoginDialog dialog(rig.Secrets());
            QTRY_VERIFY(dialog.findChild<QPushButton*>(QStringLiteral("Btn0"))->isEnabled());
            // Lets late events run, so a second note would be counted before this dialog goes.
            QTest::qWait(20);
        }
        QCOMPARE(rig.dialogs.messages.size(), 1);
        QCOMPARE(rig.dialogs.messages.first().text, marelkon::ScrambledPasswordNoteText());
        QCOMPARE(rig.store.reads, 1); // not asked again this run
    }
};

QTEST_MAIN(LoginPasswordTest)
#include "tst_login_password.moc"
