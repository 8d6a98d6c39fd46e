/*
 * Builds and starts one service instance from its settings. The constructor picks a mail route,
 * connects the engine and endpoint to the HTTP server, and sets up a timer that runs housekeeping
 * on one of the server's background workers. Start must succeed before anything is answered: it
 * opens the store, listens, writes the port file and runs housekeeping once.
 */
#include "dienst/program/ServiceHost.h"

#include "dienst/Log.h"

#include <QSaveFile>

namespace tarnpost::service {
namespace {

// QSaveFile replaces the target only on commit, so a reader never sees a partly written port; for
// example, 8471 is written as "8471\n".
bool WritePortFile(const QString& path, quint16 port, QString* error) {
    QSaveFile file(path);
    const QByteArray text = QByteArray::number(port) + '\n';
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        *error = QStringLiteral("Die Port-Datei \"%1\" kann nicht geschrieben werden.").arg(path);
        return false;
    }
    return true;
}

// A trusted proxy carries many clients: it is not held to one client's share.
HttpLimits WithExemptProxies(HttpLimits limits, const QList<QHostAddress>& proxies) {
    // Changes a copy, so settings_.http keeps the configured list.
    limits.exemptPeers += proxies;
    return limits;
}

} // namespace

// A mail command, when one is set, takes precedence over the outbox.
std::unique_ptr<MailSender> MakeMailSender(const ServiceSettings& settings) {
    if (!settings.mailCommand.isEmpty()) {
        return std::make_unique<CommandMailer>(settings.mailCommand);
    }
    return std::make_unique<OutboxMailer>(settings.outbox);
}

// Members are built in the order of their declaration, which lets each one use the members above
// it: the mailer exists before the engine dereferences it, and endpoint_ exists before the lambdas
// that call it.
ServiceHost::ServiceHost(ServiceSettings settings, const Clock& clock, QObject* parent)
    : QObject(parent)
    , settings_(std::move(settings))
    , clock_(clock)
    , mailer_(MakeMailSender(settings_))
    , engine_(settings_, store_, *mailer_, clock_)
    , endpoint_(settings_, engine_)
    , http_(
          WithExemptProxies(settings_.http, settings_.trustedProxies),
          [this](const HttpRequest& request) { return endpoint_.Respond(request); },
          [this](const HttpRequest& request) { return endpoint_.SendsMail(request); }) {
    housekeepingTimer_.setInterval(settings_.housekeepingIntervalMs);
    connect(&housekeepingTimer_, &QTimer::timeout, this, [this] {
        // Off the connections' thread; one run at a time.
        if (!housekeepingRunning_.exchange(true)) {
            http_.RunInBackground([this] {
                RunHousekeepingNow();
                housekeepingRunning_ = false;
            });
        }
    });
}

// The steps run in order and stop at the first failure: password hashing, store, listening, port
// file.
bool ServiceHost::Start(QString* error) {
    if (!PasswordHasher::Initialise()) {
        *error = QStringLiteral("libsodium lässt sich nicht initialisieren.");
        return false;
    }
    if (!store_.Open(settings_.database, error) ||
        !http_.Listen(settings_.listenAddress, settings_.port, error)) {
        return false;
    }
    // Port() gives the actual port, so with port 0 the file receives the one that was chosen. On
    // failure the server stops listening.
    if (!settings_.portFile.isEmpty() && !WritePortFile(settings_.portFile, Port(), error)) {
        http_.Close();
        return false;
    }
    // The first housekeeping run happens on the calling thread before the timer starts.
    RunHousekeepingNow();
    housekeepingTimer_.start();
    return true;
}

quint16 ServiceHost::Port() const {
    return http_.Port();
}

HousekeepingResult ServiceHost::RunHousekeepingNow() {
    const HousekeepingResult result = RunHousekeeping(settings_, store_, *mailer_, clock_.Now());
    // Logs only when something was purged or reminded.
    if (result.purged > 0 || result.reminded > 0) {
        qCInfo(lcDienst).noquote()
            << "Verfallen:" << result.purged << "Erinnerungen:" << result.reminded;
    }
    return result;
}

} // namespace tarnpost::service
