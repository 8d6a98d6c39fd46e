// The stored fields of the pages "Konto" and "Optionen": defaults, storing
// rules, the start-up rule, the port rule, the key filter and the proxy
// switch.
#include "marelkon/ProgramPaths.h"
#include "marelkon/Scrambler.h"
#include "marelkon/SettingsStore.h"
#include "marelkon/testing/FakeDialogs.h"
#include "marelkon/testing/TestSandbox.h"
#include "tarnpost/app/AccountTexts.h"
#include "tarnpost/app/PurposeNotes.h"
#include "tarnpost/app/SettingNames.h"
#include "tarnpost/app/SettingsFields.h"

#include <QFileInfo>
#include <QTest>

using namespace tarnpost;
using marelkon::testing::FakeDialogs;
using marelkon::testing::TestSandbox;

namespace {

// Names the text fields whose handlers Edit can drive, so data-driven rows can pick a field by
// value.
enum class Field { User, Password, Prefix, Suffix, ProxyName, LoginName, LoginPassword };

// Sends the text to the handler of the chosen field: User goes through its Change handler, and
// every other field goes through its LostFocus handler.
void Edit(SettingsFields& fields, Field field, const QString& text) {
    switch (field) {
    case Field::User:
        fields.TPUserTB_Change(text);
        break;
    case Field::Password:
        fields.TPPassTB_LostFocus(text);
        break;
    case Field::Prefix:
        fields.NeuAdrPrefixTB_LostFocus(text);
        break;
    case Field::Suffix:
        fields.NeuAdrSuffixTB_LostFocus(text);
        break;
    case Field::ProxyName:
        fields.ProxyNameTB_LostFocus(text);
        break;
    case Field::LoginName:
        fields.LoginNameTB_LostFocus(text);
        break;
    case Field::LoginPassword:
        fields.LoginPasswortTB_LostFocus(text);
        break;
    }
}

QString Stored(const QString& key) {
    return marelkon::GetAppSetting(key, QStringLiteral("<none>"));
}

// Looks for the settings file under the name "TarnP@st" in the sandbox. The tests use its absence
// to prove that nothing at all was written.
bool SettingsFileExists(TestSandbox& sandbox) {
    return QFileInfo::exists(sandbox.Settings().FilePath(QStringLiteral("TarnP@st")));
}

} // namespace

// Registers Field and ProxyControls with Qt's meta-type system, which QTest::addColumn and QFETCH
// need for these types.
Q_DECLARE_METATYPE(Field)
Q_DECLARE_METATYPE(tarnpost::ProxyControls)

class SettingsFieldsTest : public QObject {
    Q_OBJECT
private slots:
    // On a first start LoadSettings hands back the defaults, including a non-empty proxy login
    // password and all three switches off. It loads no purpose notes and must not create the
    // settings file.
    void firstStartShowsDefaultsAndStoresNothing() {
        TestSandbox sandbox;
        PurposeNotes notes;
        const SettingsValues values = SettingsFields().LoadSettings(notes);
        QCOMPARE(values.mainAddress, SettingDefault::kMainAddress);
        QVERIFY(values.mainAddress.contains(u'@'));
        QCOMPARE(values.password, QString());
        QCOMPARE(values.prefix, QString());
        QCOMPARE(values.suffix, QString());
        QCOMPARE(values.proxyName, QStringLiteral("MeinProxy"));
        QCOMPARE(values.proxyPort, QStringLiteral("8080"));
        QCOMPARE(values.loginName, QStringLiteral("IhrLoginName"));
        QCOMPARE(values.loginPassword, SettingDefault::ProxyLoginPassword());
        QVERIFY(!values.loginPassword.isEmpty());
        QVERIFY(!values.useProxy && !values.useLogin && !values.menuCascading);
        QCOMPARE(UpdateProxyControls(values.useProxy, values.useLogin), ProxyControls{});
        QVERIFY(notes.Entries().isEmpty());
        QVERIFY(!SettingsFileExists(sandbox));
    }

    // Until SetStartupDone is called, every handler stores nothing. The text handlers write no
    // key, the port handler returns nullopt, the two check-box handlers return no outcome, and the
    // file is never created. The same user handler does store once SetStartupDone has run, so that
    // call must come before any edit that is meant to be kept.
    void handlersStoreNothingDuringStartup() {
        TestSandbox sandbox;
        FakeDialogs dialogs;
        marelkon::ScopedService<marelkon::Dialogs> dialogsScope(dialogs);
        SettingsFields fields;
        for (const Field field : {Field::User, Field::Password, Field::Prefix, Field::Suffix,
                                  Field::ProxyName, Field::LoginName, Field::LoginPassword}) {
            Edit(fields, field, QStringLiteral("wert"));
        }
        QCOMPARE(fields.ProxyPortTB_LostFocus(QStringLiteral("0")), std::nullopt);
        QVERIFY(!fields.ProxyChk_Click(true, true).has_value());
        QVERIFY(!fields.LoginChk_Click(true, true).has_value());
        fields.PUMModeChk_Click(true);
        QVERIFY(!SettingsFileExists(sandbox));

        fields.SetStartupDone();
        fields.TPUserTB_Change(QStringLiteral("a@b.de"));
        QCOMPARE(Stored(SettingName::kUser), QStringLiteral("a@b.de"));
    }

    // Each row names a field, its setting key, the typed text, the expected stored text and
    // whether the value is kept scrambled. Only plain blanks are trimmed from the ends: inner
    // blanks and a leading tab stay. The proxy login password is stored untrimmed, and both
    // passwords are stored scrambled.
    void storingRules_data() {
        QTest::addColumn<Field>("field");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("scrambled");
        QTest::newRow("main address trimmed") << Field::User << SettingName::kUser << " ich@web.de "
                                              << "ich@web.de" << false;
        QTest::newRow("main address emptied") << Field::User << SettingName::kUser << ""
                                              << "" << false;
        QTest::newRow("service password trimmed, scrambled")
            << Field::Password << SettingName::kPassword << " geheim "
            << "geheim" << true;
        QTest::newRow("prefix trimmed, inner blank kept")
            << Field::Prefix << SettingName::kPrefix << "  mein shop "
            << "mein shop" << false;
        QTest::newRow("suffix trimmed") << Field::Suffix << SettingName::kSuffix << " x "
                                        << "x" << false;
        QTest::newRow("proxy name trimmed")
            << Field::ProxyName << SettingName::kProxyName << " proxy.lan "
            << "proxy.lan" << false;
        QTest::newRow("login name trimmed")
            << Field::LoginName << SettingName::kLoginName << " hans "
            << "hans" << false;
        QTest::newRow("proxy password keeps its blanks")
            << Field::LoginPassword << SettingName::kLoginPassword << " pw "
            << " pw " << true;
        QTest::newRow("tab is not a blank") << Field::User << SettingName::kUser << "\tich@web.de "
                                            << "\tich@web.de" << false;
    }
    void storingRules() {
        QFETCH(Field, field);
        QFETCH(QString, key);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(bool, scrambled);
        TestSandbox sandbox;
        SettingsFields fields;
        fields.SetStartupDone();
        Edit(fields, field, typed);
        const QString raw = Stored(key);
        // A scrambled value differs from the plain text and takes 4 characters per plain character
        // plus 4 more. So "geheim" (6 characters) is stored as 28 characters and " pw " (4) as 20.
        // Descrambling with false must give the expected text back.
        if (scrambled) {
            QVERIFY(raw != stored);
            QCOMPARE(raw.size(), (stored.size() + 1) * 4);
            QCOMPARE(marelkon::ScrambleText(raw, false), stored);
        } else {
            QCOMPARE(raw, stored);
        }
    }

    // Writes every field through its handler after startup, then has a fresh SettingsFields load
    // them back. The port "0443" is both returned and loaded as "443", and the trailing blank of
    // the login password survives. The purpose notes setting, written directly, ends up in notes,
    // so LoadSettings also fills the PurposeNotes it is given.
    void storedValuesLoadBack() {
        TestSandbox sandbox;
        SettingsFields fields;
        fields.SetStartupDone();
        fields.TPUserTB_Change(QStringLiteral("ich@web.de"));
        fields.TPPassTB_LostFocus(QStringLiteral("Paßwort"));
        fields.NeuAdrPrefixTB_LostFocus(QStringLiteral("shop"));
        fields.NeuAdrSuffixTB_LostFocus(QStringLiteral("2024"));
        // Ticking proxy, with login unticked, gives an outcome after startup, and the switch is
        // stored.
        QVERIFY(fields.ProxyChk_Click(true, false).has_value());
        fields.ProxyNameTB_LostFocus(QStringLiteral("proxy.lan"));
        QCOMPARE(fields.ProxyPortTB_LostFocus(QStringLiteral("0443")), QStringLiteral("443"));
        QVERIFY(fields.LoginChk_Click(true, true).has_value());
        fields.LoginNameTB_LostFocus(QStringLiteral("hans"));
        fields.LoginPasswortTB_LostFocus(QStringLiteral("pw "));
        fields.PUMModeChk_Click(true);
        marelkon::SaveAppSetting(SettingName::kPurposeNotes,
                                 marelkon::ScrambleText(QStringLiteral("a@x.de\tShop"), true));

        PurposeNotes notes;
        const SettingsValues values = SettingsFields().LoadSettings(notes);
        QCOMPARE(values.mainAddress, QStringLiteral("ich@web.de"));
        QCOMPARE(values.password, QStringLiteral("Paßwort"));
        QCOMPARE(values.prefix, QStringLiteral("shop"));
        QCOMPARE(values.suffix, QStringLiteral("2024"));
        QVERIFY(values.useProxy);
        QCOMPARE(values.proxyName, QStringLiteral("proxy.lan"));
        QCOMPARE(values.proxyPort, QStringLiteral("443"));
        QVERIFY(values.useLogin);
        QCOMPARE(values.loginName, QStringLiteral("hans"));
        QCOMPARE(values.loginPassword, QStringLiteral("pw "));
        QVERIFY(values.menuCascading);
        QCOMPARE(notes.Entries(), QStringList{QStringLiteral("a@x.de\tShop")});
    }

    // On loading, the port shown is the number at the start of the stored text, without the 1 to
    // 65535 rule of the handler. "0443" gives 443, "abc" gives 0 rather than 8080, and "81x" gives
    // 81.
    void loadedPortIsTheStoredNumber_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("leading zero") << "0443"
                                      << "443";
        QTest::newRow("letters") << "abc"
                                 << "0";
        QTest::newRow("number then letters") << "81x"
                                             << "81";
    }
    void loadedPortIsTheStoredNumber() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        TestSandbox sandbox;
        marelkon::SaveAppSetting(SettingName::kProxyPort, stored);
        PurposeNotes notes;
        QCOMPARE(SettingsFields().LoadSettings(notes).proxyPort, shown);
    }

    // The handler reads the number at the start of the typed text. It returns and stores that
    // number when it lies from 1 to 65535, and 8080 otherwise. "0" and "65536" fall outside and
    // give 8080, while 32768 and 65535 are kept. Letters or an empty field give 8080, "81ab" gives
    // 81, and "442.5" is a tie that rounds to the even 442.
    void portRule_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("port");
        QTest::newRow("zero") << "0"
                              << "8080";
        QTest::newRow("too high") << "70000"
                                  << "8080";
        QTest::newRow("letters pasted") << "abc"
                                        << "8080";
        QTest::newRow("empty") << ""
                               << "8080";
        QTest::newRow("leading zero dropped") << "0443"
                                              << "443";
        QTest::newRow("lowest") << "1"
                                << "1";
        QTest::newRow("above the old 16-bit limit") << "32768"
                                                    << "32768";
        QTest::newRow("highest") << "65535"
                                 << "65535";
        QTest::newRow("one above") << "65536"
                                   << "8080";
        QTest::newRow("tie rounds to even") << "442.5"
                                            << "442";
        QTest::newRow("digits then letters") << "81ab"
                                             << "81";
        // An 11-digit number is out of range and gives 8080, not a value wrapped into range.
        QTest::newRow("huge") << "99999999999"
                              << "8080";
    }
    void portRule() {
        QFETCH(QString, typed);
        QFETCH(QString, port);
        TestSandbox sandbox;
        SettingsFields fields;
        fields.SetStartupDone();
        // For each row the returned port and the stored one must agree.
        QCOMPARE(fields.ProxyPortTB_LostFocus(typed), port);
        QCOMPARE(Stored(SettingName::kProxyPort), port);
    }

    // Only the ten ASCII digits and backspace (character 8) pass. A blank, a minus, a letter and
    // the superscript two are refused.
    void keyFilter_data() {
        QTest::addColumn<QChar>("typed");
        QTest::addColumn<bool>("passes");
        QTest::newRow("backspace") << QChar(8) << true;
        QTest::newRow("0") << QChar(u'0') << true;
        QTest::newRow("9") << QChar(u'9') << true;
        QTest::newRow("letter") << QChar(u'a') << false;
        QTest::newRow("blank") << QChar(u' ') << false;
        QTest::newRow("minus") << QChar(u'-') << false;
        QTest::newRow("superscript two") << QChar(u'\u00b2') << false;
    }
    void keyFilter() {
        QFETCH(QChar, typed);
        QFETCH(bool, passes);
        FakeDialogs dialogs;
        marelkon::ScopedService<marelkon::Dialogs> dialogsScope(dialogs);
        QCOMPARE(SettingsFields().ProxyPortTB_KeyPress(typed), passes);
        // Each refused key beeps exactly once, and a key that passes never beeps.
        QCOMPARE(dialogs.beeps, passes ? 0 : 1);
    }

    // Each row gives the two switches and the four control flags expected back. With proxy off,
    // every flag is off, even when login is ticked. Proxy alone sets the first two flags, and
    // proxy with login sets all four.
    void updateProxyControls_data() {
        QTest::addColumn<bool>("proxy");
        QTest::addColumn<bool>("login");
        QTest::addColumn<ProxyControls>("expected");
        QTest::newRow("neither") << false << false << ProxyControls{false, false, false, false};
        QTest::newRow("login without proxy is unticked")
            << false << true << ProxyControls{false, false, false, false};
        QTest::newRow("proxy only") << true << false << ProxyControls{true, true, false, false};
        QTest::newRow("proxy with login") << true << true << ProxyControls{true, true, true, true};
    }
    void updateProxyControls() {
        QFETCH(bool, proxy);
        QFETCH(bool, login);
        QFETCH(ProxyControls, expected);
        QCOMPARE(UpdateProxyControls(proxy, login), expected);
    }

    // Unticking proxy stores "0" for proxy and also for login, although login was stored as "1"
    // before, and turns all four flags off. It also asks for a restart of the program's own
    // executable with the single argument "/phoenix", which the command-line tests treat as a
    // restart.
    void untickingProxyUnticksLoginAndRestarts() {
        TestSandbox sandbox;
        SettingsFields fields;
        fields.SetStartupDone();
        QVERIFY(fields.LoginChk_Click(true, true).has_value());
        QCOMPARE(Stored(SettingName::kUseLogin), QStringLiteral("1"));

        const auto outcome = fields.ProxyChk_Click(false, true);
        QVERIFY(outcome.has_value());
        QCOMPARE(Stored(SettingName::kUseProxy), QStringLiteral("0"));
        QCOMPARE(Stored(SettingName::kUseLogin), QStringLiteral("0"));
        QCOMPARE(outcome->controls, (ProxyControls{false, false, false, false}));
        QCOMPARE(outcome->restart.program, marelkon::ExePath());
        QCOMPARE(outcome->restart.arguments, QStringList{QStringLiteral("/phoenix")});
    }

    // Ticking proxy stores "1" for it but leaves the login key unwritten, and the outcome's flags
    // match UpdateProxyControls(true, false).
    void tickingProxyKeepsUseLoginUntouched() {
        TestSandbox sandbox;
        SettingsFields fields;
        fields.SetStartupDone();
        const auto outcome = fields.ProxyChk_Click(true, false);
        QVERIFY(outcome.has_value());
        QCOMPARE(Stored(SettingName::kUseProxy), QStringLiteral("1"));
        QCOMPARE(Stored(SettingName::kUseLogin), QStringLiteral("<none>"));
        QCOMPARE(outcome->controls, (ProxyControls{true, true, false, false}));
    }

    // A password containing U+0416 is refused by both password handlers, which return false and
    // show one message each, with style 16. The first message quotes the refused character after
    // ": " and before two CRs. The service password stays "alt" as stored before, and the login
    // password is never written.
    void unstorablePasswordIsRefusedAndKeepsTheStoredOne() {
        TestSandbox sandbox;
        FakeDialogs dialogs;
        marelkon::ScopedService<marelkon::Dialogs> dialogsScope(dialogs);
        SettingsFields fields;
        fields.SetStartupDone();
        QVERIFY(fields.TPPassTB_LostFocus(QStringLiteral("alt")));
        QVERIFY(!fields.TPPassTB_LostFocus(QStringLiteral("neu\u0416")));
        QVERIFY(!fields.LoginPasswortTB_LostFocus(QStringLiteral("\u0416")));
        QCOMPARE(dialogs.messages.size(), 2);
        QCOMPARE(dialogs.messages.first().style, 16);
        QVERIFY(dialogs.messages.first().text.startsWith(QStringLiteral("Das Passwort enthält")));
        QVERIFY(dialogs.messages.first().text.contains(QStringLiteral(": \u0416\r\r")));
        QCOMPARE(marelkon::ScrambleText(Stored(SettingName::kPassword), false),
                 QStringLiteral("alt"));
        QCOMPARE(Stored(SettingName::kLoginPassword), QStringLiteral("<none>"));
    }

    // With the default service settings, the host list holds two domains and the first is
    // selected. The main-address hint is two paragraphs split by CR LF CR LF; the first names two
    // example addresses joined by " oder " and ends with " usw.". When given its own domains,
    // InitAccountTexts uses them as the host list in the order given.
    void accountTexts() {
        const AccountTexts texts =
            InitAccountTexts(MailDomains::FromSettings(ServiceSettings::Defaults()));
        QCOMPARE(texts.hostList, (QStringList{QStringLiteral("tarnpost.example"),
                                              QStringLiteral("tarnmail.example")}));
        QCOMPARE(texts.selectedHost, 0);
        const QStringList parts = texts.mainAddressHint.split(QStringLiteral("\r\n\r\n"));
        QCOMPARE(parts.size(), 2);
        QVERIFY(parts.at(0).startsWith(QStringLiteral(
            "INFO: Ihre Haupt-Email-Adresse ist die Adresse, wohin die von Tarnpost empfangenen "
            "Mails weitergeleitet werden sollen. Das ist z.B. ")));
        QVERIFY(parts.at(0).endsWith(QStringLiteral(" usw.")));
        QCOMPARE(parts.at(0).count(u'@'), 2);
        QVERIFY(parts.at(0).contains(QStringLiteral(" oder ")));
        QCOMPARE(parts.at(1),
                 QStringLiteral("Überprüfen Sie Ihre Adresse genau, denn sonst kann Ihnen a) das "
                                "Passwort nicht zugestellt werden und b) können Sie keine "
                                "Weiterleitungen Ihrer aktiven Tarnpost-Adressen empfangen!"));
        const AccountTexts own =
            InitAccountTexts({QStringLiteral("a.test"), QStringLiteral("b.test")});
        QCOMPARE(own.hostList, (QStringList{QStringLiteral("a.test"), QStringLiteral("b.test")}));
    }
};

QTEST_GUILESS_MAIN(SettingsFieldsTest)
#include "tst_settings_fields.moc"
