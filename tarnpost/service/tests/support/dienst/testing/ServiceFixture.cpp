/*
 * Runs the service in the test process through a ServiceHost created from settings_ and the manual
 * clock. The constructor points the database and outbox into a temporary folder and picks the
 * cheapest hash. Start() replaces any running host, and Restart() keeps the current port. The
 * request helpers go through ServiceClient over real HTTP. Mails() and LatestPassword() read the
 * .eml files that the service writes to the outbox.
 */
#include "dienst/testing/ServiceFixture.h"

#include "dienst/engine/ReplyCode.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>

namespace tarnpost::service::testing {

ServiceFixture::ServiceFixture() {
    // One log line per request would bury a failing test's output; warnings stay.
    QLoggingCategory::setFilterRules(QStringLiteral("tarnpost.dienst.info=false"));
    settings_.listenAddress = QHostAddress(QHostAddress::LocalHost);
    // Port 0 lets the system pick a free port; Port() reports the one actually bound.
    settings_.port = 0;
    settings_.database.file = dir_.filePath(QStringLiteral("tarnpost.sqlite"));
    settings_.outbox = dir_.filePath(QStringLiteral("postausgang"));
    settings_.hashCost = HashCost::Minimal();
    // Housekeeping runs when a test says so, not on a timer.
    settings_.housekeepingIntervalMs = 24 * 60 * 60 * 1000;
}

ServiceFixture::~ServiceFixture() {
    Stop();
}

bool ServiceFixture::Start(QString* error) {
    // Stops any running host first, so calling Start() twice replaces the service instead of
    // running two.
    Stop();
    host_ = std::make_unique<ServiceHost>(settings_, clock_);
    QString problem;
    if (!host_->Start(&problem)) {
        // After a failed start host_ is empty, so IsRunning() is false and Port() returns 0.
        host_.reset();
        if (error != nullptr) {
            *error = problem;
        }
        return false;
    }
    return true;
}

void ServiceFixture::Stop() {
    host_.reset();
}

bool ServiceFixture::Restart(QString* error) {
    // The same port again, so that a client keeps its address.
    const quint16 port = Port();
    const quint16 configured = settings_.port;
    settings_.port = port;
    Stop();
    const bool started = Start(error);
    // The configured port comes back so that a later plain Start() picks a free port again.
    settings_.port = configured;
    return started;
}

quint16 ServiceFixture::Port() const {
    return host_ ? host_->Port() : 0;
}

QUrl ServiceFixture::BaseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(Port()));
}

QMap<QString, QString> ServiceFixture::ClientEnvironment() const {
    return {
        {QStringLiteral("TARNPOST_SERVICE_URL"), BaseUrl().toString()},
        {QStringLiteral("TARNPOST_DOMAIN1"), settings_.domains.value(0)},
        {QStringLiteral("TARNPOST_DOMAIN2"), settings_.domains.value(1)},
        {QStringLiteral("TARNPOST_QUERY_SIGNATURE"), QString::fromLatin1(settings_.querySignature)},
        {QStringLiteral("TARNPOST_RESPONSE_SIGNATURE"),
         QString::fromLatin1(settings_.responseSignature)},
        {QStringLiteral("TARNPOST_SUPPORT"), settings_.support},
        {QStringLiteral("TARNPOST_WEBSITE"), settings_.website},
    };
}

HousekeepingResult ServiceFixture::RunHousekeeping() {
    // Without a running host this reports nothing done instead of failing.
    return host_ ? host_->RunHousekeepingNow() : HousekeepingResult{0, 0, false};
}

AccountStore& ServiceFixture::Store() {
    Q_ASSERT(host_);
    return host_->Store();
}

HttpResult ServiceFixture::Send(const QString& command, const QStringList& values) {
    return HttpGet(ClientRequestUrl(BaseUrl(), settings_.querySignature, command, values));
}

int ServiceFixture::Code(const QString& command, const QStringList& values) {
    const HttpResult result = Send(command, values);
    const QByteArray prefix = settings_.responseSignature + ':';
    if (result.status != 200 || !result.body.startsWith(prefix)) {
        return -1;
    }
    const QByteArray rest = result.body.mid(prefix.size());
    bool ok = false;
    // Takes the digits up to the next colon, or the whole rest without one: for response signature
    // "S", the body "S:204:x" gives 204 and "S:ok" gives -1.
    const int code = rest.left(rest.indexOf(':') < 0 ? rest.size() : rest.indexOf(':')).toInt(&ok);
    return ok ? code : -1;
}

QStringList ServiceFixture::Mails() const {
    QDir outbox(settings_.outbox);
    QStringList mails;
    for (const QString& name :
         outbox.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name)) {
        QFile file(outbox.filePath(name));
        if (file.open(QIODevice::ReadOnly)) {
            mails.append(QString::fromUtf8(file.readAll()));
        }
    }
    return mails;
}

QString ServiceFixture::LatestPassword(const QString& mainAddress) const {
    static const QRegularExpression kPassword(QStringLiteral("Passwort lautet: (\\S+)"));
    const QStringList mails = Mails();
    // The address must appear lowercased on a whole "To:" line, so another address that merely
    // ends with the same text does not match.
    const QString to = QStringLiteral("\nTo: ") + mainAddress.toLower() + u'\n';
    // Walks from the last mail backwards; mails to that address without a password line are
    // skipped, and the first one with a password wins.
    for (auto it = mails.crbegin(); it != mails.crend(); ++it) {
        if (!it->contains(to)) {
            continue;
        }
        const QRegularExpressionMatch match = kPassword.match(*it);
        if (match.hasMatch()) {
            return match.captured(1);
        }
    }
    return {};
}

QString ServiceFixture::OpenAccount(const QString& mainAddress) {
    if (Code(QStringLiteral("reqpw"), {mainAddress}) != kOk) {
        return {};
    }
    return LatestPassword(mainAddress);
}

} // namespace tarnpost::service::testing
