// Provider presets and the kept accounts: the single account of old settings
// read without loss, several accounts side by side with their own secrets.
#include "Accounts.h"
#include "KontoblickIdentity.h"
#include "ProviderPresets.h"
#include "marelkon/PasswordSetting.h"
#include "marelkon/SettingsStore.h"
#include "marelkon/testing/FakeSecretStore.h"
#include "marelkon/testing/TestSandbox.h"

#include <QFile>
#include <QTest>

#include <map>
#include <memory>

using namespace kontoblick;

namespace {

// The sandbox holds the settings, and the fake secret store is the SecretStore service while the
// rig lives. secrets owns the PasswordSetting objects the book asks for by key.
struct Rig {
    marelkon::testing::TestSandbox sandbox{KontoblickIdentity()};
    marelkon::testing::FakeSecretStore store;
    marelkon::ScopedService<marelkon::SecretStore> storeScope{store};
    std::map<QString, std::unique_ptr<marelkon::PasswordSetting>> secrets;

    AccountBook Book() {
        // Creates a setting on the first request for a key and returns the same object on every
        // later request, so book and test share one object per key; unique_ptr keeps its address
        // fixed as the map grows.
        return AccountBook([this](const QString& key) -> marelkon::PasswordSetting& {
            auto& setting = secrets[key];
            if (!setting) {
                setting = std::make_unique<marelkon::PasswordSetting>(key);
            }
            return *setting;
        });
    }
    // The raw bytes of the settings file, or empty when it cannot be opened; used to prove that
    // loading writes nothing.
    QByteArray SettingsFile() {
        QFile file(sandbox.Settings().FilePath(QStringLiteral("Kontoblick")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

} // namespace

class AccountsTest : public QObject {
    Q_OBJECT
private slots:
    void presetsFillServerPortAndMethod_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("bothMethods");
        QTest::addColumn<QString>("hintPart");
        // Methods go into the data table as int and are compared as int.
        const int password = int(LogOnMethod::Password);
        const int oauth = int(LogOnMethod::OAuth2);
        QTest::newRow("Microsoft") << "microsoft"
                                   << "outlook.office365.com" << oauth << false << "Browser";
        QTest::newRow("Gmail") << "google"
                               << "pop.gmail.com" << oauth << true << "App-Passwort";
        QTest::newRow("GMX") << "gmx"
                             << "pop.gmx.net" << password << false << "POP3";
        QTest::newRow("web.de") << "webde"
                                << "pop3.web.de" << password << false << "POP3";
        QTest::newRow("T-Online") << "telekom"
                                  << "securepop.t-online.de" << password << false
                                  << "E-Mail-Passwort";
        QTest::newRow("Yahoo") << "yahoo"
                               << "pop.mail.yahoo.com" << password << false << "App-Passwort";
    }
    void presetsFillServerPortAndMethod() {
        QFETCH(QString, id);
        QFETCH(QString, server);
        QFETCH(int, method);
        QFETCH(bool, bothMethods);
        QFETCH(QString, hintPart);
        const ProviderPreset& preset = PresetById(id);
        QCOMPARE(preset.id, id);
        QCOMPARE(preset.server, server);
        QCOMPARE(preset.port, 995);
        QCOMPARE(int(preset.method), method);
        QCOMPARE(preset.bothMethods, bothMethods);
        QVERIFY2(preset.hint.contains(hintPart), qPrintable(preset.hint));
        // Lookup by server ignores case here: the upper-cased server name yields the very same
        // preset object, compared by address.
        QCOMPARE(&PresetForServer(server.toUpper()), &preset);
        // OAuth2 providers name https endpoints; the others none.
        QCOMPARE(preset.oauth.tokenUrl.startsWith(QStringLiteral("https://")),
                 preset.method == LogOnMethod::OAuth2);
        // Asking for Password keeps Password only when the preset offers both methods; otherwise
        // the preset's own method wins, e.g. Microsoft gives OAuth2 and Gmail gives Password.
        QCOMPARE(int(MethodFor(preset, LogOnMethod::Password)),
                 bothMethods ? int(LogOnMethod::Password) : method);
    }

    // The last preset is the fallback for any unknown id or server.
    void otherServerComesLastAndTakesTheRest() {
        const auto presets = ProviderPresets();
        QCOMPARE(presets.back().name, QStringLiteral("anderer Server"));
        QCOMPARE(&PresetById(QStringLiteral("gibt-es-nicht")), &presets.back());
        QCOMPARE(&PresetForServer(QStringLiteral("pop.x.example")), &presets.back());
    }

    // The account of old settings is read as it is, and nothing of the file
    // changes until the user saves.
    void oldSingleAccountIsTheFirst() {
        Rig rig;
        // Old settings use the keys without a slot suffix, and the secret lives in the store under
        // "PASS".
        marelkon::SaveAppSetting(QStringLiteral("POP3"), QStringLiteral("pop.gmx.net"));
        marelkon::SaveAppSetting(QStringLiteral("PORT"), QStringLiteral("995"));
        marelkon::SaveAppSetting(QStringLiteral("MBOX"), QStringLiteral("ich@gmx.de"));
        rig.store.entries.insert({QStringLiteral("Kontoblick"), QStringLiteral("PASS")},
                                 QStringLiteral("alt"));
        // Snapshot taken before loading, to be compared with the file at the end.
        const QByteArray before = rig.SettingsFile();
        AccountBook book = rig.Book();
        book.Load();
        QCOMPARE(book.Accounts().size(), size_t(1));
        const Account& account = book.Accounts().front();
        // The old account becomes slot 1, is named after its mailbox, and gets its provider from
        // the server.
        QCOMPARE(account.slot, 1);
        QCOMPARE(account.name, QStringLiteral("ich@gmx.de"));
        QCOMPARE(account.server, QStringLiteral("pop.gmx.net"));
        QCOMPARE(account.port, 995);
        QCOMPARE(account.providerId, QStringLiteral("gmx"));
        QCOMPARE(account.method, LogOnMethod::Password);
        QVERIFY(!account.allowApop);
        QCOMPARE(book.LastUsed()->name, account.name);
        marelkon::PasswordSetting& password = book.Password(1);
        password.Load();
        // Loading the password completes later, so the check waits for it instead of testing at
        // once.
        QTRY_VERIFY(password.IsLoaded());
        QCOMPARE(password.Text(), QStringLiteral("alt"));
        QCOMPARE(rig.SettingsFile(), before);
    }

    void noSettingsNoAccount() {
        Rig rig;
        AccountBook book = rig.Book();
        book.Load();
        QVERIFY(book.Accounts().empty());
        QVERIFY(!book.LastUsed());
    }

    void severalAccountsSideBySide() {
        Rig rig;
        marelkon::SaveAppSetting(QStringLiteral("POP3"), QStringLiteral("pop.x.example"));
        marelkon::SaveAppSetting(QStringLiteral("MBOX"), QStringLiteral("ich"));
        AccountBook book = rig.Book();
        book.Load();
        // Slot 0 marks a new account; Save assigns the next free slot, 2 here, because the old
        // account holds 1.
        Account gmail{0,
                      QStringLiteral("Gmail"),
                      QStringLiteral("google"),
                      QStringLiteral("pop.gmail.com"),
                      995,
                      QStringLiteral("ich@gmail.com"),
                      LogOnMethod::OAuth2,
                      false};
        gmail = book.Save(gmail);
        QCOMPARE(gmail.slot, 2);
        // Secrets of slot 2 go to suffixed keys such as "OAUTH_2", while slot 1 keeps the old key
        // "PASS".
        book.RefreshToken(gmail.slot).Save(QStringLiteral("erneuerungs-token"));
        book.Password(1).Save(QStringLiteral("pw1"));

        // A name is unique in any case; the account itself may keep its own.
        Account clash = gmail;
        // Another slot with a name differing only in case is refused with a message quoting the
        // existing name; a blank name is refused too.
        clash.slot = 1;
        clash.name = QStringLiteral("GMAIL");
        QVERIFY(book.NameProblem(clash).contains(QStringLiteral("„Gmail“")));
        QVERIFY(book.NameProblem(gmail).isEmpty());
        clash.name = QStringLiteral("  ");
        QVERIFY(!book.NameProblem(clash).isEmpty());

        // The first account's old keys hold the first account; the new one
        // has its own, and the store an entry per secret.
        QCOMPARE(marelkon::GetAppSetting(QStringLiteral("POP3"), QString()),
                 QStringLiteral("pop.x.example"));
        QCOMPARE(marelkon::GetAppSetting(QStringLiteral("POP3_2"), QString()),
                 QStringLiteral("pop.gmail.com"));
        QCOMPARE(marelkon::GetAppSetting(QStringLiteral("METHOD_2"), QString()),
                 QStringLiteral("OAuth2"));
        QTRY_COMPARE(
            rig.store.entries.value({QStringLiteral("Kontoblick"), QStringLiteral("OAUTH_2")}),
            QStringLiteral("erneuerungs-token"));
        QTRY_COMPARE(
            rig.store.entries.value({QStringLiteral("Kontoblick"), QStringLiteral("PASS")}),
            QStringLiteral("pw1"));

        // A second book over the same settings lists accounts in slot order, and the last saved
        // account is the last used.
        AccountBook again = rig.Book();
        again.Load();
        QCOMPARE(again.Names(), (QStringList{QStringLiteral("ich"), QStringLiteral("Gmail")}));
        QCOMPARE(again.LastUsed()->slot, 2);
        // Finding by name ignores case: "gmail" finds "Gmail".
        const auto found = again.Find(QStringLiteral("gmail"));
        QVERIFY(found);
        QCOMPARE(found->method, LogOnMethod::OAuth2);
        QCOMPARE(found->providerId, QStringLiteral("google"));
        QCOMPARE(found->mailbox, QStringLiteral("ich@gmail.com"));

        // Removing the first leaves the second, and a new one gets a new slot.
        again.Remove(1);
        QCOMPARE(again.Names(), QStringList{QStringLiteral("Gmail")});
        QCOMPARE(marelkon::GetAppSetting(QStringLiteral("POP3"), QStringLiteral("<weg>")),
                 QStringLiteral("<weg>"));
        Account third = gmail;
        third.slot = 0;
        third.name = QStringLiteral("Drittes");
        QCOMPARE(again.Save(third).slot, 3);
        AccountBook last = rig.Book();
        last.Load();
        QCOMPARE(last.Names(), (QStringList{QStringLiteral("Gmail"), QStringLiteral("Drittes")}));
        QCOMPARE(last.LastUsed()->name, QStringLiteral("Drittes"));
    }
};

// Runs the tests without a GUI application; the QTRY checks still get an event loop while they
// wait.
QTEST_GUILESS_MAIN(AccountsTest)
#include "tst_accounts.moc"
