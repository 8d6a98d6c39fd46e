// The service under abuse and faults, over real HTTP on loopback: the
// limits on password mail and on guessed log-ons, the client behind a
// trusted proxy, mail that cannot be delivered, a PostgreSQL server that
// restarts, and values and paths read exactly as given.
#include "dienst/engine/PasswordHasher.h"
#include "dienst/engine/ReplyCode.h"
#include "dienst/program/ProgramOptions.h"
#include "dienst/testing/PostgresCluster.h"
#include "dienst/testing/ServiceFixture.h"
#include "dienst/testing/ServiceProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QTest>

#include <sys/mount.h>

using namespace tarnpost::service;
using namespace tarnpost::service::testing;

namespace {

// Tests the service's limits and failure behaviour through ServiceFixture, which serves it over
// HTTP on loopback with a clock the test can advance, and through raw requests, a separate
// PostgreSQL server and the program binary itself. WarningCounter replaces the Qt message handler
// while it lives and counts the log messages that contain a given text. RawGet builds the literal
// HTTP request that RawExchange sends. Each test sets its limits in Settings before Start, then
// checks reply codes and, where relevant, the mails written, the stored account or the log.
const QString kMain = QStringLiteral("max@example.org");
const QString kOther = QStringLiteral("eve@example.net");

// Counts the service's log lines that contain a text, while it lives.
class WarningCounter {
public:
    // Text, count and previous handler are static because the installed handler is a plain
    // function, so only one counter may live at a time. Enabling the info level of tarnpost.dienst
    // lets those messages reach the handler.
    explicit WarningCounter(QString text) {
        text_ = std::move(text);
        count_ = 0;
        previous_ = qInstallMessageHandler(&WarningCounter::Handle);
        QLoggingCategory::setFilterRules(QStringLiteral("tarnpost.dienst.info=true"));
    }
    // Turns the info level off again and restores the handler found at construction.
    ~WarningCounter() {
        QLoggingCategory::setFilterRules(QStringLiteral("tarnpost.dienst.info=false"));
        qInstallMessageHandler(previous_);
    }
    WarningCounter(const WarningCounter&) = delete;
    WarningCounter& operator=(const WarningCounter&) = delete;
    [[nodiscard]] int Count() const { return count_; }

private:
    // Every message is matched against the text; info messages are then swallowed, and all other
    // types go on to the previous handler.
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (message.contains(text_)) {
            ++count_;
        }
        if (type != QtInfoMsg) {
            previous_(type, context, message);
        }
    }
    static inline QString text_;
    // Atomic so that no increment is lost when messages are logged from another thread.
    static inline std::atomic<int> count_ = 0;
    static inline QtMessageHandler previous_ = nullptr;
};

// The query follows a fixed prefix in the request line. The extra headers, each ending in CRLF, go
// before Connection: close, which ends the exchange after one reply. For example, query "reqpw&x"
// gives "GET /?<prefix>&reqpw&x HTTP/1.1".
QByteArray RawGet(const QByteArray& query, const QByteArray& extra = {}) {
    return "GET /?tpq-a7c3k9x2&" + query + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra +
           "Connection: close\r\n\r\n";
}

} // namespace

class ServiceLimitsTest : public QObject {
    Q_OBJECT

private slots:
    void limitsPasswordMailPerAddressAndClient();
    void keepsEveryMailedPasswordForADay();
    void removesAccountsNeverLoggedOnTo();
    void backsOffAfterFailedLogOns();
    void takesTheClientFromATrustedProxyOnly();
    void mailsBothAddressesWhenTheAccountMoves();
    void replacesOlderArgon2HashesOnLogOn();
    void refusesPasswordMailWhenTheOutboxIsFull();
    void survivesAPostgresRestart();
    void keepsALeadingByteOrderMark();
    void readsPathsWithAColonAsFiles();
};

// With three mails per address and five per client within the hour, three requests for one address
// succeed and the fourth is refused without a mail. After 3601 s those are outside the window, so
// that address succeeds again and, together with a to d, makes five client requests. e is the
// sixth and is refused, and the failed log-on shows that it created no account.
void ServiceLimitsTest::limitsPasswordMailPerAddressAndClient() {
    ServiceFixture service;
    service.Settings().abuse.passwordRequestsPerAddress = 3;
    service.Settings().abuse.passwordRequestsPerClient = 5;
    QVERIFY(service.Start());
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(service.Code(QStringLiteral("reqpw"), {kMain}), int(kOk));
    }
    QCOMPARE(service.Code(QStringLiteral("reqpw"), {kMain}), int(kAddressRequestLimit));
    QCOMPARE(service.Mails().size(), 3);
    // Refused requests do not count: the owner's hour is not prolonged.
    service.Clock().AdvanceSeconds(3601);
    QCOMPARE(service.Code(QStringLiteral("reqpw"), {kMain}), int(kOk));
    // Per client: four more addresses are one too many within the hour.
    QCOMPARE(service.Code(QStringLiteral("reqpw"), {QStringLiteral("a@example.org")}), int(kOk));
    QCOMPARE(service.Code(QStringLiteral("reqpw"), {QStringLiteral("b@example.org")}), int(kOk));
    QCOMPARE(service.Code(QStringLiteral("reqpw"), {QStringLiteral("c@example.org")}), int(kOk));
    QCOMPARE(service.Code(QStringLiteral("reqpw"), {QStringLiteral("d@example.org")}), int(kOk));
    QCOMPARE(service.Code(QStringLiteral("reqpw"), {QStringLiteral("e@example.org")}),
             int(kClientRequestLimit));
    QCOMPARE(service.Code(QStringLiteral("auth"), {QStringLiteral("e@example.org"), "x"}),
             int(kNoAccount));
}

// Passwords mailed for one address stay pending side by side: logging on with one voids the
// others, and one left unused expires after a day while the current password keeps working.
void ServiceLimitsTest::keepsEveryMailedPasswordForADay() {
    ServiceFixture service;
    QVERIFY(service.Start());
    const QString first = service.OpenAccount(kMain);
    const QString second = service.OpenAccount(kMain); // a stranger asked again
    QVERIFY(!first.isEmpty() && !second.isEmpty() && first != second);
    // The owner still logs on with the first; then the second is void.
    QCOMPARE(service.Code(QStringLiteral("auth"), {kMain, first}), int(kOk));
    QCOMPARE(service.Code(QStringLiteral("auth"), {kMain, second}), int(kWrongPassword));
    // A mailed password unused for a day is void; the current one stays.
    const QString late = service.OpenAccount(kMain);
    service.Clock().AdvanceSeconds(24 * 3600 + 1);
    QCOMPARE(service.Code(QStringLiteral("auth"), {kMain, late}), int(kWrongPassword));
    QCOMPARE(service.Code(QStringLiteral("auth"), {kMain, first}), int(kOk));
}

// Eight days later, housekeeping removes only the account whose mailed password was never used,
// and the account that was logged on to keeps working.
void ServiceLimitsTest::removesAccountsNeverLoggedOnTo() {
    ServiceFixture service;
    QVERIFY(service.Start());
    const QString password = service.OpenAccount(kMain);
    QVERIFY(!service.OpenAccount(kOther).isEmpty());
    QCOMPARE(service.Code(QStringLiteral("auth"), {kMain, password}), int(kOk));
    service.Clock().AdvanceDays(8);
    QCOMPARE(service.RunHousekeeping().removedAccounts, 1);
    QCOMPARE(service.Code(QStringLiteral("auth"), {kOther, QStringLiteral("x")}), int(kNoAccount));
    QCOMPARE(service.Code(QStringLiteral("auth"), {kMain, password}), int(kOk));
}

// With three free failures per account, the three wrong passwords start a back-off that two
// seconds outlast. With six free failures per client, those three plus the three unknown accounts
// reach the client limit, so the right password is held back again.
void ServiceLimitsTest::backsOffAfterFailedLogOns() {
    ServiceFixture service;
    service.Settings().abuse.freeLogonFailures = 3;
    service.Settings().abuse.freeClientLogonFailures = 6;
    QVERIFY(service.Start());
    const QString password = service.OpenAccount(kMain);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(service.Code(QStringLiteral("auth"), {kMain, QStringLiteral("falsch")}),
                 int(kWrongPassword));
    }
    // Even the right password waits: nothing is checked during the back-off.
    QCOMPARE(service.Code(QStringLiteral("auth"), {kMain, password}), int(kLogonBackOff));
    service.Clock().AdvanceSeconds(2);
    QCOMPARE(service.Code(QStringLiteral("auth"), {kMain, password}), int(kOk));
    // Per client: guesses at unknown accounts count too.
    QCOMPARE(service.Code(QStringLiteral("auth"), {QStringLiteral("a@example.org"), "x"}),
             int(kNoAccount));
    QCOMPARE(service.Code(QStringLiteral("auth"), {QStringLiteral("b@example.org"), "x"}),
             int(kNoAccount));
    QCOMPARE(service.Code(QStringLiteral("auth"), {QStringLiteral("c@example.org"), "x"}),
             int(kNoAccount));
    QCOMPARE(service.Code(QStringLiteral("auth"), {kMain, password}), int(kLogonBackOff));
}

// With one password mail per client, the client is first taken from the connection and the
// forwarded header is ignored: the failed log-on is logged for loopback, and the second mail
// request is refused as that client's second. After loopback is listed in trustedProxies and the
// service restarts, the address in the header is used instead.
void ServiceLimitsTest::takesTheClientFromATrustedProxyOnly() {
    ServiceFixture service;
    service.Settings().abuse.passwordRequestsPerClient = 1;
    QVERIFY(service.Start());
    const QByteArray forwarded = "X-Forwarded-For: 198.51.100.7\r\n";
    {
        const WarningCounter logged(QStringLiteral("Anmeldung fehlgeschlagen von 127.0.0.1"));
        QVERIFY(RawExchange(service.Port(), RawGet("auth&nobody@example.org&x", forwarded))
                    .received.endsWith("tpr-m4w8q2z6:190"));
        QCOMPARE(logged.Count(), 1);
    }
    QVERIFY(RawExchange(service.Port(), RawGet("reqpw&a@example.org", forwarded))
                .received.endsWith("tpr-m4w8q2z6:0"));
    QVERIFY(RawExchange(service.Port(), RawGet("reqpw&b@example.org", forwarded))
                .received.endsWith("tpr-m4w8q2z6:121"));

    service.Settings().trustedProxies = {QHostAddress(QHostAddress::LocalHost)};
    QVERIFY(service.Restart());
    {
        const WarningCounter logged(QStringLiteral("Anmeldung fehlgeschlagen von 198.51.100.7"));
        QVERIFY(RawExchange(service.Port(), RawGet("auth&nobody@example.org&x", forwarded))
                    .received.endsWith("tpr-m4w8q2z6:190"));
        QCOMPARE(logged.Count(), 1);
    }
    // Each client behind the proxy has its own limit.
    QVERIFY(RawExchange(service.Port(), RawGet("reqpw&b@example.org", forwarded))
                .received.endsWith("tpr-m4w8q2z6:0"));
    QVERIFY(RawExchange(service.Port(),
                        RawGet("reqpw&c@example.org", "X-Forwarded-For: 198.51.100.8\r\n"))
                .received.endsWith("tpr-m4w8q2z6:0"));
}

// Sets newAccountLevel to 100 before the account is opened, then uses hearen to move the account
// from the main address to the other. Three mails are expected: the password mail from OpenAccount
// and one for each address, which is why the search starts after the first.
void ServiceLimitsTest::mailsBothAddressesWhenTheAccountMoves() {
    ServiceFixture service;
    service.Settings().newAccountLevel = 100;
    QVERIFY(service.Start());
    const QString password = service.OpenAccount(kMain);
    QCOMPARE(service.Code(QStringLiteral("hearen"), {kMain, password, kMain, kOther}), int(kOk));
    const QStringList mails = service.Mails();
    QCOMPARE(mails.size(), 3);
    for (const QString& to : {kMain, kOther}) {
        // Each address needs its own mail with its To line, the new main address, the fixed date
        // shown and the support address.
        QVERIFY(std::any_of(mails.begin() + 1, mails.end(), [&](const QString& mail) {
            return mail.contains(QStringLiteral("\nTo: ") + to + u'\n') &&
                   mail.contains(QStringLiteral("auf die neue Haupt-Adresse eve@example.net")) &&
                   mail.contains(QStringLiteral("am 14.06.2030 um 12:00 Uhr")) &&
                   mail.contains(QStringLiteral("support@tarnpost.example"));
        }));
    }
}

// The password is stored again as a minimal-cost Argon2 hash. The next successful log-on must
// leave a hash that IsCurrent accepts and that does not contain the password in plain text, and
// the password must still work after the swap.
void ServiceLimitsTest::replacesOlderArgon2HashesOnLogOn() {
    ServiceFixture service;
    QVERIFY(service.Start());
    const QString password = service.OpenAccount(kMain);
    const PasswordHasher argon(HashCost::Minimal());
    QCOMPARE(service.Store().AcceptPassword(kMain, argon.SlowHash(password)), StoreStatus::kOk);
    QCOMPARE(service.Code(QStringLiteral("auth"), {kMain, password}), int(kOk));
    Account account;
    QCOMPARE(service.Store().FindAccount(kMain, &account), StoreStatus::kOk);
    QVERIFY(PasswordHasher::IsCurrent(account.passwordHash));
    QVERIFY(!account.passwordHash.contains(password));
    QCOMPARE(service.Code(QStringLiteral("auth"), {kMain, password}), int(kOk));
}

// The outbox is either a 16 KiB tmpfs filled to the brim, which needs the right to mount, or a
// path below a plain file, which cannot be created. Either way the password mail cannot be
// written.
void ServiceLimitsTest::refusesPasswordMailWhenTheOutboxIsFull() {
    ServiceFixture service;
    QTemporaryDir small;
    QVERIFY(small.isValid());
    const QByteArray mountPoint = QFile::encodeName(small.path());
    const bool mounted = ::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=16k") == 0;
    if (mounted) {
        // A full disk.
        QFile filler(small.filePath(QStringLiteral("filler")));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        // Writes 1 KiB blocks until a write or flush fails, which leaves the small filesystem
        // full.
        while (filler.write(QByteArray(1024, 'x')) == 1024 && filler.flush()) {
        }
        service.Settings().outbox = small.path();
    } else {
        // Without root: an outbox that cannot be made.
        QFile blocker(small.filePath(QStringLiteral("datei")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        service.Settings().outbox = small.filePath(QStringLiteral("datei/postausgang"));
    }
    QVERIFY(service.Start());
    // A mail that cannot be written fails the request as an internal error.
    QCOMPARE(service.Code(QStringLiteral("reqpw"), {kMain}), int(kInternalError));
    // Nothing half-written, no account that nobody can use.
    QCOMPARE(service.Mails().size(), 0);
    QCOMPARE(service.Code(QStringLiteral("auth"), {kMain, QStringLiteral("x")}), int(kNoAccount));
    service.Stop();
    if (mounted) {
        QCOMPARE(::umount(mountPoint.constData()), 0);
    }
}

// Uses its own PostgreSQL server so that it can be stopped and started while the service keeps
// running.
void ServiceLimitsTest::survivesAPostgresRestart() {
    PostgresCluster postgres;
    if (!postgres.Start()) {
        QSKIP(qPrintable(postgres.SkipReason()));
    }
    ServiceFixture service;
    QVERIFY2(postgres.CreateDatabase(QStringLiteral("neustart"), &service.Settings().database),
             qPrintable(postgres.SkipReason()));
    QVERIFY(service.Start());
    const QString password = service.OpenAccount(kMain);
    QCOMPARE(service.Code(QStringLiteral("auth"), {kMain, password}), int(kOk));

    QVERIFY2(postgres.StopServer(), qPrintable(postgres.SkipReason()));
    {
        const WarningCounter logged(QStringLiteral("Datenbank"));
        QElapsedTimer elapsed;
        elapsed.start();
        // Thirty log-ons fail in quick succession; the count may exceed the elapsed whole seconds
        // by two, so a run of 0.8 s allows at most 2 messages.
        for (int i = 0; i < 30; ++i) {
            QCOMPARE(service.Code(QStringLiteral("auth"), {kMain, password}), int(kInternalError));
        }
        // A repeating failure is logged at most once a second.
        QVERIFY2(logged.Count() <= elapsed.elapsed() / 1000 + 2,
                 qPrintable(QString::number(logged.Count())));
    }
    QVERIFY2(postgres.StartServer(), qPrintable(postgres.SkipReason()));
    // The service must reconnect on its own. The log-on is retried for up to 15 s until it
    // succeeds, and then a list shows that other commands work as well.
    QTRY_COMPARE_WITH_TIMEOUT(service.Code(QStringLiteral("auth"), {kMain, password}), int(kOk),
                              15'000);
    QCOMPARE(service.Code(QStringLiteral("list"), {kMain, password, kMain}), int(kOk));
}

void ServiceLimitsTest::keepsALeadingByteOrderMark() {
    ServiceFixture service;
    QVERIFY(service.Start());
    const QString password = service.OpenAccount(kMain);
    // U+FEFF as a one-character string, placed in front of a local part and of a main address.
    const QString mark(QChar(0xFEFF));
    // The mark stays part of the value, and the address rules refuse it.
    QCOMPARE(service.Code(QStringLiteral("add"), {kMain, password, mark + QStringLiteral("shop"),
                                                  QStringLiteral("tarnpost.example"), kMain}),
             int(kLocalPartInvalid));
    QCOMPARE(service.Code(QStringLiteral("reqpw"), {mark + kOther}), int(kMainAddressInvalid));
}

// A leading colon gets no special treatment: the parser prefixes "./" to both paths, so ":memory:"
// becomes "./:memory:". Run in a temporary folder with --account and --set-free, the binary must
// then create a file of that name there and write its report to standard error.
void ServiceLimitsTest::readsPathsWithAColonAsFiles() {
    const ParsedOptions parsed = ParseProgramOptions(
        {QStringLiteral("tarnpost-dienst"), QStringLiteral("--database"),
         QStringLiteral(":memory:"), QStringLiteral("--outbox"), QStringLiteral(":post")},
        QProcessEnvironment(), QStringLiteral("1"));
    // A null request means parsing failed, and error holds the reason.
    QVERIFY2(parsed.request, qPrintable(parsed.error));
    QCOMPARE(parsed.request->settings.database.file, QStringLiteral("./:memory:"));
    QCOMPARE(parsed.request->settings.outbox, QStringLiteral("./:post"));
    // The program opens such a file in its working folder.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess program;
    program.setWorkingDirectory(dir.path());
    program.start(ServiceBinary(),
                  {QStringLiteral("--database"), QStringLiteral(":memory:"),
                   QStringLiteral("--outbox"), QStringLiteral(":post"), QStringLiteral("--account"),
                   kMain, QStringLiteral("--set-free"), QStringLiteral("3")});
    // Allows the program up to a minute to finish.
    QVERIFY(program.waitForFinished(60'000));
    QVERIFY(QFile::exists(dir.path() + QStringLiteral("/:memory:")));
    QVERIFY(QString::fromUtf8(program.readAllStandardError()).contains(u"Ein Konto"));
}

QTEST_GUILESS_MAIN(ServiceLimitsTest)
#include "tst_service_limits.moc"
