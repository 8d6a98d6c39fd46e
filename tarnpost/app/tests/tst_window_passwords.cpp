// The main window's password fields with a secret store: filled from the
// store, changes go there (once the user is done, never per keystroke) and
// not into the settings, a locked store never lets an empty password out,
// and without the store the note comes once on the pages where passwords
// are entered.
#include "WindowRig.h"
#include "marelkon/ScrambledPasswordNote.h"
#include "marelkon/Scrambler.h"
#include "marelkon/testing/FakeSecretStore.h"
#include "tarnpost/app/KeyringTexts.h"
#include "tarnpost/app/SettingNames.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace tarnpost;
using namespace tarnpost::testing;

namespace {

const QPair<QString, QString> kServiceEntry{QStringLiteral("TarnP@st"), SettingName::kPassword};

} // namespace

class WindowPasswordsTest : public QObject {
    Q_OBJECT
private slots:
    void fieldsWaitForTheStoreAndChangesGoThere() {
        marelkon::testing::FakeSecretStore store; // outlives the window
        marelkon::ScopedService<marelkon::SecretStore> storeScope(store);
        WindowRig rig;
        store.entries.insert(kServiceEntry, QStringLiteral("geheim"));
        QVERIFY(rig.Start());
        auto* password = rig.Child<QLineEdit>(QStringLiteral("TPPassTB"));
        QTRY_VERIFY(password->isEnabled()); // Start() let the store answer already

        QCOMPARE(password->text(), QStringLiteral("geheim"));
        QCOMPARE(store.writes, 0); // filling the field stores nothing

        rig.ClickTab(Tab::kAccount); // (no service answer queued: the log-on fails)
        QVERIFY(rig.WaitUntilIdle());
        rig.dialogs.messages.clear();
        password->setFocus();
        password->selectAll();
        QTest::keyClicks(password, QStringLiteral(" neu "));
        QTest::qWait(20);
        QCOMPARE(store.writes, 0);                                    // not per keystroke
        rig.Child<QLineEdit>(QStringLiteral("TPUserTB"))->setFocus(); // leaves the field
        QTRY_COMPARE(store.entries.value(kServiceEntry), QStringLiteral("neu"));
        QCOMPARE(store.writes, 1);
        QCOMPARE(WindowRig::Stored(SettingName::kPassword), QStringLiteral("<none>"));

        // Typed and used at once: the request stores it first, once.
        password->setFocus();
        password->selectAll();
        QTest::keyClicks(password, QStringLiteral("neuer"));
        rig.server.QueueFields(kAuthOk);
        rig.ClickButton(6); // "Status und News abfragen"
        QVERIFY(rig.WaitUntilIdle());
        QTRY_COMPARE(store.entries.value(kServiceEntry), QStringLiteral("neuer"));
        QCOMPARE(store.writes, 2);
        QCOMPARE(rig.server.Commands().last().value(2), QStringLiteral("neuer"));
    }

    void lockedStoreSendsNoEmptyPassword() {
        marelkon::testing::FakeSecretStore store;
        store.entries.insert(kServiceEntry, QStringLiteral("geheim"));
        store.available = false; // the unlock prompt is cancelled
        marelkon::ScopedService<marelkon::SecretStore> storeScope(store);
        WindowRig rig;
        QVERIFY(rig.Start());
        QTRY_VERIFY(rig.Child<QLineEdit>(QStringLiteral("TPPassTB"))->isEnabled());
        QCOMPARE(rig.Text(QStringLiteral("TPPassTB")), QString());
        const int readsAtStart = store.reads;
        rig.Child<QLineEdit>(QStringLiteral("TPUserTB"))->setText(kMainAddress);

        rig.ClickTab(Tab::kAccount);
        QTest::qWait(50);
        QVERIFY(rig.server.Requests().isEmpty()); // nothing sent
        QCOMPARE(rig.Layer(), 4);                 // where the password can be typed
        // (The page "Konto" also gives the one-time note on scrambled passwords.)
        QCOMPARE(rig.dialogs.messages.last().text, KeyringLockedMessage());
        QCOMPARE(rig.Status(), kKeyringLockedStatusText);
        // No log-on took place: the report names no error of the service.
        QCOMPARE(rig.Child<QPlainTextEdit>(QStringLiteral("AccountReport"))->toPlainText(),
                 QStringLiteral("..."));
        QCOMPARE(store.reads, readsAtStart + 1); // one unlock prompt for this action

        // The user unlocks at the next prompt: the field fills, and the log-on
        // goes out with the password.
        store.available = true;
        rig.ClickTab(Tab::kOptions);
        rig.ClickTab(Tab::kAccount);
        QCOMPARE(store.reads, readsAtStart + 2);
        QTRY_COMPARE(rig.Text(QStringLiteral("TPPassTB")), QStringLiteral("geheim"));
        rig.server.QueueFields(kAuthOk);
        rig.ClickTab(Tab::kStart);
        rig.ClickTab(Tab::kAccount);
        QVERIFY(rig.WaitUntilIdle());
        QCOMPARE(rig.CommandWords(), QStringList{"auth"});
        QCOMPARE(rig.server.Commands().first().value(2), QStringLiteral("geheim"));
        QCOMPARE(rig.Layer(), 4);
        QCOMPARE(store.writes, 0);
    }

    void withoutStoreTheNoteComesOnce() {
        marelkon::testing::FakeSecretStore store;
        store.available = false;
        marelkon::ScopedService<marelkon::SecretStore> storeScope(store);
        WindowRig rig;
        marelkon::SaveAppSetting(SettingName::kPassword,
                                 marelkon::ScrambleText(QStringLiteral("alt"), true));
        QVERIFY(rig.Start());
        QTRY_COMPARE(rig.Text(QStringLiteral("TPPassTB")), QStringLiteral("alt"));
        QTest::qWait(20);
        QVERIFY(rig.dialogs.messages.isEmpty()); // not on the start page
        rig.ClickTab(Tab::kOptions);
        rig.ClickTab(Tab::kStart);
        rig.ClickTab(Tab::kOptions);
        QCOMPARE(rig.dialogs.messages.size(), 1);
        QCOMPARE(rig.dialogs.messages.first().text, marelkon::ScrambledPasswordNoteText());
        QCOMPARE(rig.dialogs.messages.first().style, 64);
    }
};

QTEST_MAIN(WindowPasswordsTest)
#include "tst_window_passwords.moc"
