// PasswordSetting against the fake secret store: where the password lives,
// the move out of the settings file, the fallbacks, the one-time note and the
// settings file's mode.
#include "marelkon/PasswordSetting.h"
#include "marelkon/ScrambledPasswordNote.h"
#include "marelkon/Scrambler.h"
#include "marelkon/SettingsStore.h"
#include "marelkon/testing/FakeDialogs.h"
#include "marelkon/testing/FakeSecretStore.h"
#include "marelkon/testing/TestSandbox.h"

#include <QFile>
#include <QTest>

using marelkon::PasswordSetting;
using Place = marelkon::PasswordSetting::Place;

namespace {

// The settings key under which the password is saved in the file, and the second part of the store
// entry.
const QString kKey = QStringLiteral("9455");
// Default for GetAppSetting that differs from every value these tests save, so a missing key can
// be told apart from an empty one.
const QString kAbsent = QStringLiteral("<absent>");
// The pair by which FakeSecretStore keys its entries: the application name and kKey.
const QPair<QString, QString> kEntry{QStringLiteral("TarnP@st"), kKey};

// The raw, still scrambled value in the settings file, or kAbsent.
QString InFile() {
    return marelkon::GetAppSetting(kKey, kAbsent);
}

// Mode 0600: read and write for the owner, nothing for anyone else.
bool OwnerOnly(const QString& path) {
    const QFile::Permissions mode = QFile::permissions(path);
    // ExeOwner is in the forbidden set, so mode 0700 fails too, as does any group or other bit.
    const QFile::Permissions others = QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup |
                                      QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                                      QFile::ExeOther;
    return mode.testFlags(QFile::ReadOwner | QFile::WriteOwner) && (mode & others) == 0;
}

// Load may answer through the event loop, so QTRY_VERIFY processes events until IsLoaded holds or
// the default timeout passes.
void LoadAndWait(PasswordSetting& password) {
    password.Load();
    QTRY_VERIFY(password.IsLoaded());
}

} // namespace

class PasswordSettingTest : public QObject {
    Q_OBJECT
private slots:
    // With no SecretStore installed, Load finishes synchronously and gives the default text.
    // ScrambleText(..., false) unscrambles the file value for comparison.
    void withoutSecretStoreTheScrambledFormStays() {
        marelkon::testing::TestSandbox sandbox;
        PasswordSetting password(kKey, QStringLiteral("vorgabe"));
        password.Load();
        QVERIFY(password.IsLoaded()); // at once
        QCOMPARE(password.Text(), QStringLiteral("vorgabe"));
        QVERIFY(password.Save(QStringLiteral(" Paß ")));
        QCOMPARE(marelkon::ScrambleText(InFile(), false), QStringLiteral(" Paß "));
        QCOMPARE(password.Where(), Place::kSettingsFile);
        QVERIFY(!password.StoreUnavailable());
        QVERIFY(!password.Save(QStringLiteral("Привет"))); // the fallback could not hold it
        // A refused Save leaves the earlier file value in place.
        QCOMPARE(marelkon::ScrambleText(InFile(), false), QStringLiteral(" Paß "));
    }

    // With a store installed, the answer comes later. A saved password goes only into the store
    // and the file never gets the key. A new PasswordSetting reads the password back from the
    // store.
    void savedIntoTheStoreOnly() {
        marelkon::testing::TestSandbox sandbox;
        marelkon::testing::FakeSecretStore store;
        marelkon::ScopedService<marelkon::SecretStore> scope(store);
        PasswordSetting password(kKey);
        password.Load();
        QVERIFY(!password.IsLoaded()); // the store answers later
        QTRY_VERIFY(password.IsLoaded());
        QCOMPARE(password.Text(), QString());
        QVERIFY(password.Save(QStringLiteral("geheim")));
        QTRY_COMPARE(store.entries.value(kEntry), QStringLiteral("geheim"));
        QCOMPARE(InFile(), kAbsent);
        QCOMPARE(password.Where(), Place::kSecretStore);

        PasswordSetting nextRun(kKey);
        LoadAndWait(nextRun);
        QCOMPARE(nextRun.Text(), QStringLiteral("geheim"));
    }

    void scrambledValueMovesIntoTheStore_data() {
        QTest::addColumn<bool>("storeHasOlder");
        QTest::newRow("store empty") << false;
        QTest::newRow("store holds an older one") << true;
    }
    // Load finds a scrambled value in the file and takes it as the password, even when the store
    // holds an older one. It writes the value into the store and removes the key from the file.
    // The removal follows the store's answer, hence QTRY_COMPARE.
    void scrambledValueMovesIntoTheStore() {
        QFETCH(bool, storeHasOlder);
        marelkon::testing::TestSandbox sandbox;
        marelkon::testing::FakeSecretStore store;
        if (storeHasOlder) {
            store.entries.insert(kEntry, QStringLiteral("alt"));
        }
        marelkon::ScopedService<marelkon::SecretStore> scope(store);
        marelkon::SaveAppSetting(kKey, marelkon::ScrambleText(QStringLiteral("neu"), true));
        PasswordSetting password(kKey);
        LoadAndWait(password);
        QCOMPARE(password.Text(), QStringLiteral("neu"));
        QTRY_COMPARE(InFile(), kAbsent);
        QCOMPARE(store.entries.value(kEntry), QStringLiteral("neu"));
        // The raw file is searched so that not even the key's name is left in it.
        QFile file(sandbox.Settings().FilePath(QStringLiteral("TarnP@st")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("9455"));
    }

    // The store refuses the write, yet nothing is lost: the file value stays, Where falls back to
    // the settings file and StoreUnavailable is set.
    void refusingStoreLosesNothing() {
        marelkon::testing::TestSandbox sandbox;
        marelkon::testing::FakeSecretStore store;
        store.refuseWrites = true;
        marelkon::ScopedService<marelkon::SecretStore> scope(store);
        const QString scrambled = marelkon::ScrambleText(QStringLiteral("neu"), true);
        marelkon::SaveAppSetting(kKey, scrambled);
        PasswordSetting password(kKey);
        LoadAndWait(password);
        QTRY_COMPARE(password.Where(), Place::kSettingsFile);
        QCOMPARE(InFile(), scrambled);
        QVERIFY(password.StoreUnavailable());
        // Later saves go to the file for the rest of the run.
        QVERIFY(password.Save(QStringLiteral("neuer")));
        QCOMPARE(marelkon::ScrambleText(InFile(), false), QStringLiteral("neuer"));
        QVERIFY(store.entries.isEmpty());
    }

    // With the store unavailable, the file value is used and Save writes to the file. Making the
    // store available again starts no new read: Load finishes at once, and the counters show one
    // read and no write.
    void missingStoreCountsAsAbsentForTheRun() {
        marelkon::testing::TestSandbox sandbox;
        marelkon::testing::FakeSecretStore store;
        store.available = false;
        marelkon::ScopedService<marelkon::SecretStore> scope(store);
        marelkon::SaveAppSetting(kKey, marelkon::ScrambleText(QStringLiteral("alt"), true));
        PasswordSetting password(kKey);
        LoadAndWait(password);
        QCOMPARE(password.Text(), QStringLiteral("alt"));
        QCOMPARE(password.Where(), Place::kSettingsFile);
        QVERIFY(password.StoreUnavailable());
        QVERIFY(password.Save(QStringLiteral("neu")));
        QCOMPARE(marelkon::ScrambleText(InFile(), false), QStringLiteral("neu"));
        // Not asked again this run (a locked store would prompt each time).
        store.available = true;
        password.Load();
        QVERIFY(password.IsLoaded());
        QCOMPARE(store.reads, 1);
        QCOMPARE(store.writes, 0);
    }

    // The store holds a value but cannot be read. Text is then empty, and Unreadable tells this
    // apart from an empty password. A plain Load does not read the store again.
    void lockedStoreLeavesThePasswordUnknownUntilAskedAgain() {
        marelkon::testing::TestSandbox sandbox;
        marelkon::testing::FakeSecretStore store;
        store.entries.insert(kEntry, QStringLiteral("geheim"));
        store.available = false; // the unlock prompt was cancelled
        marelkon::ScopedService<marelkon::SecretStore> scope(store);
        PasswordSetting password(kKey);
        LoadAndWait(password);
        QCOMPARE(password.Text(), QString());
        QVERIFY(password.Unreadable());
        password.Load(); // not asked again on its own
        QCOMPARE(store.reads, 1);

        // One more prompt for an action of the user, which he answers now.
        store.available = true;
        QString shown = QStringLiteral("nie");
        QObject context;
        // RetryStore starts one read and returns true. It returns false while that read is pending
        // and also after it has succeeded. WhenLoaded hands the loaded text to the lambda for as
        // long as context lives.
        QVERIFY(password.RetryStore());
        QVERIFY(!password.RetryStore()); // one read at a time
        password.WhenLoaded(&context, [&shown](const QString& text) { shown = text; });
        QTRY_COMPARE(shown, QStringLiteral("geheim"));
        QCOMPARE(store.reads, 2);
        QVERIFY(!password.Unreadable());
        QCOMPARE(password.Where(), Place::kSecretStore);
        QVERIFY(!password.RetryStore());
    }

    // Saving a typed password clears Unreadable even while the store is locked, and the value goes
    // to the file. The next run reads it from there and is not Unreadable.
    void typedPasswordIsKnownThoughTheStoreIsLocked() {
        marelkon::testing::TestSandbox sandbox;
        marelkon::testing::FakeSecretStore store;
        store.available = false;
        marelkon::ScopedService<marelkon::SecretStore> scope(store);
        PasswordSetting password(kKey);
        LoadAndWait(password);
        QVERIFY(password.Unreadable());
        QVERIFY(password.Save(QStringLiteral("neu")));
        QVERIFY(!password.Unreadable());
        QCOMPARE(marelkon::ScrambleText(InFile(), false), QStringLiteral("neu"));

        // A value in the file is known too.
        PasswordSetting nextRun(kKey);
        LoadAndWait(nextRun);
        QCOMPARE(nextRun.Text(), QStringLiteral("neu"));
        QVERIFY(!nextRun.Unreadable());
    }

    // Save runs while Load is pending, so the WhenLoaded callback gets the saved empty text
    // instead of "alt" from the store. The store entry is overwritten with an empty string rather
    // than removed: with kAbsent as default, value() still returns empty. The file is untouched.
    void saveWhileLoadingWinsOverTheLoadedValue() {
        marelkon::testing::TestSandbox sandbox;
        marelkon::testing::FakeSecretStore store;
        store.entries.insert(kEntry, QStringLiteral("alt"));
        marelkon::ScopedService<marelkon::SecretStore> scope(store);
        PasswordSetting password(kKey);
        QString shown = QStringLiteral("nie");
        QObject context;
        password.Load();
        password.WhenLoaded(&context, [&shown](const QString& text) { shown = text; });
        QVERIFY(password.Save(QString()));
        QTRY_COMPARE(shown, QString());
        QTRY_COMPARE(store.entries.value(kEntry, kAbsent), QString());
        QCOMPARE(InFile(), kAbsent);
    }

    // Save queues the store write on the event loop. FinishWrites completes pending writes without
    // returning to the loop.
    void writesAreFinishedBeforeTheEnd() {
        marelkon::testing::TestSandbox sandbox;
        marelkon::testing::FakeSecretStore store;
        marelkon::ScopedService<marelkon::SecretStore> scope(store);
        PasswordSetting password(kKey);
        LoadAndWait(password);
        QVERIFY(password.Save(QStringLiteral("zuletzt getippt")));
        QVERIFY(store.entries.isEmpty()); // answered from the event loop
        PasswordSetting::FinishWrites();
        QCOMPARE(store.entries.value(kEntry), QStringLiteral("zuletzt getippt"));
    }

    // Two cases. In the first, the context is deleted before the answer, so the callback never
    // runs. In the second, the PasswordSetting itself is deleted while its read is pending.
    // qWait(10) lets any stray answer arrive before called is checked.
    void answerAfterTheContextIsGoneIsDropped() {
        marelkon::testing::TestSandbox sandbox;
        marelkon::testing::FakeSecretStore store;
        marelkon::ScopedService<marelkon::SecretStore> scope(store);
        bool called = false;
        {
            PasswordSetting password(kKey);
            password.Load();
            auto* context = new QObject;
            password.WhenLoaded(context, [&called](const QString&) { called = true; });
            delete context;
            LoadAndWait(password);
        }
        {
            auto* password = new PasswordSetting(kKey);
            password->Load();
            delete password; // the store's answer comes to nobody
        }
        QTest::qWait(10);
        QVERIFY(!called);
    }

    // Only the first call within the sandbox shows the note. The test checks the message's style
    // and the start of its text.
    void noteIsGivenOnce() {
        marelkon::testing::TestSandbox sandbox;
        marelkon::testing::FakeDialogs dialogs;
        marelkon::ScopedService<marelkon::Dialogs> scope(dialogs);
        marelkon::GiveScrambledPasswordNoteOnce();
        marelkon::GiveScrambledPasswordNoteOnce();
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages.first().style, 64);
        QVERIFY(dialogs.messages.first().text.startsWith(
            QStringLiteral("TarnP@st speichert Passwörter auf diesem Rechner nur verschleiert")));
        QVERIFY(dialogs.messages.first().text.contains(QStringLiteral("gnome-keyring")));
    }

    // The file keeps its owner-only mode after writing the password, after writing another key and
    // after removing the password key. The removal leaves other keys in place.
    void settingsFileIsTheOwnersAlone() {
        marelkon::testing::TestSandbox sandbox;
        const QString path = sandbox.Settings().FilePath(QStringLiteral("TarnP@st"));
        marelkon::SaveAppSetting(kKey, marelkon::ScrambleText(QStringLiteral("x"), true));
        QVERIFY(OwnerOnly(path));
        marelkon::SaveAppSetting(QStringLiteral("User"), QStringLiteral("ich@x.example"));
        marelkon::RemoveAppSetting(kKey);
        QVERIFY(OwnerOnly(path));
        QCOMPARE(InFile(), kAbsent);
        QCOMPARE(marelkon::GetAppSetting(QStringLiteral("User"), QString()),
                 QStringLiteral("ich@x.example"));
    }
};

QTEST_GUILESS_MAIN(PasswordSettingTest)
#include "tst_password_setting.moc"
