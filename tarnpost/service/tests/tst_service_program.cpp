// The real tarnpost-dienst program: its options and settings file, the
// mail command, the export for the mail server and the account
// administration. Each test starts the program itself on a free port.
#include "dienst/testing/LoadDriver.h"
#include "dienst/testing/ServiceClient.h"
#include "dienst/testing/ServiceProcess.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnpost::service::testing;

namespace {

// The main address every account test registers with.
const QString kMain = QStringLiteral("max@example.org");
// Query signature that Ask uses by default; the service accepts it whenever no other one is set
// through the settings file or the environment, as the tests below rely on.
const QByteArray kQuerySignature = "tpq-a7c3k9x2";

// True only if the file opened and every byte of content was written.
bool WriteFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Empty when the file cannot be opened, which callers then see as a missing mail or table.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Takes the first run of non-blank characters after the password sentence; empty when the mail has
// no such sentence.
QString PasswordIn(const QByteArray& mail) {
    static const QRegularExpression kPassword(QStringLiteral("Passwort lautet: (\\S+)"));
    return kPassword.match(QString::fromUtf8(mail)).captured(1);
}

// Only .eml files count, sorted by name, which puts the most recently written mail last because
// the outbox names files in sending order; empty if none exist.
QByteArray NewestMail(const QString& outbox) {
    const QStringList names =
        QDir(outbox).entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name);
    return names.isEmpty() ? QByteArray() : ReadFile(QDir(outbox).filePath(names.last()));
}

// Sends one signed command with its positional values and keeps only the reply body, dropping the
// HTTP status.
QByteArray Ask(const ServiceProcess& service, const QString& command, const QStringList& values,
               const QByteArray& signature = kQuerySignature) {
    return HttpGet(ClientRequestUrl(service.BaseUrl(), signature, command, values)).body;
}

} // namespace

class ServiceProgramTest : public QObject {
    Q_OBJECT

private slots:
    void runsFromSettingsFileAndStopsCleanly();
    void stopsCleanlyRightAfterStart();
    void takesTheClientsEnvironment();
    void refusesBadOptions_data();
    void refusesBadOptions();
    void showsHelpAndVersion();
    void exportsTheForwardingTable();
    void administersAccounts();
    void deliversMailThroughACommand();
    void reportsABusyPort();
    void fitsItsConnectionsToTheOpenFileLimit();
};

void ServiceProgramTest::runsFromSettingsFileAndStopsCleanly() {
    ServiceProcess service;
    const QString config = service.Path(QStringLiteral("dienst.ini"));
    // The news value holds a backslash-n pair and a comma inside quotes; the auth reply below
    // shows the service turns the pair into a line break and keeps the comma.
    QVERIFY(WriteFile(config, "query-signature = abc-12345678\n"
                              "response-signature = xyz-87654321\n"
                              "domain1 = post.example\n"
                              "version-line = 4.0\n"
                              "news = \"Erste Zeile\\nZweite, mit Komma\"\n"));
    QString error;
    QVERIFY2(service.Start(service.DataArguments() +
                               QStringList{"--config", config, "--version-line", "4.1"},
                           &error),
             qPrintable(error));
    // The port file may appear before the log line has reached us.
    QTRY_VERIFY(service.Output().contains("bereit auf http://127.0.0.1:"));

    // reqpw answers with the configured response signature and code 0; the password goes out as a
    // mail in the outbox.
    QCOMPARE(Ask(service, "reqpw", {kMain}, "abc-12345678"), QByteArray("xyz-87654321:0"));
    const QByteArray mail = NewestMail(service.Path(QStringLiteral("postausgang")));
    // The sender's domain follows domain1 from the settings file.
    QVERIFY(mail.startsWith("From: Tarnpost <noreply@post.example>\n"));
    const QString password = PasswordIn(mail);
    QVERIFY(!password.isEmpty());
    // The auth reply reads code 0, an empty field, level 0, 20 free addresses, 0 active ones and
    // version 4.1, then the two news lines.
    QCOMPARE(Ask(service, "auth", {kMain, password}, "abc-12345678"),
             QByteArray("xyz-87654321:0::0:20:0:4.1\nErste Zeile\nZweite, mit Komma"));
    QCOMPARE(Ask(service, "add", {kMain, password, "shop", "post.example", kMain}, "abc-12345678"),
             QByteArray("xyz-87654321:0"));
    // With a signature set in the file, the default one no longer addresses the service and the
    // request gets HTTP 400.
    QCOMPARE(HttpGet(ClientRequestUrl(service.BaseUrl(), kQuerySignature, "auth", {kMain})).status,
             400);
    // Stop returns the process's exit code; 0 means it shut down cleanly.
    QCOMPARE(service.Stop(), 0);
}

// A stop the moment the service listens (a supervisor giving up on a start,
// a test that only checks the start) ends it as cleanly as a later one: the
// database closed, exit code 0, no sanitizer report.
void ServiceProgramTest::stopsCleanlyRightAfterStart() {
    // Five rounds, since a stop landing in a short window during start-up may fail only now and
    // then.
    for (int attempt = 0; attempt < 5; ++attempt) {
        ServiceProcess service;
        QString error;
        QVERIFY2(service.Start(service.DataArguments(), &error), qPrintable(error));
        const int exitCode = service.Stop();
        // The service's output is printed on failure to show what it reported.
        QVERIFY2(exitCode == 0, service.Output().constData());
    }
}

void ServiceProgramTest::takesTheClientsEnvironment() {
    ServiceProcess service;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Environment variables act like settings here: a second service domain and a different query
    // signature.
    environment.insert(QStringLiteral("TARNPOST_DOMAIN2"), QStringLiteral("umwelt.example"));
    environment.insert(QStringLiteral("TARNPOST_QUERY_SIGNATURE"), QStringLiteral("env-00000001"));
    service.SetEnvironment(environment);
    QString error;
    QVERIFY2(service.Start(service.DataArguments(), &error), qPrintable(error));
    // Only the query signature was changed, so replies still carry the default response signature.
    QCOMPARE(Ask(service, "reqpw", {kMain}, "env-00000001"), QByteArray("tpr-m4w8q2z6:0"));
    const QString password = PasswordIn(NewestMail(service.Path(QStringLiteral("postausgang"))));
    // Code 0 shows the domain from the environment is accepted for a new address.
    QCOMPARE(
        Ask(service, "add", {kMain, password, "shop", "umwelt.example", kMain}, "env-00000001"),
        QByteArray("tpr-m4w8q2z6:0"));
}

void ServiceProgramTest::refusesBadOptions_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // Each row passes one bad option and names a word the error text must contain.
    QTest::newRow("port out of range") << QStringList{"--port", "70000"} << "port";
    QTest::newRow("listen address") << QStringList{"--listen", "irgendwo"} << "listen";
    QTest::newRow("database driver")
        << QStringList{"--database-driver", "oracle"} << "Datenbanktreiber";
    QTest::newRow("account level") << QStringList{"--new-account-level", "7"} << "Stufe";
    QTest::newRow("domain in capitals")
        << QStringList{"--domain1", "Tarnpost.example"} << "Mail-Domain";
    // The default first domain is tarnpost.example, so a second domain equal to it is refused.
    QTest::newRow("same domains") << QStringList{"--domain2", "tarnpost.example"} << "verschieden";
    QTest::newRow("signature form") << QStringList{"--query-signature", "falsch"} << "Signatur";
    QTest::newRow("unknown option") << QStringList{"--frob"} << "frob";
    QTest::newRow("missing settings file")
        << QStringList{"--config", "/nicht/da.ini"} << "gibt es nicht";
    // The placeholder is replaced by the path of the settings file the test writes, whose farbe
    // setting is unknown.
    QTest::newRow("unknown setting")
        << QStringList{"--config", "<unbekannt>"} << "Unbekannte Einstellung";
    // --set-level needs --account to say which account it changes.
    QTest::newRow("level without account") << QStringList{"--set-level", "250"} << "--account";
    QTest::newRow("stray argument") << QStringList{"überzählig"} << "Unerwartetes Argument";
}

void ServiceProgramTest::refusesBadOptions() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("dienst.ini"));
    // The file also sets a valid port, so only the farbe line can trigger the unknown-setting
    // error.
    QVERIFY(WriteFile(config, "port = 1234\nfarbe = blau\n"));
    arguments.replaceInStrings(QStringLiteral("<unbekannt>"), config);
    const ProgramRun run = RunServiceProgram(arguments);
    // Every refused option ends the program with exit code 2.
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(QString::fromUtf8(run.standardError).contains(message), run.standardError.constData());
}

void ServiceProgramTest::showsHelpAndVersion() {
    const ProgramRun help = RunServiceProgram({QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    // The help text must mention the options for export, the mail command, the settings file and
    // account administration.
    for (const char* option : {"--export-virtual", "--mail-command", "--config", "--set-level"}) {
        QVERIFY2(help.standardOutput.contains(option), option);
    }
    const ProgramRun version = RunServiceProgram({QStringLiteral("--version")});
    QCOMPARE(version.exitCode, 0);
    // Version output is one exact line.
    QCOMPARE(version.standardOutput, QByteArray("tarnpost-dienst 1.0.0\n"));
}

void ServiceProgramTest::exportsTheForwardingTable() {
    ServiceProcess service;
    QString error;
    QVERIFY2(service.Start(service.DataArguments(), &error), qPrintable(error));
    // The password request writes the password mail to the outbox, where the next line reads it
    // back.
    QCOMPARE(Ask(service, "reqpw", {kMain}), QByteArray("tpr-m4w8q2z6:0"));
    const QString password = PasswordIn(NewestMail(service.Path(QStringLiteral("postausgang"))));
    QCOMPARE(Ask(service, "add", {kMain, password, "zeitung", "tarnmail.example", kMain}),
             QByteArray("tpr-m4w8q2z6:0"));
    // The second address has an expiry date, which the exported table does not show.
    QCOMPARE(Ask(service, "add", {kMain, password, "shop", "tarnpost.example", kMain, "24.12.99"}),
             QByteArray("tpr-m4w8q2z6:0"));
    // The export reads the database while the service runs.
    const QString table = service.Path(QStringLiteral("virtual"));
    // A second program run with the same data arguments writes the table to the given file and
    // exits.
    const ProgramRun run =
        RunServiceProgram(service.DataArguments() + QStringList{"--export-virtual", table});
    QCOMPARE(run.exitCode, 0);
    const QList<QByteArray> lines = ReadFile(table).split('\n');
    QList<QByteArray> entries;
    for (const QByteArray& line : lines) {
        if (!line.isEmpty() && !line.startsWith('#')) {
            entries.append(line);
        }
    }
    // Each entry is the service address, a tab and its forwarding target; the expected order is
    // not the order the addresses were added in.
    QCOMPARE(entries, (QList<QByteArray>{"shop@tarnpost.example\tmax@example.org",
                                         "zeitung@tarnmail.example\tmax@example.org"}));
    // The table opens with a comment line.
    QVERIFY(lines.first().startsWith("# "));
}

void ServiceProgramTest::administersAccounts() {
    ServiceProcess service;
    QString error;
    QVERIFY2(service.Start(service.DataArguments(), &error), qPrintable(error));
    QCOMPARE(Ask(service, "reqpw", {kMain}), QByteArray("tpr-m4w8q2z6:0"));
    const QString password = PasswordIn(NewestMail(service.Path(QStringLiteral("postausgang"))));
    // Values for hearen: main address, password, the main address again as target and the new main
    // address.
    const QStringList hearen{kMain, password, kMain, QStringLiteral("max@example.com")};
    // At a new account's level hearen is refused with 700.
    QCOMPARE(Ask(service, "hearen", hearen), QByteArray("tpr-m4w8q2z6:700"));

    // The account may be given in any case; the output shows it in lower case.
    const ProgramRun run = RunServiceProgram(
        service.DataArguments() +
        QStringList{"--account", "Max@Example.org", "--set-level", "250", "--set-free", "5"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.standardOutput,
             QByteArray("Konto max@example.org: Stufe 250, 5 freie Adressen.\n"));
    // The running service sees level 250 and 5 free addresses at once; 3.2 is the version line of
    // this run, where none was configured.
    QVERIFY(Ask(service, "auth", {kMain, password}).startsWith("tpr-m4w8q2z6:0::250:5:0:3.2\n"));
    // With level 250 the same hearen request now succeeds.
    QCOMPARE(Ask(service, "hearen", hearen), QByteArray("tpr-m4w8q2z6:0"));

    const ProgramRun unknown = RunServiceProgram(
        service.DataArguments() + QStringList{"--account", "eve@example.net", "--set-free", "1"});
    // An unknown account ends the run with exit code 1 rather than the 2 of a bad option.
    QCOMPARE(unknown.exitCode, 1);
    QVERIFY(unknown.standardError.contains("gibt es nicht"));
}

void ServiceProgramTest::deliversMailThroughACommand() {
    ServiceProcess service;
    const QString script = service.Path(QStringLiteral("sendmail"));
    // The script fails with 75 when its first argument contains fail; otherwise it saves its
    // second and third arguments to a .absender file and the mail itself to the first argument.
    QVERIFY(WriteFile(script, "#!/bin/sh\n"
                              "case \"$1\" in *fail*) exit 75;; esac\n"
                              "echo \"$2 $3\" > \"$1.absender\"\n"
                              "cat > \"$1\"\n"));
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString received = service.Path(QStringLiteral("gesendet.eml"));
    QString error;
    // The mail command gets the received path as its first argument; the service appends its own
    // arguments after it.
    QVERIFY2(service.Start(service.DataArguments() +
                               QStringList{"--mail-command", script + u' ' + received},
                           &error),
             qPrintable(error));
    QCOMPARE(Ask(service, "reqpw", {kMain}), QByteArray("tpr-m4w8q2z6:0"));
    const QByteArray mail = ReadFile(received);
    QVERIFY(mail.contains("\nTo: max@example.org\n"));
    QVERIFY(!PasswordIn(mail).isEmpty());
    // Bounces go to the service's sender, not to its Unix user.
    QCOMPARE(ReadFile(received + QStringLiteral(".absender")),
             QByteArray("-f noreply@tarnpost.example\n"));
    // With a mail command set, no outbox directory is created.
    QVERIFY(!QFile::exists(service.Path(QStringLiteral("postausgang"))));
    QCOMPARE(service.Stop(), 0);

    // When the mail cannot go out, no account is left behind.
    QVERIFY2(service.Start(service.DataArguments() +
                               QStringList{"--mail-command", script + QStringLiteral(" fail")},
                           &error),
             qPrintable(error));
    const QString eve = QStringLiteral("eve@example.net");
    // With fail as the command's argument every delivery exits with 75, and reqpw then answers
    // 500.
    QCOMPARE(Ask(service, "reqpw", {eve}), QByteArray("tpr-m4w8q2z6:500"));
    // 190 is what an auth for an address without an account gets, as in the load test below, so
    // the failed request left no account behind.
    QCOMPARE(Ask(service, "auth", {eve, "x"}), QByteArray("tpr-m4w8q2z6:190"));
}

void ServiceProgramTest::reportsABusyPort() {
    ServiceProcess first;
    QString error;
    QVERIFY2(first.Start(first.DataArguments(), &error), qPrintable(error));
    // A second instance with the same data arguments tries to listen on the port the first one
    // holds.
    const ProgramRun second = RunServiceProgram(
        first.DataArguments() + QStringList{"--port", QString::number(first.Port())});
    // A port that cannot be bound ends the run with 1, not the 2 of bad options.
    QCOMPARE(second.exitCode, 1);
    QVERIFY(QString::fromUtf8(second.standardError).contains(QStringLiteral("kann nicht auf")));
}

void ServiceProgramTest::fitsItsConnectionsToTheOpenFileLimit() {
    // 400 open files cannot hold 1000 connections: the service holds fewer
    // and says so, instead of running out of files and accepting no one.
    ServiceProcess service;
    service.LimitOpenFiles(400);
    QString error;
    QVERIFY2(
        service.Start(service.DataArguments() + QStringList{"--max-connections", "1000"}, &error),
        qPrintable(error));
    // The service announces the reduced connection count it derived from the 400-file limit; the
    // wait allows ten seconds.
    QTRY_VERIFY_WITH_TIMEOUT(service.Output().contains("höchstens 144 Verbindungen statt 1000"),
                             10'000);
    // 32 addresses open 15 silent connections each, more than the files
    // allow; a user is served all along.
    LoadPlan plan;
    plan.port = service.Port();
    for (int address = 0; address < 32; ++address) {
        for (int i = 0; i < 15; ++i) {
            plan.holders.push_back({QStringLiteral("127.0.11.%1").arg(address + 2), {}});
        }
    }
    // left counts down from 20; left-- > 0 holds for exactly 20 calls, after which the lambda
    // returns an empty request.
    int left = 20;
    // Wants(190) expects code 190 for each auth, since this fresh service has no account for the
    // address.
    plan.users.push_back(
        {QStringLiteral("127.0.12.2"),
         [&left] { return left-- > 0 ? ServiceGet("auth&max@example.org&x") : QByteArray(); },
         Wants(190)});
    // Timings are in milliseconds: 1 s, 60 s, a 30 s run and 5 s per request.
    plan.holdersFirstMs = 1'000;
    plan.holderComebackMs = 60'000;
    plan.durationMs = 30'000;
    plan.requestTimeoutMs = 5'000;
    const LoadFigures figures = DriveLoadBesideEvents(plan);
    QVERIFY2(figures.errors == 0, figures.ErrorSummary().constData());
    // All 20 user requests got their answer while the holders occupied the service.
    QCOMPARE(figures.successes, qint64(20));
    // Some holder connections were actually held, so the service really was under this load.
    QVERIFY(figures.heldConnections > 0);
    QCOMPARE(service.Stop(), 0);
}

QTEST_GUILESS_MAIN(ServiceProgramTest)
#include "tst_service_program.moc"
