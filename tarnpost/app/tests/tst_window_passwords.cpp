// The main window's password fields with a secret store: filled from the
// store, changes go there and not into the settings, and without the store
// the note comes once on the pages where passwords are entered.
#include "WindowRig.h"
#include "marelkon/ScrambledPasswordNote.h"
#include "marelkon/Scrambler.h"
#include "marelkon/testing/FakeSecretStore.h"
#include "tarnpost/app/SettingNames.h"

#include <QLineEdit>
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

        password->setText(QStringLiteral(" neu "));
        QTRY_COMPARE(store.entries.value(kServiceEntry), QStringLiteral("neu"));
        QCOMPARE(WindowRig::Stored(SettingName::kPassword), QStringLiteral("<none>"));
        QVERIFY(rig.dialogs.messages.isEmpty());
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
