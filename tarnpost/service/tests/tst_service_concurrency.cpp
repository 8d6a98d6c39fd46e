// Many users writing at the same moment, against the real program on SQLite
// and on a PostgreSQL server the test starts: users of their own accounts,
// several users of one account, and all of them racing for the same
// addresses. No request may fail, and afterwards every acknowledged write
// is there and nothing else, also after the service crashed right after
// its last answer.
#include "dienst/testing/LoadDriver.h"
#include "dienst/testing/PostgresCluster.h"
#include "dienst/testing/ServiceClient.h"
#include "dienst/testing/ServiceProcess.h"

#include <QDate>
#include <QSet>
#include <QTest>

#include <map>
#include <memory>

using namespace tarnpost::service::testing;

namespace {

// Starts the service either on SQLite or on a database in a PostgreSQL cluster the test starts,
// then opens kAccounts accounts with passwords taken from the mail outbox. It drives one Script
// per simulated user through the load driver, each user from its own loopback address. All the
// scripts write into one shared Acknowledged, and only for answers with code 0, so after the load
// that record is the expected final state. The service is then crashed and restarted with the same
// arguments, and each account's list must equal the expected addresses and dates exactly.
constexpr int kAccounts = 6;
constexpr int kUsersPerAccount = 2; // beside the crowd on the first account
constexpr int kCrowd = 8;           // users who share the first account
// Each round has three requests, so one user makes 54 requests; with 6*2 + 8 = 20 users the test
// expects 1080 successes.
constexpr int kRounds = 18;

QString AccountName(int account) {
    return QStringLiteral("nutzer%1@example.org").arg(account);
}

// What the users were told, as the service's answers said.
struct Acknowledged {
    // Keyed by the full address. An acknowledged add of an address already present overwrites its
    // account, which can happen only for the shared contested names, since each user's own local
    // parts carry its user number.
    std::map<QString, QString> present; // address -> account, after the acknowledged deletions
    // Has an entry only where a date change was acknowledged; an address without one is expected
    // to list with an empty date.
    std::map<QString, QString> dates;   // address -> wire date set
};

// One user's requests in order: add, change the date of what it added,
// delete every third one, and now and then race everyone for a shared name.
class Script {
public:
    // The script does not own acknowledged: every script of a run writes to the same record, which
    // must outlive them all.
    Script(QString account, QByteArray password, int user, Acknowledged* acknowledged)
        : account_(std::move(account))
        , password_(std::move(password))
        , user_(user)
        , acknowledged_(acknowledged) {}

    // Steps come in threes per round. The first adds u<user>r<round>. The second sets that
    // address's date, except in rounds 3, 7, 11 and 15, where it adds the shared streit<round>.
    // The third deletes the round's address in rounds 2, 5, 8, 11, 14 and 17 and lists otherwise.
    // For example, step 10 is round 3, second kind, so it adds streit3. Once all 54 steps are
    // used, the empty array ends this user.
    QByteArray Next() {
        if (step_ >= kRounds * 3) {
            return {};
        }
        const int round = step_ / 3;
        const int kind = step_ % 3;
        // step_ advances before the request is built, so a step already handed out is never
        // repeated.
        ++step_;
        const QByteArray who = account_.toUtf8() + '&' + password_;
        const QByteArray local = "u" + QByteArray::number(user_) + "r" + QByteArray::number(round);
        const QByteArray target = "&tarnpost.example&" + account_.toUtf8();
        if (kind == 0) {
            pending_ = {Kind::kAdd, local};
            return ServiceGet("add&" + who + '&' + local + target);
        }
        if (kind == 1) {
            if (round % 4 == 3) {
                const QByteArray shared = "streit" + QByteArray::number(round);
                pending_ = {Kind::kContested, shared};
                return ServiceGet("add&" + who + '&' + shared + target);
            }
            pending_ = {Kind::kDate, local};
            return ServiceGet("date&" + who + '&' + local + target + '&' + kDate);
        }
        if (round % 3 == 2) {
            pending_ = {Kind::kDelete, local};
            return ServiceGet("del&" + who + '&' + local + target);
        }
        pending_ = {Kind::kList, {}};
        return ServiceGet("list&" + who + '&' + account_.toUtf8());
    }

    // Judges the answer to the request that Next last returned, so the driver must call Check
    // exactly once after each Next and before the next one. Any status other than 200 becomes code
    // -1, which fails every kind.
    bool Check(int status, const QByteArray& body) {
        const int code = status == 200 ? ServiceCode(body) : -1;
        // For a list the local part is empty and this address goes unused.
        const QString address = QString::fromLatin1(pending_.local + "@tarnpost.example");
        switch (pending_.kind) {
        case Kind::kContested:
            if (code == 0) {
                acknowledged_->present[address] = account_;
            }
            // A contested add also passes on code 105, but then it records nothing.
            return code == 0 || code == 105;
        case Kind::kAdd:
            if (code == 0) {
                acknowledged_->present[address] = account_;
            }
            return code == 0;
        case Kind::kDate:
            if (code == 0) {
                acknowledged_->dates[address] = QString::fromLatin1(kDate);
            }
            return code == 0;
        case Kind::kDelete:
            if (code == 0) {
                acknowledged_->present.erase(address);
                // The date goes with the address, so a deleted address leaves no expected date
                // behind.
                acknowledged_->dates.erase(address);
            }
            return code == 0;
        case Kind::kList:
            return code == 0;
        }
        // Reached only if Kind gains a value with no case here, and it counts as a failure.
        return false;
    }

    // Built once, one year from the day the test starts, in dd.MM.yy form, so that every script
    // sends and expects the same string.
    static inline QByteArray kDate =
        QDate::currentDate().addYears(1).toString(QStringLiteral("dd.MM.yy")).toLatin1();

private:
    enum class Kind { kAdd, kContested, kDate, kDelete, kList };
    struct Pending {
        Kind kind = Kind::kAdd;
        QByteArray local;
    };

    QString account_;
    QByteArray password_;
    int user_;
    Acknowledged* acknowledged_;
    int step_ = 0;
    Pending pending_;
};

// The account's addresses with their dates, as "list" answers them.
std::map<QString, QString> ListOf(const QUrl& base, const QString& account,
                                  const QString& password) {
    // The account name serves both as the login and as the account to list.
    const HttpResult result = HttpGet(ClientRequestUrl(base, "tpq-a7c3k9x2", QStringLiteral("list"),
                                                       {account, password, account}));
    std::map<QString, QString> addresses;
    const QString text = QString::fromUtf8(result.body);
    const QString prefix = QStringLiteral("tpr-m4w8q2z6:0::");
    if (!text.startsWith(prefix)) {
        // Any other answer becomes a single "?" entry holding the whole text, so the comparison
        // fails and shows what the service said.
        addresses[QStringLiteral("?")] = text;
        return addresses;
    }
    for (const QString& line : text.mid(prefix.size()).split(u'\n', Qt::SkipEmptyParts)) {
        // Each line splits at its first ';'. A line without one gives an empty date, which matches
        // an address that was never dated.
        addresses[line.section(u';', 0, 0)] = line.section(u';', 1);
    }
    return addresses;
}

} // namespace

class ServiceConcurrencyTest : public QObject {
    Q_OBJECT

private slots:
    void keepsEveryAcknowledgedWrite_data();
    void keepsEveryAcknowledgedWrite();
};

void ServiceConcurrencyTest::keepsEveryAcknowledgedWrite_data() {
    // The test runs once per storage backend.
    QTest::addColumn<bool>("postgresql");
    QTest::newRow("SQLite") << false;
    QTest::newRow("PostgreSQL") << true;
}

void ServiceConcurrencyTest::keepsEveryAcknowledgedWrite() {
    QFETCH(bool, postgresql);
    ServiceProcess service;
    QStringList arguments = {QStringLiteral("--settle-seconds"),   QStringLiteral("0"),
                             QStringLiteral("--new-account-free"), QStringLiteral("10000"),
                             QStringLiteral("--reqpw-per-client"), QStringLiteral("1000")};
    std::unique_ptr<PostgresCluster> postgres;
    if (!postgresql) {
        arguments += service.DataArguments();
    } else {
        // The PostgreSQL run still needs an outbox, because the account passwords are read from
        // the mails there.
        arguments += {QStringLiteral("--outbox"), service.Path(QStringLiteral("postausgang"))};
        postgres = std::make_unique<PostgresCluster>();
        if (!postgres->Start()) {
            // Without a runnable cluster this row is skipped rather than failed.
            QSKIP(qPrintable(postgres->SkipReason()));
        }
        tarnpost::service::DatabaseSettings database;
        QVERIFY2(postgres->CreateDatabase(QStringLiteral("gleichzeitig"), &database),
                 qPrintable(postgres->SkipReason()));
        arguments += {QStringLiteral("--database-driver"), QStringLiteral("postgresql"),
                      QStringLiteral("--pg-host"),         database.host,
                      QStringLiteral("--pg-port"),         QString::number(database.port),
                      QStringLiteral("--pg-name"),         database.name,
                      QStringLiteral("--pg-user"),         database.user};
    }
    QString error;
    QVERIFY2(service.Start(arguments, &error), qPrintable(error));
    const QString outbox = service.Path(QStringLiteral("postausgang"));

    std::vector<QString> passwords;
    for (int account = 0; account < kAccounts; ++account) {
        // The password is read right after its request, so the latest mail in the outbox belongs
        // to this account.
        const HttpResult opened = HttpGet(ClientRequestUrl(
            service.BaseUrl(), "tpq-a7c3k9x2", QStringLiteral("reqpw"), {AccountName(account)}));
        QCOMPARE(ServiceCode(opened.body), 0);
        passwords.push_back(LatestMailedPassword({outbox}));
        QVERIFY(!passwords.back().isEmpty());
    }

    Acknowledged acknowledged;
    std::vector<std::unique_ptr<Script>> scripts;
    LoadPlan plan;
    plan.port = service.Port();
    plan.durationMs = 120'000; // ends when every user is done
    const auto addUser = [&](int account) {
        // The user's index fixes both its local names and its source address, 127.0.7.(index+2),
        // so users 0 to 19 use .2 through .21.
        const int user = int(scripts.size());
        // The scripts live behind unique_ptr, so the raw pointer captured below stays valid while
        // the vector grows.
        scripts.push_back(std::make_unique<Script>(
            AccountName(account), passwords[account].toUtf8(), user, &acknowledged));
        Script* script = scripts.back().get();
        plan.users.push_back({QStringLiteral("127.0.7.%1").arg(user + 2),
                              [script] { return script->Next(); },
                              [script](int status, const QByteArray& body) {
                                  return script->Check(status, body);
                              }});
    };
    for (int account = 0; account < kAccounts; ++account) {
        for (int i = 0; i < kUsersPerAccount; ++i) {
            addUser(account);
        }
    }
    // The crowd puts account 0 at 10 users, against 2 for every other account.
    for (int i = 0; i < kCrowd; ++i) {
        addUser(0);
    }
    const LoadFigures figures = DriveLoadBesideEvents(plan);
    QVERIFY2(figures.errors == 0, figures.ErrorSummary().constData());
    // Every request of every user must have been answered and accepted, 20 * 54 in all.
    QCOMPARE(figures.successes, qint64(scripts.size()) * kRounds * 3);

    // Every contested name went to exactly one user.
    for (int round = 3; round < kRounds; round += 4) {
        QVERIFY(acknowledged.present.count(QStringLiteral("streit%1@tarnpost.example").arg(round)));
    }
    std::map<QString, std::map<QString, QString>> expected;
    for (const auto& [address, account] : acknowledged.present) {
        const auto date = acknowledged.dates.find(address);
        // The expected state is grouped by account. An account left with no addresses gets its
        // empty map from operator[] at the comparison below.
        expected[account][address] = date == acknowledged.dates.end() ? QString() : date->second;
    }
    // A commit is durable against a crash of the service once answered.
    service.Crash();
    QVERIFY2(service.Start(arguments, &error), qPrintable(error));
    for (int account = 0; account < kAccounts; ++account) {
        const QString name = AccountName(account);
        const std::map<QString, QString> listed =
            ListOf(service.BaseUrl(), name, passwords[account]);
        // This is an exact map comparison, so a lost write, an extra address or a wrong date each
        // fails it.
        QCOMPARE(listed, expected[name]);
    }
    QCOMPARE(service.Stop(), 0);
}

QTEST_GUILESS_MAIN(ServiceConcurrencyTest)
#include "tst_service_concurrency.moc"
