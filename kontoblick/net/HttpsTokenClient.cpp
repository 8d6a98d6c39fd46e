/*
 * Sends one form POST at a time through its own QNetworkAccessManager and boils the reply down to
 * a TokenHttpReply. Post cancels any earlier request, stores the new reply in reply_ and hooks two
 * handlers: one that aborts once too much has arrived, and one on finished that ignores replies no
 * longer current and otherwise calls Finished. Finished yields either an HTTP status with its body
 * or a German transport failure. Cancel clears reply_ before aborting, which is how the finished
 * handler knows to drop a cancelled reply.
 */
#include "HttpsTokenClient.h"

#include "VerifyingTlsConfiguration.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QTimer>

namespace kontoblick {

namespace {

// A dynamic property on a reply aborted for its size, so Finished can tell that abort apart from
// the others.
const char* kTooLargeProperty = "kontoblickTooLarge";

} // namespace

HttpsTokenClient::HttpsTokenClient(QObject* parent)
    : QObject(parent) {
    // Under the manual policy a redirect is not followed and reaches Finished as its 3xx status.
    manager_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

HttpsTokenClient::~HttpsTokenClient() {
    Cancel();
}

void HttpsTokenClient::Post(const QUrl& endpoint, const QByteArray& form, Done done) {
    Cancel();
    if (endpoint.scheme() != u"https") {
        // Even this rejection goes through the event loop, so done never runs inside Post.
        QTimer::singleShot(0, this, [done] {
            done({0, {}, QStringLiteral("Die Adresse beginnt nicht mit https://.")});
        });
        return;
    }
    QNetworkRequest request(endpoint);
    request.setSslConfiguration(VerifyingTlsConfiguration());
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("Accept", "application/json");
    request.setTransferTimeout(kTimeoutSeconds * 1000);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = manager_.post(request, form);
    reply_ = reply;
    // The reply is the context object, so this handler goes away with the reply.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxTokenReplyBytes) {
            reply->setProperty(kTooLargeProperty, true);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, done = std::move(done)] {
        reply->deleteLater();
        // reply_ is a QPointer to the current request, and Cancel or a newer Post has changed it,
        // so done is not called for this reply.
        if (reply_ != reply) {
            return; // cancelled or replaced
        }
        reply_ = nullptr;
        Finished(reply, done);
    });
}

void HttpsTokenClient::Finished(QNetworkReply* reply, const Done& done) {
    // Checked first, because the abort also leaves an error on the reply.
    if (reply->property(kTooLargeProperty).toBool()) {
        done({0, {}, QStringLiteral("Die Antwort ist unerwartet groß.")});
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An error status such as 400 still passes here with its body, so the OAuth error can be read
    // from it. A status together with a cancel or timeout means the answer came only in part, so
    // it is taken as a failure.
    if (status > 0 && reply->error() != QNetworkReply::OperationCanceledError &&
        reply->error() != QNetworkReply::TimeoutError) {
        // read is capped at the same limit.
        done({status, reply->read(kMaxTokenReplyBytes), {}});
        return;
    }
    QString failure;
    switch (reply->error()) {
    case QNetworkReply::SslHandshakeFailedError:
        failure = QStringLiteral("Die Verbindung ist nicht sicher (") + reply->errorString() +
                  QStringLiteral("). Aus Sicherheitsgründen wurde nichts übertragen.");
        break;
    // Cancel and the size abort never get this far (see above), so a cancel seen here is treated
    // as the transfer timeout.
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        failure = QStringLiteral("Keine Antwort innerhalb von %1 Sekunden.").arg(kTimeoutSeconds);
        break;
    case QNetworkReply::HostNotFoundError:
        failure = QStringLiteral("Der Rechner ") + reply->url().host() +
                  QStringLiteral(" ist nicht bekannt. Besteht eine Verbindung ins Internet?");
        break;
    default:
        failure = reply->errorString();
        break;
    }
    done({0, {}, failure});
}

void HttpsTokenClient::Cancel() {
    // reply_ is cleared before the abort, so the finished handler that abort triggers finds the
    // reply no longer current.
    if (QNetworkReply* reply = reply_) {
        reply_ = nullptr;
        reply->abort();
    }
}

} // namespace kontoblick
