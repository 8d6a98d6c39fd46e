// Every command of the service over real HTTP on loopback, with a real
// database: SQLite by default, PostgreSQL when TARNPOST_TEST_DATABASE is
// "postgresql" (CTest runs both). "<P>" in a table stands for the account's
// password.
#include "dienst/engine/ReplyCode.h"
#include "dienst/testing/PostgresCluster.h"
#include "dienst/testing/ServiceFixture.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <memory>

using namespace tarnpost::service;
using tarnpost::service::testing::PostgresCluster;
using tarnpost::service::testing::ServiceFixture;

namespace {

// kMain is opened by init() for every test. kOther is opened only by tests that need a second
// account.
const QString kMain = QStringLiteral("max@example.org");
const QString kOther = QStringLiteral("eve@example.net");
// The two domains that add accepts. A mixed-case "TarnPost.example" is also accepted and listed in
// lower case.
const QString kDomain1 = QStringLiteral("tarnpost.example");
const QString kDomain2 = QStringLiteral("tarnmail.example");
// Placeholder in table rows that WithPassword swaps for the real password at run time, since rows
// are built before init() has opened the account.
const QString kPasswordMark = QStringLiteral("<P>");

// Fields parsed from an auth reply. -1 remains in every field when the reply is not a success or
// has too few fields.
struct Status {
    int level = -1;
    int freeCount = -1;
    int activeCount = -1;
};

// Takes the list by value, so the table row is left untouched. replaceInStrings also swaps the
// mark inside longer strings.
QStringList WithPassword(QStringList values, const QString& password) {
    values.replaceInStrings(kPasswordMark, password);
    return values;
}

// "address=target" for every row of the view that the mail server reads,
// read through a connection of its own as the mail server does.
QStringList ForwardingRows(const DatabaseSettings& settings) {
    // A connection name of its own, so this reader never shares a QSqlDatabase with the service
    // under test.
    const QString name = QStringLiteral("forwarding-reader");
    QStringList rows;
    {
        const bool sqlite = settings.driver == DatabaseSettings::Driver::Sqlite;
        QSqlDatabase database = QSqlDatabase::addDatabase(
            sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), name);
        // SQLite opens a file path while PostgreSQL needs a database name. The host, port, user
        // and options settings are passed either way.
        database.setDatabaseName(sqlite ? settings.file : settings.name);
        database.setHostName(settings.host);
        database.setPort(settings.port);
        database.setUserName(settings.user);
        database.setConnectOptions(settings.options);
        QSqlQuery query(database);
        if (database.open() &&
            query.exec(QStringLiteral("SELECT address, target FROM forwarding ORDER BY address"))) {
            while (query.next()) {
                rows.append(query.value(0).toString() + u'=' + query.value(1).toString());
            }
        } else {
            // A single "Fehler" row makes any comparison fail visibly when the open or the SELECT
            // fails, instead of looking like an empty view.
            rows.append(QStringLiteral("Fehler"));
        }
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

} // namespace

// init() gives every test a fresh service with kMain opened, and cleanup() destroys it. On
// PostgreSQL each test also gets a database of its own, numbered by databases_.
class ServiceCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensAnAccountAndLogsOn();
    void newPasswordKeepsTheOldOneUntilUsed();
    void refusesPasswordRequests_data();
    void refusesPasswordRequests();
    void refusesLogOn_data();
    void refusesLogOn();
    void addsAndListsAddresses();
    void refusesNewAddresses_data();
    void refusesNewAddresses();
    void refusesOtherAccountsAddresses();
    void refusesWhenNoAddressIsFree_data();
    void refusesWhenNoAddressIsFree();
    void changesAndClearsExpiryDates();
    void deletesAddressesOnceSettled();
    void deletedAddressStaysWithItsOwner();
    void mailServerSeesWhatForwardsToday();
    void movesTheAccount();
    void refusesNewMainAddresses_data();
    void refusesNewMainAddresses();
    void keepsEverythingAcrossARestart();
    void expiresAddressesAndReminds();

private:
    // Fills in password_ wherever a value holds kPasswordMark.
    QStringList Values(std::initializer_list<QString> values) const {
        return WithPassword(QStringList(values), password_);
    }
    QByteArray Reply(const QString& command, const QStringList& values) {
        return service_->Send(command, values).body;
    }
    // The reply code as ServiceFixture extracts it; the reply body is not checked here.
    int Code(const QString& command, const QStringList& values) {
        return service_->Code(command, values);
    }
    Status StatusOf(const QString& main, const QString& password);
    // list takes main address, password and the main address again.
    QByteArray ListOf(const QString& main, const QString& password) {
        return Reply(QStringLiteral("list"), {main, password, main});
    }
    // add takes main, password, local part, domain, forwarding target (always the main address
    // here) and expiry. An empty expiry lists as nothing after the ';'.
    int Add(const QString& main, const QString& password, const QString& local,
            const QString& domain, const QString& expiry = {}) {
        return Code(QStringLiteral("add"), {main, password, local, domain, main, expiry});
    }

    // postgres_ stays null on SQLite runs.
    std::unique_ptr<PostgresCluster> postgres_;
    // Only ever increases, so database names stay distinct across tests in one run.
    int databases_ = 0;
    std::unique_ptr<ServiceFixture> service_;
    QString password_; // kMain's password, opened by init()
};

void ServiceCommandsTest::initTestCase() {
    // Only the exact value "postgresql" selects PostgreSQL; anything else uses SQLite. If the
    // cluster cannot start, the whole test case is skipped with its reason.
    if (qEnvironmentVariable("TARNPOST_TEST_DATABASE") == u"postgresql") {
        postgres_ = std::make_unique<PostgresCluster>();
        if (!postgres_->Start()) {
            QSKIP(qPrintable(QStringLiteral("Kein PostgreSQL-Server für den Test: ") +
                             postgres_->SkipReason()));
        }
    }
}

// The order matters. Database settings must be filled in before Start, and the account can only be
// opened once the service runs.
void ServiceCommandsTest::init() {
    service_ = std::make_unique<ServiceFixture>();
    if (postgres_) {
        QVERIFY2(postgres_->CreateDatabase(QStringLiteral("tarnpost_%1").arg(++databases_),
                                           &service_->Settings().database),
                 qPrintable(postgres_->SkipReason()));
    }
    QString error;
    QVERIFY2(service_->Start(&error), qPrintable(error));
    // OpenAccount returns the new password, or an empty string on failure. It also produces one
    // mail, which tests count from.
    password_ = service_->OpenAccount(kMain);
    QVERIFY(!password_.isEmpty());
}

void ServiceCommandsTest::cleanup() {
    service_.reset();
}

// The reply is split on ':'. For the fresh account it reads prefix, "0", "", "0", "20", "0",
// "3.2\n…", so level 0, 20 free and 0 active. Fields 3 to 5 are read only when field 1 is "0".
Status ServiceCommandsTest::StatusOf(const QString& main, const QString& password) {
    const QList<QByteArray> fields = Reply(QStringLiteral("auth"), {main, password}).split(':');
    Status status;
    if (fields.size() >= 6 && fields[1] == "0") {
        status.level = fields[3].toInt();
        status.freeCount = fields[4].toInt();
        status.activeCount = fields[5].toInt();
    }
    return status;
}

// A fresh account gets exactly one mail to its main address and a 12-character password. Its auth
// reply carries the initial figures, followed by the configured news text.
void ServiceCommandsTest::opensAnAccountAndLogsOn() {
    QCOMPARE(service_->Mails().size(), 1);
    QVERIFY(service_->Mails()[0].contains(QStringLiteral("\nTo: max@example.org\n")));
    QCOMPARE(password_.size(), 12);
    const QByteArray expected = "tpr-m4w8q2z6:0::0:20:0:3.2\n" + service_->Settings().news.toUtf8();
    QCOMPARE(Reply(QStringLiteral("auth"), {kMain, password_}), expected);
    // The main address is found whatever its letter case.
    QCOMPARE(Code(QStringLiteral("auth"), {QStringLiteral("Max@Example.ORG"), password_}),
             int(kOk));
}

// A second OpenAccount issues a new password while the old one keeps working. After the new one is
// used once, the old one gets kWrongPassword.
void ServiceCommandsTest::newPasswordKeepsTheOldOneUntilUsed() {
    QCOMPARE(Code(QStringLiteral("auth"), {kMain, password_}), int(kOk));
    const QString second = service_->OpenAccount(kMain);
    QVERIFY(!second.isEmpty());
    QVERIFY(second != password_);
    QCOMPARE(service_->Mails().size(), 2);
    QCOMPARE(Code(QStringLiteral("auth"), {kMain, password_}), int(kOk));
    QCOMPARE(Code(QStringLiteral("auth"), {kMain, second}), int(kOk));
    QCOMPARE(Code(QStringLiteral("auth"), {kMain, password_}), int(kWrongPassword));
    QCOMPARE(Code(QStringLiteral("auth"), {kMain, second}), int(kOk));
}

// Each row is a reqpw refusal. None of them may send a mail.
void ServiceCommandsTest::refusesPasswordRequests_data() {
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<int>("code");
    QTest::newRow("no address") << QStringList() << int(kMainAddressInvalid);
    QTest::newRow("malformed address")
        << QStringList{QStringLiteral("max")} << int(kMainAddressInvalid);
    QTest::newRow("a Tarnpost address")
        << QStringList{QStringLiteral("max@tarnpost.example")} << int(kMainIsServiceAddress);
    QTest::newRow("domain without mailer")
        << QStringList{QStringLiteral("max@localhost")} << int(kMainDomainUnknown);
    QTest::newRow("two values") << QStringList{kOther, kMain} << int(kAccessDenied);
}

void ServiceCommandsTest::refusesPasswordRequests() {
    QFETCH(QStringList, values);
    QFETCH(int, code);
    QCOMPARE(Code(QStringLiteral("reqpw"), values), code);
    QCOMPARE(service_->Mails().size(), 1); // only the one of init()
}

// "password only" sends the password as the sole value, so it is taken as an unknown address.
// "more values" sends three values to auth and is refused outright.
void ServiceCommandsTest::refusesLogOn_data() {
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<int>("code");
    QTest::newRow("wrong password")
        << QStringList{kMain, QStringLiteral("falsch")} << int(kWrongPassword);
    QTest::newRow("empty password") << QStringList{kMain} << int(kWrongPassword);
    QTest::newRow("no account") << QStringList{kOther, QStringLiteral("x")} << int(kNoAccount);
    QTest::newRow("nothing") << QStringList() << int(kNoAccount);
    QTest::newRow("password only") << QStringList{kPasswordMark} << int(kNoAccount);
    QTest::newRow("more values") << QStringList{kMain, kPasswordMark, kMain} << int(kAccessDenied);
    QTest::newRow("unknown command")
        << QStringList{QStringLiteral("frob"), kMain} << int(kAccessDenied);
}

void ServiceCommandsTest::refusesLogOn() {
    QFETCH(QStringList, values);
    QFETCH(int, code);
    QString command = QStringLiteral("auth");
    // A row starting with "frob" sends that value as the command, with the remaining values as its
    // arguments.
    if (values.value(0) == u"frob") {
        command = values.takeFirst();
    }
    QCOMPARE(Code(command, WithPassword(values, password_)), code);
}

// Three adds one second apart. The list keeps them in adding order, lowercases local part and
// domain, and prints address;expiry per line. The free count drops from 20 to 17.
void ServiceCommandsTest::addsAndListsAddresses() {
    QCOMPARE(Add(kMain, password_, QStringLiteral("shop"), kDomain1, QStringLiteral("24.12.30")),
             int(kOk));
    service_->Clock().AdvanceSeconds(1);
    QCOMPARE(Add(kMain, password_, QStringLiteral("1234-5678"), kDomain2), int(kOk));
    service_->Clock().AdvanceSeconds(1);
    QCOMPARE(
        Add(kMain, password_, QStringLiteral("Zeitung.Abo"), QStringLiteral("TarnPost.example")),
        int(kOk));
    QCOMPARE(ListOf(kMain, password_), QByteArray("tpr-m4w8q2z6:0::shop@tarnpost.example;24.12.30\n"
                                                  "1234-5678@tarnmail.example;\n"
                                                  "zeitung.abo@tarnpost.example;"));
    const Status status = StatusOf(kMain, password_);
    QCOMPARE(status.freeCount, 17);
    QCOMPARE(status.activeCount, 3);
    // Without a password the client sends M twice.
    QCOMPARE(Code(QStringLiteral("list"), {kMain, QString(), kMain}), int(kWrongPassword));
    // Another account sees none of them.
    const QString otherPassword = service_->OpenAccount(kOther);
    QCOMPARE(ListOf(kOther, otherPassword), QByteArray("tpr-m4w8q2z6:0::"));
}

// Values are positional, so an omitted value shifts the rest. For example, "no password" puts
// "shop" in the password slot and so gets kWrongPassword.
void ServiceCommandsTest::refusesNewAddresses_data() {
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<int>("code");
    const QString p = kPasswordMark;
    const QString shop = QStringLiteral("shop");
    QTest::newRow("foreign domain")
        << QStringList{kMain, p, shop, "evil.example", kMain} << int(kDomainNotAllowed);
    QTest::newRow("no domain") << QStringList{kMain, p, shop, kMain} << int(kDomainNotAllowed);
    QTest::newRow("no local part")
        << QStringList{kMain, p, kDomain1, kMain} << int(kLocalPartInvalid);
    QTest::newRow("blank in the local part")
        << QStringList{kMain, p, "mein shop", kDomain1, kMain} << int(kLocalPartInvalid);
    QTest::newRow("blank around the local part")
        << QStringList{kMain, p, " shop", kDomain1, kMain} << int(kLocalPartInvalid);
    QTest::newRow("umlaut") << QStringList{kMain, p, QStringLiteral("grüße"), kDomain1, kMain}
                            << int(kLocalPartInvalid);
    QTest::newRow("ampersand") << QStringList{kMain, p, "a&b", kDomain1, kMain}
                               << int(kLocalPartInvalid);
    QTest::newRow("reserved name")
        << QStringList{kMain, p, "postmaster", kDomain1, kMain} << int(kAddressTaken);
    QTest::newRow("forwarding elsewhere")
        << QStringList{kMain, p, shop, kDomain1, kOther} << int(kTargetNotAllowed);
    // An impossible calendar date is refused with kAccessDenied, not with a code of its own.
    QTest::newRow("impossible date")
        << QStringList{kMain, p, shop, kDomain1, kMain, "31.02.30"} << int(kAccessDenied);
    QTest::newRow("no password") << QStringList{kMain, shop, kDomain1, kMain}
                                 << int(kWrongPassword);
    QTest::newRow("wrong password")
        << QStringList{kMain, "falsch", shop, kDomain1, kMain} << int(kWrongPassword);
    QTest::newRow("no account") << QStringList{kOther, p, shop, kDomain1, kOther}
                                << int(kNoAccount);
}

// Every refusal must leave the account unchanged: no address listed and all 20 still free.
void ServiceCommandsTest::refusesNewAddresses() {
    QFETCH(QStringList, values);
    QFETCH(int, code);
    QCOMPARE(Code(QStringLiteral("add"), WithPassword(values, password_)), code);
    QCOMPARE(ListOf(kMain, password_), QByteArray("tpr-m4w8q2z6:0::"));
    QCOMPARE(StatusOf(kMain, password_).freeCount, 20);
}

// Repeating an add, even in another letter case, is kOk for the owner and uses one free address
// only, so 20 minus 1 gives 19. The same local part stays open to others on the other domain.
void ServiceCommandsTest::refusesOtherAccountsAddresses() {
    QCOMPARE(Add(kMain, password_, QStringLiteral("shop"), kDomain1), int(kOk));
    // A repeated "add" (its first reply lost) succeeds for the owner without
    // a second free address.
    QCOMPARE(Add(kMain, password_, QStringLiteral("shop"), kDomain1), int(kOk));
    QCOMPARE(Add(kMain, password_, QStringLiteral("SHOP"), kDomain1), int(kOk));
    const QString otherPassword = service_->OpenAccount(kOther);
    QCOMPARE(Add(kOther, otherPassword, QStringLiteral("shop"), kDomain1), int(kAddressTaken));
    QCOMPARE(Add(kOther, otherPassword, QStringLiteral("shop"), kDomain2), int(kOk));
    QCOMPARE(StatusOf(kMain, password_).freeCount, 19);
}

void ServiceCommandsTest::refusesWhenNoAddressIsFree_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("code");
    QTest::newRow("trial account") << 0 << int(kNoFreeAddresses);
    QTest::newRow("gold account") << 1000 << int(kSupplyUsedUp);
}

// The free count is forced to 1, so "eins" takes the last one. "zwei" is refused with a code that
// depends on the level. Repeating "eins" still succeeds without a free address, leaving 0 free and
// 1 active.
void ServiceCommandsTest::refusesWhenNoAddressIsFree() {
    QFETCH(int, level);
    QFETCH(int, code);
    QCOMPARE(service_->Store().SetLevel(kMain, level), StoreStatus::kOk);
    QCOMPARE(service_->Store().SetFreeCount(kMain, 1), StoreStatus::kOk);
    QCOMPARE(Add(kMain, password_, QStringLiteral("eins"), kDomain1), int(kOk));
    QCOMPARE(Add(kMain, password_, QStringLiteral("zwei"), kDomain1), code);
    QCOMPARE(Add(kMain, password_, QStringLiteral("eins"), kDomain1), int(kOk)); // a repeat
    const Status status = StatusOf(kMain, password_);
    QCOMPARE(status.freeCount, 0);
    QCOMPARE(status.activeCount, 1);
}

// date sets or, with an empty value, clears the expiry. An unknown local part and another
// account's request both give kNoSuchEntry. A date without leading zeros is refused with
// kAccessDenied, and the listing stays unchanged.
void ServiceCommandsTest::changesAndClearsExpiryDates() {
    QCOMPARE(Add(kMain, password_, QStringLiteral("shop"), kDomain1), int(kOk));
    const QString date = QStringLiteral("date");
    QCOMPARE(Code(date, Values({kMain, kPasswordMark, "shop", kDomain1, kMain, "01.02.31"})),
             int(kOk));
    QCOMPARE(ListOf(kMain, password_),
             QByteArray("tpr-m4w8q2z6:0::shop@tarnpost.example;01.02.31"));
    QCOMPARE(Code(date, Values({kMain, kPasswordMark, "shop", kDomain1, kMain, ""})), int(kOk));
    QCOMPARE(ListOf(kMain, password_), QByteArray("tpr-m4w8q2z6:0::shop@tarnpost.example;"));

    QCOMPARE(Code(date, Values({kMain, kPasswordMark, "fehlt", kDomain1, kMain, "01.02.31"})),
             int(kNoSuchEntry));
    QCOMPARE(Code(date, Values({kMain, kPasswordMark, "shop", kDomain1, kMain, "1.2.31"})),
             int(kAccessDenied));
    QCOMPARE(Code(date, Values({kMain, "falsch", "shop", kDomain1, kMain, "01.02.31"})),
             int(kWrongPassword));
    const QString otherPassword = service_->OpenAccount(kOther);
    QCOMPARE(Code(date, {kOther, otherPassword, "shop", kDomain1, kOther, "01.02.31"}),
             int(kNoSuchEntry));
    QCOMPARE(ListOf(kMain, password_), QByteArray("tpr-m4w8q2z6:0::shop@tarnpost.example;"));
}

// A new address cannot be deleted within its first minute: at 0 and 59 seconds the reply is
// kTooNewToDelete, and at 60 it is kOk. A second del finds nothing, and the free count stays at
// 19.
void ServiceCommandsTest::deletesAddressesOnceSettled() {
    QCOMPARE(Add(kMain, password_, QStringLiteral("shop"), kDomain1), int(kOk));
    const QStringList del = Values({kMain, kPasswordMark, "shop", kDomain1, kMain});
    QCOMPARE(Code(QStringLiteral("del"), del), int(kTooNewToDelete));
    service_->Clock().AdvanceSeconds(59);
    QCOMPARE(Code(QStringLiteral("del"), del), int(kTooNewToDelete));
    const QString otherPassword = service_->OpenAccount(kOther);
    service_->Clock().AdvanceSeconds(1);
    QCOMPARE(Code(QStringLiteral("del"), {kOther, otherPassword, "shop", kDomain1, kOther}),
             int(kNoSuchEntry));
    QCOMPARE(Code(QStringLiteral("del"), del), int(kOk));
    QCOMPARE(Code(QStringLiteral("del"), del), int(kNoSuchEntry));
    QCOMPARE(ListOf(kMain, password_), QByteArray("tpr-m4w8q2z6:0::"));
    const Status status = StatusOf(kMain, password_);
    QCOMPARE(status.activeCount, 0);
    QCOMPARE(status.freeCount, 19); // a deleted address does not return to the supply
}

// After deletion the address is still reserved for kMain. kOther is refused, while kMain may add
// it again.
void ServiceCommandsTest::deletedAddressStaysWithItsOwner() {
    QCOMPARE(Add(kMain, password_, QStringLiteral("shop"), kDomain1), int(kOk));
    service_->Clock().AdvanceSeconds(60);
    QCOMPARE(Code(QStringLiteral("del"), Values({kMain, kPasswordMark, "shop", kDomain1, kMain})),
             int(kOk));
    const QString otherPassword = service_->OpenAccount(kOther);
    QCOMPARE(Add(kOther, otherPassword, QStringLiteral("shop"), kDomain1), int(kAddressTaken));
    QCOMPARE(Add(kMain, password_, QStringLiteral("shop"), kDomain1), int(kOk));
}

// The mail server asks with the database's own date (the service's clock is
// years ahead here): an address forwards up to and including its expiry
// day, before the housekeeping has purged it; a deleted one not at all; a
// moved account's addresses forward to the new main address.
void ServiceCommandsTest::mailServerSeesWhatForwardsToday() {
    // All four are added with a far expiry, then their expiries are set straight in the store:
    // none, today, yesterday, and "weg" deleted after the one-minute wait. The view is read
    // ordered by address, so only "heute" and "shop" remain.
    const QDate today = QDate::currentDate();
    for (const QString& local : {QStringLiteral("shop"), QStringLiteral("heute"),
                                 QStringLiteral("gestern"), QStringLiteral("weg")}) {
        QCOMPARE(Add(kMain, password_, local, kDomain1, QStringLiteral("01.01.99")), int(kOk));
    }
    QCOMPARE(service_->Store().SetExpiry(QStringLiteral("shop@tarnpost.example"), std::nullopt),
             StoreStatus::kOk);
    QCOMPARE(service_->Store().SetExpiry(QStringLiteral("heute@tarnpost.example"), today),
             StoreStatus::kOk);
    QCOMPARE(
        service_->Store().SetExpiry(QStringLiteral("gestern@tarnpost.example"), today.addDays(-1)),
        StoreStatus::kOk);
    service_->Clock().AdvanceSeconds(60);
    QCOMPARE(Code(QStringLiteral("del"), Values({kMain, kPasswordMark, "weg", kDomain1, kMain})),
             int(kOk));
    QCOMPARE(ForwardingRows(service_->Settings().database),
             QStringList({QStringLiteral("heute@tarnpost.example=max@example.org"),
                          QStringLiteral("shop@tarnpost.example=max@example.org")}));

    // Level 250 allows the move. In address order "shop" is the second row, and it now forwards to
    // the new main address.
    QCOMPARE(service_->Store().SetLevel(kMain, 250), StoreStatus::kOk);
    QCOMPARE(Code(QStringLiteral("hearen"),
                  Values({kMain, kPasswordMark, kMain, QStringLiteral("max@example.com")})),
             int(kOk));
    QCOMPARE(ForwardingRows(service_->Settings().database).value(1),
             QStringLiteral("shop@tarnpost.example=max@example.com"));
}

// An account at level 0 is refused with kTrialAccount. At level 250 the move succeeds, the old
// address no longer logs on, and password, level and addresses carry over.
void ServiceCommandsTest::movesTheAccount() {
    const QString newMain = QStringLiteral("max@example.com");
    QCOMPARE(Add(kMain, password_, QStringLiteral("shop"), kDomain1), int(kOk));
    const QStringList hearen = Values({kMain, kPasswordMark, kMain, newMain});
    QCOMPARE(Code(QStringLiteral("hearen"), hearen), int(kTrialAccount));

    QCOMPARE(service_->Store().SetLevel(kMain, 250), StoreStatus::kOk);
    QCOMPARE(Code(QStringLiteral("hearen"), hearen), int(kOk));
    QCOMPARE(Code(QStringLiteral("auth"), {kMain, password_}), int(kNoAccount));
    const Status status = StatusOf(newMain, password_);
    QCOMPARE(status.level, 250);
    QCOMPARE(status.activeCount, 1);
    QCOMPARE(ListOf(newMain, password_), QByteArray("tpr-m4w8q2z6:0::shop@tarnpost.example;"));
    // Moving to the address it already has changes nothing.
    QCOMPARE(Code(QStringLiteral("hearen"), {newMain, password_, newMain, newMain}), int(kOk));
}

// kOther is opened by the test itself, so the "taken" row has a real owner.
void ServiceCommandsTest::refusesNewMainAddresses_data() {
    QTest::addColumn<QString>("newMain");
    QTest::addColumn<int>("code");
    QTest::newRow("taken by another account") << kOther << int(kNewMainTaken);
    QTest::newRow("malformed") << QStringLiteral("max@@example.com") << int(kNewMainInvalid);
    QTest::newRow("missing") << QString() << int(kNewMainInvalid);
    QTest::newRow("a Tarnpost address")
        << QStringLiteral("shop@tarnmail.example") << int(kNewMainIsServiceAddress);
    QTest::newRow("domain without mailer")
        << QStringLiteral("max@intranet") << int(kNewMainDomainUnknown);
}

// Level 100 gets past the trial check, so each row reaches its own address check. Afterwards the
// old main address must still log on.
void ServiceCommandsTest::refusesNewMainAddresses() {
    QFETCH(QString, newMain);
    QFETCH(int, code);
    QVERIFY(!service_->OpenAccount(kOther).isEmpty());
    QCOMPARE(service_->Store().SetLevel(kMain, 100), StoreStatus::kOk);
    QCOMPARE(Code(QStringLiteral("hearen"), {kMain, password_, kMain, newMain}), code);
    QCOMPARE(Code(QStringLiteral("auth"), {kMain, password_}), int(kOk));
}

// Restart keeps both port and data. The same listing comes back, with 18 free (20 minus 2) and 2
// active.
void ServiceCommandsTest::keepsEverythingAcrossARestart() {
    QCOMPARE(Add(kMain, password_, QStringLiteral("shop"), kDomain1, QStringLiteral("24.12.30")),
             int(kOk));
    service_->Clock().AdvanceSeconds(1);
    QCOMPARE(Add(kMain, password_, QStringLiteral("verein"), kDomain2), int(kOk));
    const QByteArray list = ListOf(kMain, password_);
    const quint16 port = service_->Port();
    QString error;
    QVERIFY2(service_->Restart(&error), qPrintable(error));
    QCOMPARE(service_->Port(), port);
    QCOMPARE(ListOf(kMain, password_), list);
    const Status status = StatusOf(kMain, password_);
    QCOMPARE(status.freeCount, 18);
    QCOMPARE(status.activeCount, 2);
}

void ServiceCommandsTest::expiresAddressesAndReminds() {
    // Today is 14.06.30; reminders go out three days ahead.
    QCOMPARE(Add(kMain, password_, QStringLiteral("bald"), kDomain1, QStringLiteral("17.06.30")),
             int(kOk));
    QCOMPARE(Add(kMain, password_, QStringLiteral("spaeter"), kDomain1, QStringLiteral("30.06.30")),
             int(kOk));
    QCOMPARE(Add(kMain, password_, QStringLiteral("immer"), kDomain1), int(kOk));
    const qsizetype mailsBefore = service_->Mails().size();

    // Only "bald" falls within the reminder window. A second run sends nothing, so each expiry
    // date is reminded once.
    QCOMPARE(service_->RunHousekeeping().reminded, 1);
    QCOMPARE(service_->Mails().size(), mailsBefore + 1);
    QVERIFY(service_->Mails().last().contains(QStringLiteral("bald@tarnpost.example")));
    QVERIFY(service_->Mails().last().contains(QStringLiteral("\nTo: max@example.org\n")));
    QCOMPARE(service_->RunHousekeeping().reminded, 0);

    // An address is still listed on its expiry day and gone the day after, even though no
    // housekeeping has run, leaving 2 active.
    service_->Clock().AdvanceDays(3); // 17.06.30, the last day of "bald"
    QVERIFY(ListOf(kMain, password_).contains("bald@tarnpost.example;17.06.30"));
    service_->Clock().AdvanceDays(1); // 18.06.30
    QVERIFY(!ListOf(kMain, password_).contains("bald@"));
    QCOMPARE(StatusOf(kMain, password_).activeCount, 2);

    // A new expiry date earns a new reminder, at its own time.
    service_->Clock().AdvanceDays(9); // 27.06.30
    // A changed expiry date resets the reminder. Nothing is due right away; ten days later, three
    // days ahead of the new date, one reminder goes out.
    QCOMPARE(Code(QStringLiteral("date"),
                  Values({kMain, kPasswordMark, "spaeter", kDomain1, kMain, "10.07.30"})),
             int(kOk));
    QCOMPARE(service_->RunHousekeeping().reminded, 0);
    service_->Clock().AdvanceDays(10); // 07.07.30
    QCOMPARE(service_->RunHousekeeping().reminded, 1);
    service_->Clock().AdvanceDays(4); // 11.07.30
    const HousekeepingResult result = service_->RunHousekeeping();
    QCOMPARE(result.purged, 1);
    QCOMPARE(ListOf(kMain, password_), QByteArray("tpr-m4w8q2z6:0::immer@tarnpost.example;"));
    // An expired address stays reserved for its former owner.
    const QString otherPassword = service_->OpenAccount(kOther);
    // "bald" was never deleted, only expired, yet kOther still gets kAddressTaken.
    QCOMPARE(Add(kOther, otherPassword, QStringLiteral("bald"), kDomain1), int(kAddressTaken));
}

// Unlike the reader test, this creates a QCoreApplication, under which the fixture's loopback HTTP
// and the Qt SQL drivers run.
QTEST_GUILESS_MAIN(ServiceCommandsTest)
#include "tst_service_commands.moc"
