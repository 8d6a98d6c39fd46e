// Load on the real tarnpost-dienst program over loopback, on SQLite and on
// PostgreSQL. Each client keeps one connection alive from a loopback address
// of its own and sends its next request as soon as the answer is in; the
// load driver runs them all from one thread on epoll, so it costs the
// machine little beside the service. Only the answer a user wanted counts
// as a success (auth 0, add 0, an unknown account 190); every other answer,
// a timeout or a connection closed under a request is an error and shown
// beside the rate.
//
// Kinds: "auth" and "add" with each client on an account of its own, "add"
// with all clients on one account, "unbekannt" (an account that does not
// exist). Attacks, each from 200 addresses with 16 connections each, held
// for the whole run: "halb" sends half a request head and never the rest,
// "still" sends nothing. Prints a Markdown table.
#include "dienst/testing/LoadDriver.h"
#include "dienst/testing/PostgresCluster.h"
#include "dienst/testing/ServiceProcess.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <cstdio>
#include <functional>
#include <unistd.h>
#include <vector>

using tarnpost::service::DatabaseSettings;
using namespace tarnpost::service::testing;

namespace {

constexpr int kMaxClients = 256;
constexpr int kAttackAddresses = 200;
constexpr int kAttackConnectionsEach = 16;

// Address of account `i`; index 0 is the account all clients share in the "add, ein Konto" rows,
// and 1 to kMaxClients each belong to one client.
QString Account(int i) {
    return QStringLiteral("nutzer%1@example.org").arg(i);
}

// CPU time the process used so far, user and system, in milliseconds.
double CpuMs(qint64 pid) {
    // Returns 0 when the stat file cannot be opened, so both readings around a row then give 0.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray text = stat.readAll();
    // The fields after the command name (in parentheses): utime is the 12th, stime the 13th.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble();
    // Clock ticks become milliseconds. For example, 250 ticks at 100 ticks per second give 250 *
    // 1000 / 100 = 2500 ms.
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// The first three fields of /proc/loadavg are the 1, 5 and 15 minute load averages; "?" when the
// file cannot be read.
QByteArray LoadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').mid(0, 3).join(' ')
                                          : QByteArray("?");
}

// Text after the colon of the first "model name" line, trimmed; "?" when there is none.
QByteArray CpuModel() {
    QFile file(QStringLiteral("/proc/cpuinfo"));
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.startsWith("model name")) {
                return line.mid(line.indexOf(':') + 1).trimmed();
            }
        }
    }
    return "?";
}

// The newest mailed password of every recipient in the outbox.
QMap<QString, QString> MailedPasswords(const QString& outbox) {
    // MultilineOption lets ^ match at every line start. The lazy `.*?` takes the first
    // address-like token on the To line, bare or inside angle brackets.
    static const QRegularExpression kTo(QStringLiteral("^To: .*?([^<\\s]+@[^>\\s]+)"),
                                        QRegularExpression::MultilineOption);
    static const QRegularExpression kPassword(QStringLiteral("Passwort lautet: (\\S+)"));
    QMap<QString, QString> passwords;
    const QDir dir(outbox);
    // Files come in name order, so for the same recipient a later name overwrites the password of
    // an earlier one.
    for (const QString& name : dir.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QString mail = QString::fromUtf8(file.readAll());
        const QRegularExpressionMatch to = kTo.match(mail);
        const QRegularExpressionMatch password = kPassword.match(mail);
        // A mail lacking either a recipient or a password line is skipped.
        if (to.hasMatch() && password.hasMatch()) {
            passwords[to.captured(1)] = password.captured(1);
        }
    }
    return passwords;
}

// One kind of row: `wanted` is the only answer code counted as a success, and `request` builds
// each client's request.
struct Kind {
    const char* name;
    int wanted;
    // The request of client `client`.
    std::function<QByteArray(int client)> request;
};

// Which rows to run; empty lists run all.
struct Selection {
    // At least 1, enforced in main.
    int seconds = 2;
    QStringList attacks;
    QList<int> clients;
    QStringList kinds;
    QStringList serviceArguments; // passed on to the program
};

// Starts the service, opens accounts 0 to kMaxClients through reqpw, reads their mailed passwords,
// then prints one table row for each selected attack, client count and kind. The service is
// stopped at the end only when every step before succeeds.
void Run(const char* databaseName, const QStringList& databaseArguments, const Selection& only) {
    ServiceProcess service;
    QString error;
    const QString outbox = service.Path(QStringLiteral("postausgang"));
    // Each of the three limit options gets 1000000. only.serviceArguments come last, after these.
    const QStringList arguments = databaseArguments +
                                  QStringList{QStringLiteral("--outbox"),
                                              outbox,
                                              QStringLiteral("--new-account-free"),
                                              QStringLiteral("1000000"),
                                              QStringLiteral("--logon-free-client-failures"),
                                              QStringLiteral("1000000"),
                                              QStringLiteral("--reqpw-per-client"),
                                              QStringLiteral("1000000")} +
                                  only.serviceArguments;
    if (!service.Start(arguments, &error)) {
        std::printf("%s: Dienst startet nicht: %s\n", databaseName, qPrintable(error));
        return;
    }
    // Accounts: 0 is shared, 1..256 one per client.
    {
        int next = 0;
        LoadPlan opening;
        opening.port = service.Port();
        opening.durationMs = 120'000;
        opening.users.push_back({QStringLiteral("127.0.0.1"),
                                 [&next] {
                                     return next > kMaxClients
                                                ? QByteArray()
                                                : ServiceGet("reqpw&" + Account(next++).toUtf8());
                                 },
                                 Wants(0)});
        const LoadFigures opened = DriveLoadBesideEvents(opening);
        // Errors here are only printed. A password that never arrived stops the run in the loop
        // below.
        if (opened.errors > 0) {
            std::printf("%s: Konten: %s\n", databaseName, opened.ErrorSummary().constData());
        }
    }
    const QMap<QString, QString> mailed = MailedPasswords(outbox);
    std::vector<QByteArray> who;
    // Builds "address&password" for all 257 accounts. Any account without a mailed password ends
    // this database's run before any row is printed.
    for (int i = 0; i <= kMaxClients; ++i) {
        const QString password = mailed.value(Account(i));
        if (password.isEmpty()) {
            std::printf("%s: kein Passwort für %s\n", databaseName, qPrintable(Account(i)));
            return;
        }
        who.push_back(Account(i).toUtf8() + '&' + password.toUtf8());
    }
    // Shared by every add request in every row, so each request names a fresh b1, b2, ... and no
    // two requests repeat one.
    int added = 0;
    const auto add = [&](int account) {
        const QByteArray main = Account(account).toUtf8();
        return ServiceGet("add&" + who[std::size_t(account)] + "&b" + QByteArray::number(++added) +
                          "&tarnpost.example&" + main);
    };
    const Kind kinds[] = {
        {"auth", 0,
         [&](int client) {
             // Client 0 uses account 1, and so on, which keeps account 0 free for the
             // shared-account kind.
             return ServiceGet("auth&" + who[std::size_t(client + 1)]);
         }},
        {"add", 0,
         [&](int client) {
             return add(client + 1);
         }},
        {"add, ein Konto", 0,
         [&](int) {
             return add(0);
         }},
        {"unbekannt", 190,
         [](int) {
             // An account that does not exist; only answer 190 counts as a success.
             return ServiceGet("auth&niemand@example.org&x");
         }},
    };
    // `none` marks the row without holders. "still" has no bytes but still opens its holders,
    // which then send nothing.
    struct Attack {
        const char* name;
        QByteArray bytes;
        bool none;
    };
    const Attack attacks[] = {
        {"-", {}, true},
        {"halb", "GET /?tpq-a7c3k9x2&auth&x HTTP/1.1\r\nHost: 127", false},
        {"still", {}, false},
    };
    std::printf("\n%s, Last vorher %s\n\n", databaseName, LoadAverage().constData());
    std::printf("| Datenbank | Angriff | Art | Clients | Erfolge/s | p50 ms | p99 ms | Fehler | "
                "CPU ms/Anfrage |\n|---|---|---|---:|---:|---:|---:|---|---:|\n");
    std::fflush(stdout);
    for (const Attack& attack : attacks) {
        if (!only.attacks.isEmpty() && !only.attacks.contains(QLatin1String(attack.name))) {
            continue;
        }
        for (const int clients : {1, 64, 256}) {
            if (!only.clients.isEmpty() && !only.clients.contains(clients)) {
                continue;
            }
            for (const Kind& kind : kinds) {
                if (!only.kinds.isEmpty() && !only.kinds.contains(QLatin1String(kind.name))) {
                    continue;
                }
                LoadPlan plan;
                plan.port = service.Port();
                plan.durationMs = only.seconds * 1000;
                if (!attack.none) {
                    plan.holdersFirstMs = 1'500;
                    for (int a = 0; a < kAttackAddresses; ++a) {
                        for (int c = 0; c < kAttackConnectionsEach; ++c) { // one address each
                            plan.holders.push_back(
                                {QStringLiteral("127.100.%1.%2").arg(a / 250).arg(a % 250 + 1),
                                 attack.bytes});
                        }
                    }
                }
                for (int client = 0; client < clients; ++client) {
                    plan.users.push_back(
                        {QStringLiteral("127.0.%1.%2").arg(client / 200).arg(client % 200 + 2),
                         [&kind, client] { return kind.request(client); }, Wants(kind.wanted)});
                }
                // Service CPU time is read before and after the row. The difference is divided by
                // every answered request, successes and errors alike, and reported as 0 when
                // nothing was answered.
                const double cpuBefore = CpuMs(service.ProcessId());
                const LoadFigures figures = DriveLoadBesideEvents(plan);
                const double cpu = CpuMs(service.ProcessId()) - cpuBefore;
                const qint64 answered = figures.successes + figures.errors;
                std::printf("| %s | %s | %s | %d | %.0f | %.1f | %.1f | %s | %.2f |\n",
                            databaseName, attack.name, kind.name, clients, figures.PerSecond(),
                            figures.PercentileMs(50), figures.PercentileMs(99),
                            figures.ErrorSummary().constData(),
                            answered > 0 ? cpu / double(answered) : 0.0);
                std::fflush(stdout);
            }
        }
    }
    std::printf("\n%s, Last nachher %s\n", databaseName, LoadAverage().constData());
    service.Stop();
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Last auf tarnpost-dienst: Erfolge/s, Latenz und Fehler je Zeile."));
    parser.addHelpOption();
    const QCommandLineOption secondsOption(QStringLiteral("seconds"),
                                           QStringLiteral("Sekunden je Zeile (2)."),
                                           QStringLiteral("n"), QStringLiteral("2"));
    const QCommandLineOption databaseOption(QStringLiteral("database"),
                                            QStringLiteral("sqlite oder postgresql (beide)."),
                                            QStringLiteral("name"));
    const QCommandLineOption attackOption(QStringLiteral("attack"),
                                          QStringLiteral("-, halb oder still (alle)."),
                                          QStringLiteral("name"));
    const QCommandLineOption clientsOption(
        QStringLiteral("clients"), QStringLiteral("1, 64 oder 256 (alle)."), QStringLiteral("n"));
    const QCommandLineOption kindOption(
        QStringLiteral("kind"), QStringLiteral("auth, add, \"add, ein Konto\", unbekannt (alle)."),
        QStringLiteral("name"));
    parser.addOptions({secondsOption, databaseOption, attackOption, clientsOption, kindOption});
    parser.addPositionalArgument(QStringLiteral("-- optionen"),
                                 QStringLiteral("Weitere Optionen für tarnpost-dienst."));
    parser.process(app);
    Selection only;
    // A missing or non-numeric value gives 0 from toInt, raised to 1.
    only.seconds = std::max(1, parser.value(secondsOption).toInt());
    only.attacks = parser.values(attackOption);
    only.kinds = parser.values(kindOption);
    only.serviceArguments = parser.positionalArguments();
    // Non-numbers become 0 and then match no row.
    for (const QString& clients : parser.values(clientsOption)) {
        only.clients.append(clients.toInt());
    }
    const QStringList databases = parser.values(databaseOption);
    std::printf("Maschine: %s, %d Kerne; %d s je Messung%s%s\n", CpuModel().constData(),
                QThread::idealThreadCount(), only.seconds,
                only.serviceArguments.isEmpty() ? "" : "; Dienst mit ",
                qPrintable(only.serviceArguments.join(u' ')));
    // SQLite runs when --database is absent or names it. The temporary directory and its file go
    // when `dir` leaves scope, after Run.
    if (databases.isEmpty() || databases.contains(QStringLiteral("sqlite"))) {
        QTemporaryDir dir;
        Run("SQLite", {QStringLiteral("--database"), dir.filePath(QStringLiteral("bench.sqlite"))},
            only);
    }
    // PostgreSQL runs under the same rule: --database absent, or it names postgresql.
    if (!databases.isEmpty() && !databases.contains(QStringLiteral("postgresql"))) {
        return 0;
    }
    PostgresCluster postgres;
    DatabaseSettings database;
    // A cluster that cannot start or create the database skips PostgreSQL with its reason; the
    // exit code stays 0.
    if (!postgres.Start() || !postgres.CreateDatabase(QStringLiteral("bench"), &database)) {
        std::printf("PostgreSQL: übersprungen (%s)\n", qPrintable(postgres.SkipReason()));
        return 0;
    }
    Run("PostgreSQL",
        {QStringLiteral("--database-driver"), QStringLiteral("postgresql"),
         QStringLiteral("--pg-host"), database.host, QStringLiteral("--pg-port"),
         QString::number(database.port), QStringLiteral("--pg-name"), database.name,
         QStringLiteral("--pg-user"), database.user},
        only);
    return 0;
}
