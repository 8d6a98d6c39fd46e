// Tarnpost's protocol layer end to end against the real service: the
// commands as the main window issues them (FakeProtocolHost stands in for the
// window), the real HTTP transfer, the service over loopback with a real
// database (SQLite; PostgreSQL when TARNPOST_TEST_DATABASE is "postgresql").
// The client takes its settings from the environment with nothing but the
// service address set, the service runs on its defaults: the two agree
// without further settings.
//
// With TARNPOST_TEST_TLS set to "nginx" the service sits behind nginx
// terminating TLS, as deployed: Tarnpost talks to https://localhost (port
// 443 of a network namespace of the test's own) and trusts the test's
// throw-away authority only; every request must reach nginx over TLS, and a
// plain listener on port 80 must hear nothing.
#include "dienst/engine/PasswordHasher.h"
#include "dienst/engine/ReplyCode.h"
#include "dienst/testing/PostgresCluster.h"
#include "dienst/testing/ServiceFixture.h"
#include "marelkon/Dialogs.h"
#include "marelkon/MessageTemplates.h"
#include "marelkon/testing/TestCertificates.h"
#include "tarnpost/protocol/CurlHttpTransfer.h"
#include "tarnpost/protocol/ReplyTexts.h"
#include "tarnpost/protocol/RequestKind.h"
#include "tarnpost/protocol/ServiceClient.h"
#include "tarnpost/shared/ServiceDefaults.h"
#include "tarnpost/testing/ConnectionTrap.h"
#include "tarnpost/testing/FakeProtocolHost.h"
#include "tarnpost/testing/HoldingRelay.h"
#include "tarnpost/testing/NginxTlsFront.h"
#include "tarnpost/testing/PrivateNetwork.h"

#include <QTest>

#include <chrono>
#include <memory>

using marelkon::FormatMessage;
using tarnpost::AddressListView;
using tarnpost::ApplicationErrorText;
using tarnpost::CommandErrorText;
using tarnpost::ServiceCommands;
using tarnpost::service::AccountStore;
using tarnpost::service::StoreStatus;
using tarnpost::service::testing::PostgresCluster;
using tarnpost::service::testing::ServiceFixture;
namespace RequestKind = tarnpost::RequestKind;
namespace Style = marelkon::MessageStyle;
namespace StatusText = tarnpost::StatusText;
namespace Code = tarnpost::service;

namespace {

// This account is opened in init for every test, and its password is read from the outbox.
const QString kMain = QStringLiteral("max@example.org");
// Shared defaults of the client and the service. initTestCase clears the override variables, so
// the client uses these values as well.
const QString kDomain1 = tarnpost::shared::kDomain1.defaultValue;
const QString kDomain2 = tarnpost::shared::kDomain2.defaultValue;
const QString kSupport = tarnpost::shared::kSupport.defaultValue;
// Colons, "&", "+" and umlauts travel in the reply; LF becomes CR LF on the page.
const QString kNews = QStringLiteral("Grüße vom Dienst: Wartung Sonntag & Montag\n"
                                     "10:00 + 11:00 Uhr, danach läuft alles wie gewohnt.");
// For example, "Montag\n10:00" becomes "Montag\r\n10:00", as the account report shows it.
const QString kNewsOnThePage = QString(kNews).replace(u'\n', QStringLiteral("\r\n"));

// The variables cleared in initTestCase. TARNPOST_SERVICE_URL is not among them, because init sets
// it for each test.
const char* const kOtherVariables[] = {
    tarnpost::shared::kDomain1.variable,        tarnpost::shared::kDomain2.variable,
    tarnpost::shared::kQuerySignature.variable, tarnpost::shared::kResponseSignature.variable,
    tarnpost::shared::kSupport.variable,        tarnpost::shared::kWebsite.variable,
};

// For example, Address("shop") gives "shop@" followed by kDomain1.
QString Address(const QString& localPart, const QString& domain = kDomain1) {
    return localPart + u'@' + domain;
}

// Tarnpost as far as the protocol reaches: the real transfer and commands,
// the recording host as the window (with the pages' entry actions).
struct Tarnpost {
    // Member order matters: client is built from http and host, so both must be declared, and
    // therefore constructed, before it.
    tarnpost::CurlHttpTransfer http;
    tarnpost::testing::FakeProtocolHost host;
    tarnpost::ServiceClient client{http, host}; // settings from the environment

    // Page entries trigger their commands here as on the window. A log-on that shows page 3 or 4
    // therefore goes on to request its list.
    Tarnpost() { host.AttachPageEntryActions(client.Commands()); }
    ServiceCommands& Commands() { return client.Commands(); }
    // Waits (bounded) until the whole chain of requests has run.
    [[nodiscard]] bool WaitUntilIdle() {
        // This polls transfer activity for up to 30 s and returns false on timeout. Callers wrap
        // it in QVERIFY.
        return QTest::qWaitFor([this] { return !client.Transfer().IsActive(); }, 30'000);
    }
    [[nodiscard]] QString LastMessage() const {
        // Returns an empty string when no dialog has been shown.
        return host.dialogs.messages.isEmpty() ? QString() : host.dialogs.messages.last().text;
    }
};

} // namespace

// Every test function and data row gets a fresh service, a freshly opened account and a new
// Tarnpost from init. cleanup removes them and, behind TLS, checks nginx's access log and the
// plain port.
class EndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensAnAccountAndLogsOn();
    void refusesPasswordRequests_data();
    void refusesPasswordRequests();
    void reportsTheAccount_data();
    void reportsTheAccount();
    void refusesLogOn_data();
    void refusesLogOn();
    void passwordsTravelIntact_data();
    void passwordsTravelIntact();
    void createsAnAddress();
    void lateAddIsFoundAtTheService_data();
    void lateAddIsFoundAtTheService();
    void refusesNewAddresses_data();
    void refusesNewAddresses();
    void handsListsToTheWindow_data();
    void handsListsToTheWindow();
    void changesAndClearsExpiryDates();
    void refusesExpiryDatesNotAhead_data();
    void refusesExpiryDatesNotAhead();
    void deletesMarkedAddresses();
    void movesTheAccount();
    void offersTheTopUpPageToTrialAccounts();
    void refusesNewMainAddresses_data();
    void refusesNewMainAddresses();
    void keepsEverythingAcrossARestart();
    void expiresAddresses();

private:
    // Creates an address directly at the service (not through Tarnpost); a
    // second later, so that lists show them in the order they were created.
    void AddAtService(const QString& localPart, const QString& domain = kDomain1,
                      const QString& expiry = {}) {
        // The arguments of "add" are, in order: main address, password, local part, domain, main
        // address again, expiry. Anything other than the ok code fails the test at this point.
        QCOMPARE(service_->Code(QStringLiteral("add"),
                                {kMain, password_, localPart, domain, kMain, expiry}),
                 int(Code::kOk));
        // This moves the service's test clock, not real time, so the next address gets a later
        // creation time.
        service_->Clock().AdvanceSeconds(1);
    }
    // The account's list as the service has it now.
    QByteArray ListAtService(const QString& main = kMain) {
        // Returns the raw body of the reply, so tests can compare it byte for byte before and
        // after a request.
        return service_->Send(QStringLiteral("list"), {main, password_, main}).body;
    }
    AccountStore& Store() { return service_->Store(); }

    // Set only when PostgreSQL is chosen. When it is null, the service runs on SQLite.
    std::unique_ptr<PostgresCluster> postgres_;
    // Counts up so that each test gets its own database: tarnpost_e2e_1, tarnpost_e2e_2, and so
    // on.
    int databases_ = 0;
    std::unique_ptr<ServiceFixture> service_;
    QString password_; // kMain's, from the outbox
    std::unique_ptr<Tarnpost> tarnpost_;

    // Behind nginx with TLS (TARNPOST_TEST_TLS=nginx).
    struct TlsFront {
        // The test authority. It issues the certificate that nginx serves.
        marelkon::testing::TestCertificates authority;
        marelkon::testing::TestCertificates::Issued certificate;
        tarnpost::testing::NginxTlsFront nginx;
        // Listens on port 80 and counts connections. cleanup expects the count to be zero.
        tarnpost::testing::ConnectionTrap plainPort;
    };
    std::unique_ptr<TlsFront> tls_;
};

void EndToEndTest::initTestCase() {
    // The client's defaults must be what the service runs on: nothing else set.
    for (const char* variable : kOtherVariables) {
        qunsetenv(variable);
    }
    // PostgreSQL has to run before init can create a database for each test.
    if (qEnvironmentVariable("TARNPOST_TEST_DATABASE") == u"postgresql") {
        postgres_ = std::make_unique<PostgresCluster>();
        if (!postgres_->Start()) {
            // A skip in initTestCase skips every test in the class.
            QSKIP(qPrintable(QStringLiteral("Kein PostgreSQL-Server für den Test: ") +
                             postgres_->SkipReason()));
        }
    }
    if (qEnvironmentVariable("TARNPOST_TEST_TLS") == u"nginx") {
        using tarnpost::testing::PrivateNetworkProblem;
        // PrivateNetworkProblem holds what main got when it tried to enter the namespace. Any text
        // means it failed, and the test stops here.
        QVERIFY2(PrivateNetworkProblem().isEmpty(), qPrintable(PrivateNetworkProblem()));
        tls_ = std::make_unique<TlsFront>();
        QString error;
        QVERIFY2(tls_->authority.Create(&error), qPrintable(error));
        const auto issued = tls_->authority.Issue({QStringLiteral("DNS:localhost")}, false, &error);
        QVERIFY2(issued, qPrintable(error));
        tls_->certificate = *issued;
        // This points TLS verification at the test authority's file.
        qputenv("SSL_CERT_FILE", tls_->authority.AuthorityFile().toUtf8());
        QVERIFY(tls_->plainPort.Listen(80));
    }
}

void EndToEndTest::init() {
    service_ = std::make_unique<ServiceFixture>();
    // The news is set before Start, because the running service sends what it was started with.
    service_->Settings().news = kNews;
    if (postgres_) {
        // Each test gets a new database, whose connection string is written into the settings
        // before Start.
        QVERIFY2(postgres_->CreateDatabase(QStringLiteral("tarnpost_e2e_%1").arg(++databases_),
                                           &service_->Settings().database),
                 qPrintable(postgres_->SkipReason()));
    }
    QString error;
    QVERIFY2(service_->Start(&error), qPrintable(error));
    // This must happen before the Tarnpost below is built, because the client reads its service
    // address from the environment when it is constructed.
    qputenv("TARNPOST_SERVICE_URL", service_->BaseUrl().toString().toUtf8());
    if (tls_) {
        // nginx terminates TLS on port 443 and forwards requests to the service's loopback port.
        QVERIFY2(tls_->nginx.Start({.certificateFile = tls_->certificate.certificateFile,
                                    .keyFile = tls_->certificate.keyFile,
                                    .port = 443,
                                    .upstreamPort = quint16(service_->BaseUrl().port())}),
                 qPrintable(tls_->nginx.Log()));
        // This replaces the direct address, so every request from the client goes through nginx.
        qputenv("TARNPOST_SERVICE_URL", "https://localhost");
    }
    // An empty password means the account could not be opened, and init fails the test.
    password_ = service_->OpenAccount(kMain);
    QVERIFY(!password_.isEmpty());
    tarnpost_ = std::make_unique<Tarnpost>();
    // These host fields stand for what the user has typed into the window's fields.
    tarnpost_->host.mainAddress = kMain;
    tarnpost_->host.password = password_;
}

void EndToEndTest::cleanup() {
    // The client goes first, then nginx, and the service last.
    tarnpost_.reset();
    if (tls_) {
        tls_->nginx.Stop();
        const QStringList requests = tls_->nginx.AccessLog();
        // A test that passed must have sent at least one request through nginx. A failed test is
        // excused.
        QVERIFY(!requests.isEmpty() || QTest::currentTestFailed());
        for (const QString& request : requests) {
            // Each logged request must start with a TLS protocol version.
            QVERIFY2(request.startsWith(QStringLiteral("TLSv1.")), qPrintable(request));
        }
        QCOMPARE(tls_->plainPort.Connections(), 0);
    }
    service_.reset();
}

void EndToEndTest::opensAnAccountAndLogsOn() {
    auto& host = tarnpost_->host;
    host.mainAddress = QStringLiteral("  Neu@Example.NET "); // the field is read trimmed
    // A stale password that requesting a new one must clear.
    host.password = QStringLiteral("alt");
    tarnpost_->Commands().RequestNewPassword();
    QVERIFY(tarnpost_->WaitUntilIdle());
    // After the request, the password field is emptied.
    QVERIFY(host.password.isEmpty());
    QCOMPARE(host.statusPanel, QStringLiteral("Passwort wurde angefordert."));
    QVERIFY(host.accountReports.last().startsWith(
        QStringLiteral("Das neue Passwort wurde angefordert: Bitte prüfen Sie Ihren Posteingang")));
    QVERIFY(host.dialogs.messages.isEmpty());

    // The password mail lands in the outbox.
    const QString password = service_->LatestPassword(QStringLiteral("neu@example.net"));
    QVERIFY(!password.isEmpty());
    host.password = password;
    // Tab 5 is the Konto page, which the log-on must show afterwards.
    host.requestedTab = 5;
    tarnpost_->Commands().RequestAuth();
    QVERIFY(tarnpost_->WaitUntilIdle());
    QVERIFY(tarnpost_->Commands().ReportValid());
    QCOMPARE(tarnpost_->Commands().AccountLevel(), QStringLiteral("Probe"));
    QCOMPARE(host.shownPages.last(), 5);
    QCOMPARE(host.accountReports.last(), tarnpost_->Commands().AccountReportText());
    QVERIFY(tarnpost_->Commands().AccountReportText().contains(
        QStringLiteral("Probe-Account mit 0 aktiven und 20 freien Adressen")));
    QCOMPARE(host.statusPanel, StatusText::kOk);
    QVERIFY(host.dialogs.messages.isEmpty());
}

void EndToEndTest::refusesPasswordRequests_data() {
    QTest::addColumn<QString>("mainAddress");
    QTest::addColumn<int>("code");
    // Both rows are refused before any mail is sent.
    QTest::newRow("a Tarnpost address")
        << Address(QStringLiteral("max")) << int(Code::kMainIsServiceAddress);
    QTest::newRow("domain without mailer")
        << QStringLiteral("max@localhost") << int(Code::kMainDomainUnknown);
}

void EndToEndTest::refusesPasswordRequests() {
    QFETCH(QString, mainAddress);
    QFETCH(int, code);
    auto& host = tarnpost_->host;
    host.mainAddress = mainAddress;
    tarnpost_->Commands().RequestNewPassword();
    QVERIFY(tarnpost_->WaitUntilIdle());
    // The expected text is built with the same helper that the client uses.
    const QString error = CommandErrorText(RequestKind::kNewPassword, code, kSupport);
    QCOMPARE(tarnpost_->LastMessage(), ApplicationErrorText(error));
    QCOMPARE(host.accountReports.last(), FormatMessage(error));
    QCOMPARE(host.statusPanel, StatusText::kApplicationError);
    // Only the mail for the account opened in init exists, so a refused request sends no password
    // mail.
    QCOMPARE(service_->Mails().size(), 1); // only kMain's
}

void EndToEndTest::reportsTheAccount_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("freeCount");
    QTest::addColumn<QString>("versionLine");
    QTest::addColumn<QString>("levelLine");
    QTest::addColumn<QString>("versionText");
    const QString current = QStringLiteral("Sie benutzen die aktuellste Version von Tarnpost");
    const QString newer = QStringLiteral("Es liegt bereits eine neuere Version von Tarnpost "
                                         "vor.\r\n  Weitere Infos unter WWW.TARNPOST.EXAMPLE");
    // Level 0 is a trial account. Version 3.2 counts as current, which is the case for a client at
    // 3.2.
    QTest::newRow("trial, same version")
        << 0 << 19 << QStringLiteral("3.2")
        << QStringLiteral("Probe-Account mit 1 aktiven und 19 freien Adressen") << current;
    // The versions compare number by number, not as text: 3.10 is newer than 3.2 because 10 > 2,
    // although "3.10" < "3.2" as strings.
    QTest::newRow("silver, newer version 3.10")
        << 250 << 10 << QStringLiteral("3.10")
        << QStringLiteral("Silber-Account mit 1 aktiven und 10 freien Adressen") << newer;
    // An older version in the service's line is still reported as current.
    QTest::newRow("gold, older version")
        << 1000 << 500 << QStringLiteral("3.1")
        << QStringLiteral("Gold-Account mit 1 aktiven und 500 freien Adressen") << current;
}

void EndToEndTest::reportsTheAccount() {
    QFETCH(int, level);
    QFETCH(int, freeCount);
    QFETCH(QString, versionLine);
    QFETCH(QString, levelLine);
    QFETCH(QString, versionText);
    // The version line only takes effect when the service starts, so the service is restarted. The
    // account and its password survive the restart.
    service_->Settings().versionLine = versionLine;
    QString error;
    QVERIFY2(service_->Restart(&error), qPrintable(error));
    // One address at the service gives "1 aktiven" in the level line.
    AddAtService(QStringLiteral("shop"));
    QCOMPARE(Store().SetLevel(kMain, level), StoreStatus::kOk);
    QCOMPARE(Store().SetFreeCount(kMain, freeCount), StoreStatus::kOk);

    tarnpost_->Commands().RequestAuth();
    QVERIFY(tarnpost_->WaitUntilIdle());
    // The exact layout is three sections, each with a heading, separated by CR LF pairs.
    QCOMPARE(tarnpost_->Commands().AccountReportText(),
             QStringLiteral("Ihr aktueller Tarnpost-Status:\r\n  ") + levelLine +
                 QStringLiteral("\r\n\r\nVersionsprüfung:\r\n  ") + versionText +
                 QStringLiteral("\r\n\r\nNews und Anwender-Infos:\r\n") + kNewsOnThePage);
    QCOMPARE(tarnpost_->host.accountReports.last(), tarnpost_->Commands().AccountReportText());
}

void EndToEndTest::refusesLogOn_data() {
    QTest::addColumn<QString>("mainAddress");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("requestedTab");
    QTest::addColumn<int>("code");
    QTest::newRow("wrong password, Konto")
        << kMain << QStringLiteral("falsch") << 5 << int(Code::kWrongPassword);
    // The empty value is left out: the service sees the main address alone.
    QTest::newRow("no password, Neu") << kMain << QString() << 2 << int(Code::kWrongPassword);
    // An unknown main address gets its own code, distinct from the wrong password.
    QTest::newRow("no account, Ändern") << QStringLiteral("niemand@example.net")
                                        << QStringLiteral("x") << 3 << int(Code::kNoAccount);
}

void EndToEndTest::refusesLogOn() {
    QFETCH(QString, mainAddress);
    QFETCH(QString, password);
    QFETCH(int, requestedTab);
    QFETCH(int, code);
    auto& host = tarnpost_->host;
    host.mainAddress = mainAddress;
    host.password = password;
    host.requestedTab = requestedTab;
    tarnpost_->Commands().RequestAuth();
    QVERIFY(tarnpost_->WaitUntilIdle());
    QVERIFY(!tarnpost_->Commands().ReportValid());
    QCOMPARE(tarnpost_->Commands().LastAuthCode(), code);
    // Whatever tab was requested, a failed log-on shows only page 5 and requests no list.
    QCOMPARE(host.shownPages, QList<int>{5}); // the Konto page, no list request
    QVERIFY(host.filledLists.isEmpty());
    QCOMPARE(host.accountReports.last(),
             FormatMessage(tarnpost::LogOnProblemTemplate(code, kSupport)));
    // Only when the user asked for a page other than Konto is a dialog added.
    if (requestedTab == 5) {
        QVERIFY(host.dialogs.messages.isEmpty());
    } else {
        QCOMPARE(tarnpost_->LastMessage(),
                 ApplicationErrorText(QStringLiteral("Sie konnten nicht angemeldet werden.")));
    }
}

void EndToEndTest::passwordsTravelIntact_data() {
    QTest::addColumn<QString>("password"); // as the service keeps it
    QTest::addColumn<QString>("typed");    // as the field holds it
    // These are characters that form encoding would alter if they were not escaped.
    QTest::newRow("ampersand, plus, blank, umlauts")
        << QStringLiteral("Grüße & +mehr") << QStringLiteral("Grüße & +mehr");
    QTest::newRow("percent, hash, equals")
        << QStringLiteral("100%#a=b") << QStringLiteral("100%#a=b");
    // Blanks around the password are trimmed by the client; blanks inside are kept.
    QTest::newRow("blanks around are trimmed")
        << QStringLiteral("innen mit Blank") << QStringLiteral("  innen mit Blank ");
}

void EndToEndTest::passwordsTravelIntact() {
    QFETCH(QString, password);
    QFETCH(QString, typed);
    // The pending hash is stored directly, bypassing the mail, and dated with the service clock's
    // current time.
    QCOMPARE(Store().AddPendingHash(kMain, tarnpost::service::PasswordHasher::Hash(password),
                                    service_->Clock().Now().toSecsSinceEpoch()),
             StoreStatus::kOk);
    auto& host = tarnpost_->host;

    // One character more: refused as a wrong password, not as a malformed request.
    host.password = typed.trimmed() + u'&';
    tarnpost_->Commands().RequestAuth();
    QVERIFY(tarnpost_->WaitUntilIdle());
    QCOMPARE(tarnpost_->Commands().LastAuthCode(), int(Code::kWrongPassword));

    // The typed value is sent as the field holds it, blanks included.
    host.password = typed;
    tarnpost_->Commands().RequestAuth();
    QVERIFY(tarnpost_->WaitUntilIdle());
    QCOMPARE(tarnpost_->Commands().LastAuthCode(), int(Code::kOk));
    QVERIFY(tarnpost_->Commands().ReportValid());
}

void EndToEndTest::createsAnAddress() {
    auto& host = tarnpost_->host;
    // The purpose contains "&", "+" and umlauts. The expiry is sent in its wire form, dd.mm.yy.
    host.newAddress = {.localPart = QStringLiteral("zeitung.abo"),
                       .domain = kDomain2,
                       .purpose = QStringLiteral("Bücher & Zeitschriften + Hörbücher"),
                       .expiryWireDate = QStringLiteral("24.12.30")};
    tarnpost_->Commands().RequestAdd();
    QVERIFY(tarnpost_->WaitUntilIdle());
    const QString address = Address(QStringLiteral("zeitung.abo"), kDomain2);
    QCOMPARE(host.statusPanel, QStringLiteral("Neue Adresse angelegt und in der Zwischenablage."));
    QCOMPARE(host.clipboardAtNotice, address);
    QCOMPARE(host.purposeNotes.size(), 1);
    QCOMPARE(host.purposeNotes[0].address, address);
    QCOMPARE(host.purposeNotes[0].purpose, host.newAddress.purpose);
    // The two sentences are separated by "\r\r".
    QCOMPARE(host.createdNotices,
             QStringList{QStringLiteral("Die Adresse ") + address +
                         QStringLiteral(" wurde erfolgreich beantragt.\r\rIn etwa 60 Sekunden "
                                        "können Sie über die neue Adresse verfügen.")});
    QVERIFY(host.dialogs.messages.isEmpty());

    // Hiding the window refreshes the menu list, which now holds it.
    tarnpost_->Commands().RequestMenuList();
    QVERIFY(tarnpost_->WaitUntilIdle());
    // Each menu entry is the address, a ";" and its expiry date.
    QCOMPARE(host.savedMenuLists, QStringList{address + QStringLiteral(";24.12.30")});
}

void EndToEndTest::lateAddIsFoundAtTheService_data() {
    QTest::addColumn<bool>("cancelled");
    // The transfer times out on its own, after the watchdog has run.
    QTest::newRow("timed out") << false;
    // The user cancels while the transfer is still waiting.
    QTest::newRow("cancelled") << true;
}

// A slow proxy keeps the service's answer to "add" from Tarnpost: once the
// transfer times out (long after the watchdog), or once the user stops
// waiting, the list shows the address was created, and Tarnpost treats it so.
void EndToEndTest::lateAddIsFoundAtTheService() {
    QFETCH(bool, cancelled);
    if (tls_) {
        // The relay cannot sit between nginx and the service.
        QSKIP("the relay speaks plain HTTP");
    }
    tarnpost::testing::HoldingRelay relay;
    // The relay forwards to the service but holds back replies to requests containing "&add&".
    QVERIFY(relay.Listen(quint16(service_->BaseUrl().port()), "&add&"));
    // A new Tarnpost is built after this, so its client reads the relay's address.
    qputenv("TARNPOST_SERVICE_URL", "http://127.0.0.1:" + QByteArray::number(relay.Port()));
    tarnpost_ = std::make_unique<Tarnpost>();
    tarnpost_->host.mainAddress = kMain;
    tarnpost_->host.password = password_;
    auto& host = tarnpost_->host;
    host.newAddress = {.localPart = QStringLiteral("spaet"),
                       .domain = kDomain1,
                       .purpose = QStringLiteral("Langsamer Shop"),
                       .expiryWireDate = QString()};
    const QString address = Address(QStringLiteral("spaet"));
    // In the timeout row the transfer gives up after 3 s. In the cancel row, 60 s leaves the
    // cancel to happen first.
    tarnpost_->http.SetTransferTimeout(std::chrono::seconds(cancelled ? 60 : 3));

    tarnpost_->Commands().RequestAdd();
    // One held reply means the service has already created the address.
    QTRY_COMPARE_WITH_TIMEOUT(relay.HeldReplies(), 1, 10'000); // created, the answer is stuck
    if (cancelled) {
        QVERIFY(tarnpost_->Commands().CancelWaitingRequest());
    } else {
        // The watchdog timer is driven by hand. The loop runs kWatchdogTicks + 1 times because of
        // "<=".
        for (int tick = 0; tick <= tarnpost::RequestTransfer::kWatchdogTicks; ++tick) {
            tarnpost_->client.Transfer().Form1_Ticker_Timer();
        }
    }
    QVERIFY(tarnpost_->WaitUntilIdle());
    QVERIFY2(host.dialogs.messages.isEmpty(), qPrintable(tarnpost_->LastMessage()));
    QCOMPARE(host.statusPanel, QStringLiteral("Neue Adresse angelegt und in der Zwischenablage."));
    QCOMPARE(host.clipboardAtNotice, address);
    QCOMPARE(host.purposeNotes.size(), 1);
    QCOMPARE(host.purposeNotes[0].address, address);
    QCOMPARE(host.purposeNotes[0].purpose, QStringLiteral("Langsamer Shop"));
    QCOMPARE(host.createdNotices.size(), 1);
    // Without an expiry, the entry ends in a bare ";".
    QCOMPARE(host.savedMenuLists, QStringList{address + u';'});

    // Trying it again is answered as created, and uses up no second address.
    QCOMPARE(service_->Code(QStringLiteral("add"), {kMain, password_, QStringLiteral("spaet"),
                                                    kDomain1, kMain, QString()}),
             int(Code::kOk));
    // The list ends with this address followed by an empty date.
    QVERIFY(ListAtService().endsWith(":0::" + address.toUtf8() + ';'));
}

void EndToEndTest::refusesNewAddresses_data() {
    QTest::addColumn<QString>("localPart");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("freeCount");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("expiry");
    const QString shop = QStringLiteral("shop");
    // Level 0 is trial, as in reportsTheAccount_data.
    const int trial = 0;
    // Level 1000 is gold.
    const int gold = 1000;
    const int plenty = 20;
    QTest::newRow("foreign domain") << shop << QStringLiteral("evil.example") << trial << plenty
                                    << int(Code::kDomainNotAllowed) << QString();
    QTest::newRow("no local part")
        << QString() << kDomain1 << trial << plenty << int(Code::kLocalPartInvalid) << QString();
    QTest::newRow("ampersand") << QStringLiteral("a&b") << kDomain1 << trial << plenty
                               << int(Code::kLocalPartInvalid) << QString();
    QTest::newRow("plus") << QStringLiteral("a+b") << kDomain1 << trial << plenty
                          << int(Code::kLocalPartInvalid) << QString();
    QTest::newRow("blank") << QStringLiteral("mein shop") << kDomain1 << trial << plenty
                           << int(Code::kLocalPartInvalid) << QString();
    QTest::newRow("umlaut") << QStringLiteral("grüße") << kDomain1 << trial << plenty
                            << int(Code::kLocalPartInvalid) << QString();
    QTest::newRow("taken") << QStringLiteral("vorhanden") << kDomain1 << trial << plenty
                           << int(Code::kAddressTaken) << QString();
    QTest::newRow("reserved") << QStringLiteral("postmaster") << kDomain1 << trial << plenty
                              << int(Code::kAddressTaken) << QString();
    // With no free addresses left, a trial account gets a different code than a gold one.
    QTest::newRow("trial account used up")
        << shop << kDomain1 << trial << 0 << int(Code::kNoFreeAddresses) << QString();
    QTest::newRow("gold account used up")
        << shop << kDomain1 << gold << 0 << int(Code::kSupplyUsedUp) << QString();
    // The service's clock stands at 14.06.30: an expiry must lie after today.
    QTest::newRow("expiry today") << shop << kDomain1 << trial << plenty
                                  << int(Code::kExpiryNotAhead) << "14.06.30";
    // A date years in the past gets the same code as today's date.
    QTest::newRow("expiry in the past")
        << shop << kDomain1 << trial << plenty << int(Code::kExpiryNotAhead) << "10.10.26";
}

void EndToEndTest::refusesNewAddresses() {
    QFETCH(QString, localPart);
    QFETCH(QString, domain);
    QFETCH(int, level);
    QFETCH(int, freeCount);
    QFETCH(int, code);
    QFETCH(QString, expiry);
    // "vorhanden" belongs to another account: the account's own address
    // would be answered as created.
    const QString other = QStringLiteral("erika@example.org");
    // The second account exists only to own "vorhanden".
    const QString otherPassword = service_->OpenAccount(other);
    QCOMPARE(
        service_->Code(QStringLiteral("add"), {other, otherPassword, QStringLiteral("vorhanden"),
                                               kDomain1, other, QString()}),
        int(Code::kOk));
    // One second later, so the ordering of creation times stays distinct.
    service_->Clock().AdvanceSeconds(1);
    // Each row sets its own level and number of free addresses before the request.
    QCOMPARE(Store().SetLevel(kMain, level), StoreStatus::kOk);
    QCOMPARE(Store().SetFreeCount(kMain, freeCount), StoreStatus::kOk);
    // The list is taken before the request, to prove afterwards that it is unchanged.
    const QByteArray listBefore = ListAtService();

    auto& host = tarnpost_->host;
    host.newAddress = {.localPart = localPart,
                       .domain = domain,
                       .purpose = QStringLiteral("Zweck"),
                       .expiryWireDate = expiry};
    tarnpost_->Commands().RequestAdd();
    QVERIFY(tarnpost_->WaitUntilIdle());
    // Exactly one dialog, shown in the critical style.
    QCOMPARE(host.dialogs.messages.size(), 1);
    QCOMPARE(host.dialogs.messages[0].style, int(Style::kCritical));
    QCOMPARE(host.dialogs.messages[0].text,
             ApplicationErrorText(CommandErrorText(RequestKind::kAdd, code, kSupport)));
    QCOMPARE(host.statusPanel, StatusText::kApplicationError);
    QVERIFY(host.clipboard.text.isEmpty());
    QVERIFY(host.purposeNotes.isEmpty());
    QVERIFY(host.createdNotices.isEmpty());
    // A refused add leaves the list unchanged byte for byte.
    QCOMPARE(ListAtService(), listBefore);
}

void EndToEndTest::handsListsToTheWindow_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("change page") << int(RequestKind::kChangeList);
    QTest::newRow("delete page") << int(RequestKind::kDeleteList);
    // The menu list is saved and then the window quits.
    QTest::newRow("menu, then quit") << int(RequestKind::kMenuList);
}

void EndToEndTest::handsListsToTheWindow() {
    QFETCH(int, kind);
    AddAtService(QStringLiteral("shop"), kDomain1, QStringLiteral("24.12.30"));
    AddAtService(QStringLiteral("1234-5678"), kDomain2);
    // A local part and domain in mixed case are listed lowercased, as the last line of expected
    // shows.
    AddAtService(QStringLiteral("Verein.Info"), QStringLiteral("TarnPost.Example"));
    const QString expected = QStringLiteral("shop@tarnpost.example;24.12.30\n"
                                            "1234-5678@tarnmail.example;\n"
                                            "verein.info@tarnpost.example;");
    auto& host = tarnpost_->host;
    if (kind == RequestKind::kMenuList) {
        // With quitRequested set, saving the menu list is followed by exactly one quit.
        host.quitRequested = true;
        tarnpost_->Commands().RequestMenuList();
        QVERIFY(tarnpost_->WaitUntilIdle());
        QCOMPARE(host.savedMenuLists, QStringList{expected});
        QCOMPARE(host.quits, 1);
        return;
    }
    // Entering the page logs on first; the log-on's reply asks for the list.
    host.requestedTab = kind == RequestKind::kChangeList ? 3 : 4;
    tarnpost_->Commands().RequestAuth();
    QVERIFY(tarnpost_->WaitUntilIdle());
    QCOMPARE(host.filledLists.size(), 1);
    QCOMPARE(host.filledLists[0].view,
             kind == RequestKind::kChangeList ? AddressListView::Change : AddressListView::Delete);
    QCOMPARE(host.filledLists[0].addressList, expected);
    QCOMPARE(host.statusPanel, QStringLiteral("Liste erneuert."));
}

void EndToEndTest::changesAndClearsExpiryDates() {
    AddAtService(QStringLiteral("shop"));
    auto& host = tarnpost_->host;
    host.selectedChangeAddress = Address(QStringLiteral("shop"));
    host.changeExpiryWireDate = QStringLiteral("01.02.31");
    // true sets the date from changeExpiryWireDate; false clears it.
    tarnpost_->Commands().RequestDateChange(true);
    QVERIFY(tarnpost_->WaitUntilIdle());
    QCOMPARE(host.filledLists.last().addressList, QStringLiteral("shop@tarnpost.example;01.02.31"));
    QCOMPARE(host.statusPanel, QStringLiteral("Liste erneuert."));

    tarnpost_->Commands().RequestDateChange(false);
    QVERIFY(tarnpost_->WaitUntilIdle());
    QCOMPARE(host.filledLists.last().addressList, QStringLiteral("shop@tarnpost.example;"));
    QVERIFY(host.dialogs.messages.isEmpty());

    // An address the account does not have: the error, and the list is reloaded all the same.
    host.selectedChangeAddress = Address(QStringLiteral("fehlt"));
    tarnpost_->Commands().RequestDateChange(true);
    QVERIFY(tarnpost_->WaitUntilIdle());
    QCOMPARE(tarnpost_->LastMessage(),
             ApplicationErrorText(
                 CommandErrorText(RequestKind::kDateChange, Code::kNoSuchEntry, kSupport)));
    // Three fills: the two successful changes and the reload that follows the error.
    QCOMPARE(host.filledLists.size(), 3);
    QCOMPARE(host.filledLists.last().addressList, QStringLiteral("shop@tarnpost.example;"));
}

// A date that is not after today is refused with its own text; the address
// keeps its old date (the purge would otherwise delete it on the spot).
void EndToEndTest::refusesExpiryDatesNotAhead_data() {
    QTest::addColumn<QString>("expiry");
    QTest::newRow("yesterday") << QStringLiteral("13.06.30");
    QTest::newRow("today") << QStringLiteral("14.06.30");
    QTest::newRow("years ago") << QStringLiteral("10.10.26");
}

void EndToEndTest::refusesExpiryDatesNotAhead() {
    QFETCH(QString, expiry);
    // The address starts with a valid future date, which must survive the refusal.
    AddAtService(QStringLiteral("shop"), kDomain1, QStringLiteral("24.12.30"));
    auto& host = tarnpost_->host;
    host.selectedChangeAddress = Address(QStringLiteral("shop"));
    host.changeExpiryWireDate = expiry;
    tarnpost_->Commands().RequestDateChange(true);
    QVERIFY(tarnpost_->WaitUntilIdle());
    QCOMPARE(host.dialogs.messages.size(), 1);
    QCOMPARE(host.dialogs.messages[0].text,
             QStringLiteral("Fehler beim Ändern des Verfallsdatums:\r\r»Das Verfallsdatum liegt in "
                            "der Vergangenheit. Bitte wählen Sie ein Datum ab morgen.«\r\r"
                            "Bitte überprüfen Sie Ihre Eingaben ..."));
    QCOMPARE(host.filledLists.last().addressList, QStringLiteral("shop@tarnpost.example;24.12.30"));
    service_->Clock().AdvanceDays(1); // the next request purges what has expired
    // A day later the address still carries its old date and is listed, so the refused date was
    // never stored.
    QCOMPARE(ListAtService(), QByteArray("tpr-m4w8q2z6:0::shop@tarnpost.example;24.12.30"));
}

void EndToEndTest::deletesMarkedAddresses() {
    AddAtService(QStringLiteral("alt1"));
    AddAtService(QStringLiteral("alt2"));
    // A minute passes, making alt1 and alt2 old enough to delete. neu is created after that
    // minute.
    service_->Clock().AdvanceSeconds(60);
    AddAtService(QStringLiteral("neu")); // too new to be deleted yet
    auto& host = tarnpost_->host;
    host.deleteRows = {{Address(QStringLiteral("alt1")), true},
                       {Address(QStringLiteral("alt2")), false},
                       {Address(QStringLiteral("neu")), true}};
    tarnpost_->Commands().DeleteMarkedAddresses();
    QVERIFY(tarnpost_->WaitUntilIdle());
    // Both marked rows report this status text, the refused one included.
    QCOMPARE(host.statusTexts.count(QStringLiteral("Adresse gelöscht.")), 2);
    QCOMPARE(host.statusPanel, QStringLiteral("Liste erneuert."));
    QCOMPARE(host.filledLists.size(), 1);
    QCOMPARE(host.filledLists[0].view, AddressListView::Delete);
    // alt2 was not marked and stays. neu was refused and stays.
    QCOMPARE(host.filledLists[0].addressList,
             QStringLiteral("alt2@tarnpost.example;\nneu@tarnpost.example;"));
    // The refusal is reported with the refill.
    QCOMPARE(host.filledLists[0].notDeletedReport, QStringLiteral("neu@tarnpost.example\r"));
    // Once reported with the refill, the list of addresses not deleted is empty again.
    QVERIFY(tarnpost_->Commands().NotDeletedAddresses().isEmpty());

    // A minute later it goes.
    service_->Clock().AdvanceSeconds(60);
    host.deleteRows = {{Address(QStringLiteral("alt2")), false},
                       {Address(QStringLiteral("neu")), true}};
    tarnpost_->Commands().DeleteMarkedAddresses();
    QVERIFY(tarnpost_->WaitUntilIdle());
    // Now only the unmarked address is left, and nothing is reported as not deleted.
    QCOMPARE(host.filledLists.last().addressList, QStringLiteral("alt2@tarnpost.example;"));
    QVERIFY(host.filledLists.last().notDeletedReport.isEmpty());
}

void EndToEndTest::movesTheAccount() {
    const QString newMain = QStringLiteral("max@example.com");
    AddAtService(QStringLiteral("shop"));
    // Level 250, a silver account. A trial account would get the top-up offer instead, as in the
    // next test.
    QCOMPARE(Store().SetLevel(kMain, 250), StoreStatus::kOk);
    auto& host = tarnpost_->host;
    // The queued input answers the prompt for the new main address.
    host.dialogs.QueueInput(newMain);
    tarnpost_->Commands().AskNewMainAddress();
    QVERIFY(tarnpost_->WaitUntilIdle());
    const QString moved =
        QStringLiteral("Ihre neue Haupt-Email-Adresse max@example.com wurde übernommen.");
    QCOMPARE(host.dialogs.messages.size(), 1);
    QCOMPARE(host.dialogs.messages[0].text, moved);
    QCOMPARE(host.dialogs.messages[0].style, int(Style::kInformation));
    // The host's field now holds the new address.
    QCOMPARE(host.mainAddress, newMain);
    // The log-on that follows uses the new address.
    QVERIFY(tarnpost_->Commands().ReportValid());
    QCOMPARE(tarnpost_->Commands().AccountLevel(), QStringLiteral("Silber"));
    QVERIFY(tarnpost_->Commands().AccountReportText().contains(
        QStringLiteral("Silber-Account mit 1 aktiven")));
    // The old main address no longer has an account at the service.
    QCOMPARE(service_->Code(QStringLiteral("auth"), {kMain, password_}), int(Code::kNoAccount));
    // The list is reached through the new address, with the address created before the move.
    QCOMPARE(ListAtService(newMain), QByteArray("tpr-m4w8q2z6:0::shop@tarnpost.example;"));
}

void EndToEndTest::offersTheTopUpPageToTrialAccounts() {
    auto& host = tarnpost_->host;
    // The account is still at its trial level, so the prompt ends in the top-up question, which is
    // answered yes.
    host.dialogs.QueueInput(QStringLiteral("max@example.com"));
    host.dialogs.QueueAnswer(marelkon::MessageAnswer::kYes);
    tarnpost_->Commands().AskNewMainAddress();
    QVERIFY(tarnpost_->WaitUntilIdle());
    QCOMPARE(host.dialogs.messages.size(), 1);
    QCOMPARE(host.dialogs.messages[0].text, tarnpost::TrialAccountText());
    // The question is shown with yes and no buttons.
    QCOMPARE(host.dialogs.messages[0].style, Style::kQuestion | Style::kYesNo);
    QCOMPARE(host.shell.opened.size(), 1);
    QCOMPARE(host.shell.opened[0].target,
             QStringLiteral("https://www.tarnpost.example/?upgrade=max@example.org"));
    // Nothing was moved: the field and the account at the service stay as they were.
    QCOMPARE(host.mainAddress, kMain);
    QCOMPARE(service_->Code(QStringLiteral("auth"), {kMain, password_}), int(Code::kOk));
}

void EndToEndTest::refusesNewMainAddresses_data() {
    QTest::addColumn<QString>("newMain");
    QTest::addColumn<int>("code");
    QTest::newRow("777 another account's")
        << QStringLiteral("eve@example.net") << int(Code::kNewMainTaken);
    QTest::newRow("713 a Tarnpost address")
        << Address(QStringLiteral("max"), kDomain2) << int(Code::kNewMainIsServiceAddress);
    QTest::newRow("714 domain without mailer")
        << QStringLiteral("max@intranet") << int(Code::kNewMainDomainUnknown);
}

void EndToEndTest::refusesNewMainAddresses() {
    QFETCH(QString, newMain);
    QFETCH(int, code);
    // This account makes the "another account's" row a taken address.
    QVERIFY(!service_->OpenAccount(QStringLiteral("eve@example.net")).isEmpty());
    // A non-trial level, so the request reaches the service rather than ending in the top-up
    // offer.
    QCOMPARE(Store().SetLevel(kMain, 100), StoreStatus::kOk);
    auto& host = tarnpost_->host;
    host.dialogs.QueueInput(newMain);
    tarnpost_->Commands().AskNewMainAddress();
    QVERIFY(tarnpost_->WaitUntilIdle());
    QCOMPARE(tarnpost_->LastMessage(),
             ApplicationErrorText(CommandErrorText(RequestKind::kRename, code, kSupport)));
    if (code == Code::kNewMainTaken) {
        // This refusal also points the user to support.
        QVERIFY(tarnpost_->LastMessage().contains(kSupport));
    }
    // After a refusal, the field and the account at the service stay as they were.
    QCOMPARE(host.mainAddress, kMain);
    QCOMPARE(service_->Code(QStringLiteral("auth"), {kMain, password_}), int(Code::kOk));
}

void EndToEndTest::keepsEverythingAcrossARestart() {
    auto& host = tarnpost_->host;
    host.newAddress = {.localPart = QStringLiteral("shop"),
                       .domain = kDomain1,
                       .purpose = {},
                       .expiryWireDate = QStringLiteral("24.12.30")};
    tarnpost_->Commands().RequestAdd();
    QVERIFY(tarnpost_->WaitUntilIdle());
    // The clock moves on so the two addresses list in the order they were created.
    service_->Clock().AdvanceSeconds(1);
    host.newAddress = {.localPart = QStringLiteral("verein"),
                       .domain = kDomain2,
                       .purpose = {},
                       .expiryWireDate = {}};
    tarnpost_->Commands().RequestAdd();
    QVERIFY(tarnpost_->WaitUntilIdle());
    // Both adds were confirmed before the restart.
    QCOMPARE(host.createdNotices.size(), 2);

    QString error;
    QVERIFY2(service_->Restart(&error), qPrintable(error));

    // The same Tarnpost, still logged on with the same password.
    host.requestedTab = 4;
    tarnpost_->Commands().RequestAuth();
    QVERIFY(tarnpost_->WaitUntilIdle());
    QVERIFY(tarnpost_->Commands().AccountReportText().contains(
        QStringLiteral("Probe-Account mit 2 aktiven und 18 freien Adressen")));
    QCOMPARE(host.filledLists.size(), 1);
    QCOMPARE(host.filledLists[0].addressList,
             QStringLiteral("shop@tarnpost.example;24.12.30\nverein@tarnmail.example;"));
    // Just created before the restart, still too new to be deleted after it.
    host.deleteRows = {{Address(QStringLiteral("shop")), true}};
    tarnpost_->Commands().DeleteMarkedAddresses();
    QVERIFY(tarnpost_->WaitUntilIdle());
    // The refused address is reported with the refill.
    QCOMPARE(host.filledLists.last().notDeletedReport, QStringLiteral("shop@tarnpost.example\r"));
}

void EndToEndTest::expiresAddresses() {
    // The service's clock stands at 14.06.30, midday.
    auto& host = tarnpost_->host;
    host.newAddress = {.localPart = QStringLiteral("bald"),
                       .domain = kDomain1,
                       .purpose = {},
                       .expiryWireDate = QStringLiteral("15.06.30")};
    tarnpost_->Commands().RequestAdd();
    QVERIFY(tarnpost_->WaitUntilIdle());
    service_->Clock().AdvanceSeconds(1);
    // A second address without an expiry, for comparison.
    AddAtService(QStringLiteral("immer"));

    // On 15.06.30 the address is still listed, with its date.
    service_->Clock().AdvanceDays(1); // its last day
    tarnpost_->Commands().RequestMenuList();
    QVERIFY(tarnpost_->WaitUntilIdle());
    QCOMPARE(host.savedMenuLists.last(),
             QStringLiteral("bald@tarnpost.example;15.06.30\nimmer@tarnpost.example;"));

    // A day after its expiry date the address is purged on the next request.
    service_->Clock().AdvanceDays(1); // gone
    host.requestedTab = 3;
    tarnpost_->Commands().RequestAuth();
    QVERIFY(tarnpost_->WaitUntilIdle());
    QVERIFY(tarnpost_->Commands().AccountReportText().contains(
        QStringLiteral("Probe-Account mit 1 aktiven und 18 freien Adressen")));
    // Only the address without an expiry is left in the list.
    QCOMPARE(host.filledLists.last().addressList, QStringLiteral("immer@tarnpost.example;"));
}

// The namespace only when the test runs behind nginx: it must be entered
// before any thread starts.
int main(int argc, char* argv[]) {
    if (qEnvironmentVariable("TARNPOST_TEST_TLS") == u"nginx") {
        // The result is kept for initTestCase, which fails the test when it holds any text.
        tarnpost::testing::PrivateNetworkProblem() = tarnpost::testing::EnterPrivateNetwork();
    }
    QCoreApplication app(argc, argv);
    EndToEndTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_end_to_end.moc"
