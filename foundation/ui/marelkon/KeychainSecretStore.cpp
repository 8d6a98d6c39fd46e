/*
 * Reads and writes secrets through QtKeychain jobs and answers asynchronously through a `Done`
 * callback with a `SecretReply` of ok, not found or unavailable. `Run` starts a job and turns its
 * outcome into that reply. A failed read gets a second look: `AnswerNotFoundOrLocked` asks the
 * Secret Service over D-Bus whether a locked matching item exists and reports unavailable if so.
 * Every answer is delivered in `context`, so once that object is destroyed `done` is never called.
 */
#include "marelkon/KeychainSecretStore.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <QPointer>
#include <qt6keychain/keychain.h>

namespace marelkon {

namespace {

// Starts `job` (deleted after its answer) and hands its reply to `done`
// unless `context` is gone by then.
void Run(QKeychain::Job* job, QObject* context, SecretStore::Done done,
         std::function<QString(QKeychain::Job*)> textOf) {
    // The job frees itself after `finished`.
    job->setAutoDelete(true);
    // When no keychain is available, the job fails rather than storing the secret elsewhere.
    job->setInsecureFallback(false);
    QObject::connect(
        job, &QKeychain::Job::finished, context,
        [done = std::move(done), textOf = std::move(textOf)](QKeychain::Job* finished) {
            SecretReply reply;
            switch (finished->error()) {
            case QKeychain::NoError:
                reply.status = SecretStatus::kOk;
                reply.text = textOf(finished);
                break;
            case QKeychain::EntryNotFound:
                reply.status = SecretStatus::kNotFound;
                break;
            // Every other error counts as unavailable and keeps QtKeychain's message as detail.
            default:
                reply.status = SecretStatus::kUnavailable;
                reply.detail = finished->errorString();
                break;
            }
            done(reply);
        });
    job->start(); // answers from the event loop
}

// libsecret answers "not found" when the user dismissed the prompt that
// would unlock the keyring: the entry may well be there, locked. The Secret
// Service tells without a prompt whether it holds a locked one (QtKeychain's
// attributes: "user" the key, "server" the service).
void AnswerNotFoundOrLocked(const QString& service, const QString& key, QObject* context,
                            SecretStore::Done done) {
    using Attributes = QMap<QString, QString>;
    // Registered once, so the attribute map can be marshalled as a D-Bus string dictionary.
    static const QMetaType registered = qDBusRegisterMetaType<Attributes>();
    (void)registered;
    QDBusMessage search = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    search << QVariant::fromValue(
        Attributes{{QStringLiteral("user"), key}, {QStringLiteral("server"), service}});
    // The watcher is a child of `context`, so it is deleted with it if no answer arrives first.
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(search), context);
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, context,
        [done = std::move(done)](QDBusPendingCallWatcher* finished) {
            // `deleteLater` frees the watcher after this slot returns.
            finished->deleteLater();
            const QDBusPendingReply<QList<QDBusObjectPath>, QList<QDBusObjectPath>> reply =
                *finished;
            SecretReply answer;
            answer.status = SecretStatus::kNotFound;
            // `SearchItems` returns unlocked then locked paths, and only a non-empty locked list
            // changes the answer. Any D-Bus error, such as a missing Secret Service, leaves the
            // answer at not found.
            if (reply.isValid() && !reply.argumentAt<1>().isEmpty()) {
                answer.status = SecretStatus::kUnavailable;
                answer.detail = QStringLiteral("Der Schlüsselbund ist gesperrt.");
            }
            done(answer);
        });
}

} // namespace

void KeychainSecretStore::Read(const QString& service, const QString& key, QObject* context,
                               Done done) {
    auto* job = new QKeychain::ReadPasswordJob(service);
    job->setKey(key);
    // The guard lets the follow-up check run only while `context` still exists, passing it on as
    // the new context.
    QPointer<QObject> guard(context);
    Run(
        job, context,
        [service, key, guard, done = std::move(done)](const SecretReply& reply) {
            // Only a not-found read leads to the D-Bus check; every other reply goes straight to
            // `done`.
            if (reply.status != SecretStatus::kNotFound || guard.isNull()) {
                done(reply);
                return;
            }
            AnswerNotFoundOrLocked(service, key, guard.data(), done);
        },
        [](QKeychain::Job* finished) {
            return static_cast<QKeychain::ReadPasswordJob*>(finished)->textData();
        });
}

void KeychainSecretStore::Write(const QString& service, const QString& key, const QString& text,
                                QObject* context, Done done) {
    auto* job = new QKeychain::WritePasswordJob(service);
    job->setKey(key);
    job->setTextData(text);
    // A write carries no text back, only its status.
    Run(job, context, std::move(done), [](QKeychain::Job* /*finished*/) { return QString(); });
}

} // namespace marelkon
