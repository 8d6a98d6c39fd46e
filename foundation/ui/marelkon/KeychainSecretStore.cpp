#include "marelkon/KeychainSecretStore.h"

#include <QObject>
#include <QPointer>
#include <qt6keychain/keychain.h>

namespace marelkon {

namespace {

// Starts `job` (deleted after its answer) and hands its reply to `done`
// unless `context` is gone by then.
void Run(QKeychain::Job* job, QObject* context, SecretStore::Done done,
         std::function<QString(QKeychain::Job*)> textOf) {
    job->setAutoDelete(true);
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
            default:
                reply.status = SecretStatus::kUnavailable;
                reply.detail = finished->errorString();
                break;
            }
            done(reply);
        });
    job->start(); // answers from the event loop
}

} // namespace

void KeychainSecretStore::Read(const QString& service, const QString& key, QObject* context,
                               Done done) {
    auto* job = new QKeychain::ReadPasswordJob(service);
    job->setKey(key);
    Run(job, context, std::move(done), [](QKeychain::Job* finished) {
        return static_cast<QKeychain::ReadPasswordJob*>(finished)->textData();
    });
}

void KeychainSecretStore::Write(const QString& service, const QString& key, const QString& text,
                                QObject* context, Done done) {
    auto* job = new QKeychain::WritePasswordJob(service);
    job->setKey(key);
    job->setTextData(text);
    Run(job, context, std::move(done), [](QKeychain::Job* /*finished*/) { return QString(); });
}

} // namespace marelkon
