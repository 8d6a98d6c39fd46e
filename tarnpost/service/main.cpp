// tarnpost-dienst: the self-hostable address service behind Tarnpost.
#include "ProgramVersion.h"
#include "dienst/Log.h"
#include "dienst/engine/AddressRules.h"
#include "dienst/mail/BounceReader.h"
#include "dienst/program/OpenFileLimit.h"
#include "dienst/program/ProgramOptions.h"
#include "dienst/program/ServiceHost.h"
#include "dienst/store/AccountStore.h"
#include "dienst/store/VirtualExport.h"
#include "marelkon/QuitOnSignal.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <sys/stat.h>
#include <syslog.h>

namespace {

using namespace tarnpost::service;

// Joins the major, minor and revision numbers with dots after the program name; used for --version
// and the argument parser.
QString VersionText() {
    return QStringLiteral("tarnpost-dienst %1.%2.%3")
        .arg(dienst::kVersionMajor)
        .arg(dienst::kVersionMinor)
        .arg(dienst::kVersionRevision);
}

// Adds a newline only when the text lacks one. It flushes at once so the output appears before the
// process exits or blocks in the event loop.
void Print(FILE* stream, const QString& text) {
    QTextStream out(stream);
    out << text;
    if (!text.endsWith(u'\n')) {
        out << '\n';
    }
    out.flush();
}

// Opens the store and exports the table using the current local date-time for purging. Either
// failure leaves its German message in `error`, printed to stderr, with exit code 1.
int ExportVirtual(const ProgramRequest& request) {
    AccountStore store;
    QString error;
    if (!store.Open(request.settings.database, &error) ||
        !ExportVirtualTable(store, QDateTime::currentDateTime(), request.exportFile, &error)) {
        Print(stderr, error);
        return 1;
    }
    return 0;
}

// Always succeeds: Postfix must neither retry a bounce nor bounce it.
int ReadBounceFromStandardInput(const ProgramRequest& request) {
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly)) {
        return 0;
    }
    // Summarises the bounce as one line, then sends it both to stderr and to syslog under the mail
    // facility, tagged with the process id. A stdin that cannot be opened also ends in 0.
    const QString line = BounceLogLine(ReadBounce(input, request.settings.domains));
    Print(stderr, line);
    ::openlog("tarnpost-dienst", LOG_PID, LOG_MAIL);
    ::syslog(LOG_NOTICE, "%s", line.toUtf8().constData());
    ::closelog();
    return 0;
}

// Changes only the level and free count given on the command line. It distinguishes a missing
// account from a database error, and prints the figures read back from the store rather than the
// requested ones.
int SetAccount(const ProgramRequest& request) {
    AccountStore store;
    QString error;
    if (!store.Open(request.settings.database, &error)) {
        Print(stderr, error);
        return 1;
    }
    const QString main = NormalisedAddress(request.account);
    Account account;
    // The first lookup only proves the account exists before anything is changed.
    const StoreStatus found = store.FindAccount(main, &account);
    if (found != StoreStatus::kOk) {
        Print(stderr, found == StoreStatus::kNotFound
                          ? QStringLiteral("Ein Konto \"%1\" gibt es nicht.").arg(main)
                          : QStringLiteral("Die Datenbank meldet einen Fehler."));
        return 1;
    }
    // Short-circuits: a failed SetLevel skips SetFreeCount. The final FindAccount refreshes
    // `account` so the message shows the stored values.
    if ((request.level && store.SetLevel(main, *request.level) != StoreStatus::kOk) ||
        (request.freeCount && store.SetFreeCount(main, *request.freeCount) != StoreStatus::kOk) ||
        store.FindAccount(main, &account) != StoreStatus::kOk) {
        Print(stderr, QStringLiteral("Die Datenbank meldet einen Fehler."));
        return 1;
    }
    Print(stdout, QStringLiteral("Konto %1: Stufe %2, %3 freie Adressen.")
                      .arg(main)
                      .arg(account.level)
                      .arg(account.freeCount));
    return 0;
}

int Run(ProgramRequest request) {
    QString fileLimitWarning;
    // A reference, so the fitted limit is written into request.settings before ServiceHost copies
    // or reads them.
    int& connections = request.settings.http.maxConnections;
    // The connection limit becomes whatever FitConnectionsToFileLimit returns, and any warning it
    // produces is logged.
    connections = FitConnectionsToFileLimit(connections, &fileLimitWarning);
    if (!fileLimitWarning.isEmpty()) {
        qCWarning(lcDienst).noquote() << fileLimitWarning;
    }
    // Before the start: the port file tells that the service listens, and a
    // SIGTERM right after it must still close the database. A signal during
    // the start ends the service as soon as its event loop runs.
    if (!marelkon::QuitOnTerminationSignals()) {
        qCWarning(lcDienst) << "Signale lassen sich nicht abfangen; Ende nur per SIGKILL.";
    }
    const SystemClock clock;
    // The host gets the settings with the fitted connection limit and a real clock.
    ServiceHost host(request.settings, clock);
    QString error;
    if (!host.Start(&error)) {
        Print(stderr, error);
        return 1;
    }
    const ServiceSettings& settings = host.Settings();
    if (!settings.listenAddress.isLoopback()) {
        qCWarning(lcDienst).noquote()
            << "Achtung: Der Dienst ist von außen erreichbar und spricht kein TLS."
            << "Setzen Sie einen TLS-Proxy davor.";
    }
    const QString where = settings.listenAddress.protocol() == QAbstractSocket::IPv6Protocol
                              ? QStringLiteral("[%1]").arg(settings.listenAddress.toString())
                              : settings.listenAddress.toString();
    // The mail part names the mail command when one is set, otherwise the outbox.
    Print(stdout,
          QStringLiteral("tarnpost-dienst bereit auf http://%1:%2/ (Mail: %3)")
              .arg(where)
              .arg(host.Port())
              .arg(settings.mailCommand.isEmpty() ? settings.outbox : settings.mailCommand));
    // Blocks in Qt's event loop until it is quit, for example by a termination signal, and returns
    // its exit code.
    return QCoreApplication::exec();
}

} // namespace

// Dispatches on the parsed action. Exit 2 means bad arguments or settings, 1 a failed action, and
// 0 success.
int main(int argc, char* argv[]) {
    // Database, outbox and port file hold secrets: private to the service's user.
    ::umask(077);
    // Qt's own event loop instead of GLib's: it finds a socket by its number
    // where GLib's walks the list of all of them, and the service holds
    // thousands of connections.
    qputenv("QT_NO_GLIB", "1");
    // QT_NO_GLIB must be set before this line, because the event dispatcher is chosen when the
    // application object is created.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarnpost-dienst"));
    QCoreApplication::setApplicationVersion(VersionText());
    // Log lines carry a timestamp, with German prefixes only for warnings and critical messages.
    qSetMessagePattern(QStringLiteral("%{time yyyy-MM-dd hh:mm:ss} %{if-warning}Warnung: "
                                      "%{endif}%{if-critical}Fehler: %{endif}%{message}"));

    const ParsedOptions parsed = ParseProgramOptions(
        QCoreApplication::arguments(), QProcessEnvironment::systemEnvironment(), VersionText());
    // Parse errors end with exit code 2, separating usage mistakes from runtime failures (1).
    if (!parsed.request) {
        Print(stderr, parsed.error + QStringLiteral("\nHilfe: tarnpost-dienst --help"));
        return 2;
    }
    ProgramRequest request = *parsed.request;
    // Help and version text are printed before the settings are checked, so they work even with
    // incomplete settings.
    if (request.action == ProgramRequest::Action::kShowText) {
        Print(stdout, request.text);
        return 0;
    }
    // Skips FillDefaultPaths and CheckSettings, since only the domains are read.
    if (request.action == ProgramRequest::Action::kReadBounce) {
        return ReadBounceFromStandardInput(request); // needs the domains only
    }
    // Defaults are filled first so that CheckSettings judges the paths that will actually be used.
    request.settings.FillDefaultPaths();
    if (const QString problem = CheckSettings(request.settings); !problem.isEmpty()) {
        Print(stderr, problem);
        return 2;
    }
    switch (request.action) {
    case ProgramRequest::Action::kExportVirtual:
        return ExportVirtual(request);
    case ProgramRequest::Action::kSetAccount:
        return SetAccount(request);
    // Any other action starts the service.
    default:
        return Run(request);
    }
}
