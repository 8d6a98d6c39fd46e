#include "tarnpost/protocol/QtHttpTransfer.h"

#include "tarnpost/protocol/ReplyDecoding.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace tarnpost {

namespace {

QNetworkProxy ProxyFor(const TransferSettings& settings) {
    if (settings.accessType != AccessType::NamedProxy) {
        return QNetworkProxy(QNetworkProxy::NoProxy);
    }
    const qsizetype colon = settings.proxy.lastIndexOf(u':');
    const QString host = colon < 0 ? settings.proxy : settings.proxy.left(colon);
    const quint16 port = colon < 0 ? 0 : settings.proxy.mid(colon + 1).toUShort();
    return QNetworkProxy(QNetworkProxy::HttpProxy, host, port, settings.userName,
                         settings.password);
}

// German words for the failures a user meets; Qt's own text otherwise.
QString DescribeError(QNetworkReply::NetworkError error, const QString& qtText) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Verbindung vom Server abgelehnt");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("Verbindung vom Server vorzeitig geschlossen");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("Server nicht gefunden");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // the transfer timeout ran out
        return QStringLiteral("Zeitüberschreitung, der Server antwortet nicht");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("Keine Netzwerkverbindung");
    case QNetworkReply::ProxyConnectionRefusedError:
        return QStringLiteral("Verbindung vom Proxy abgelehnt");
    case QNetworkReply::ProxyConnectionClosedError:
        return QStringLiteral("Verbindung vom Proxy vorzeitig geschlossen");
    case QNetworkReply::ProxyNotFoundError:
        return QStringLiteral("Proxy nicht gefunden");
    case QNetworkReply::ProxyTimeoutError:
        return QStringLiteral("Zeitüberschreitung, der Proxy antwortet nicht");
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("Anmeldung am Proxy erforderlich");
    default:
        return qtText;
    }
}

} // namespace

QtHttpTransfer::QtHttpTransfer(QObject* parent)
    : QObject(parent) {
    NewManager();
}

QtHttpTransfer::~QtHttpTransfer() {
    DropReply();
}

void QtHttpTransfer::NewManager() {
    DropReply();
    manager_ = std::make_unique<QNetworkAccessManager>();
    manager_->setProxy(ProxyFor(settings_));
}

void QtHttpTransfer::ApplySettings(const TransferSettings& settings) {
    if (settings == settings_) {
        return;
    }
    settings_ = settings;
    // A fresh manager forgets the previous proxy log-on and its connections.
    if (!executing_) {
        NewManager();
    }
}

void QtHttpTransfer::DropReply() {
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
    reply_ = nullptr;
}

void QtHttpTransfer::Execute(const QString& url) {
    DropReply();
    if (manager_->proxy() != ProxyFor(settings_)) {
        NewManager();
    }
    const quint64 generation = ++generation_;
    executing_ = true;
    bodyReady_ = false;
    body_.clear();
    readPosition_ = 0;
    responseCode_ = 0;
    responseInfo_.clear();

    QUrl address(url);
    if (address.port() < 0 && address.scheme() == QLatin1String("http") &&
        settings_.remotePort > 0 && settings_.remotePort != 80) {
        address.setPort(settings_.remotePort);
    }
    QNetworkRequest request(address);
    request.setTransferTimeout(static_cast<int>(timeout_.count()));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = manager_->get(request);
    reply_ = reply;
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, generation] { OnFinished(reply, generation); });
}

void QtHttpTransfer::OnFinished(QNetworkReply* reply, quint64 generation) {
    if (generation != generation_ || reply != reply_) {
        return;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int statusCode = status.isValid() ? status.toInt() : 0;
    const bool failed = reply->error() != QNetworkReply::NoError || statusCode >= 400;
    if (failed) {
        if (statusCode > 0) {
            responseCode_ = statusCode;
            responseInfo_ = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        }
        if (statusCode == 0 || responseInfo_.isEmpty()) {
            if (statusCode == 0) {
                responseCode_ = reply->error() == QNetworkReply::ProxyAuthenticationRequiredError
                                    ? 407
                                    : static_cast<int>(reply->error());
            }
            responseInfo_ = DescribeError(reply->error(), reply->errorString());
        }
    } else {
        body_ = DecodeReplyBody(reply->readAll(), reply->rawHeader("Content-Type"));
        bodyReady_ = true;
    }
    reply_ = nullptr;
    reply->deleteLater();
    // Out of the reply's signal: the handler may start the next request.
    const int state = failed ? TransferState::kError : TransferState::kResponseCompleted;
    QTimer::singleShot(0, this, [this, state, generation] { ReportState(state, generation); });
}

void QtHttpTransfer::ReportState(int state, quint64 generation) {
    if (generation != generation_ || !stateHandler_) {
        return;
    }
    if (state == TransferState::kError) {
        executing_ = false;
    }
    stateHandler_(state);
}

void QtHttpTransfer::Cancel() {
    ++generation_;
    DropReply();
    executing_ = false;
    bodyReady_ = false;
    body_.clear();
    readPosition_ = 0;
}

BodyChunk QtHttpTransfer::GetChunk(int maxCharacters) {
    if (!bodyReady_) {
        return {.text = {},
                .errorNumber = kNoBodyError,
                .errorDescription = QStringLiteral("Keine Antwortdaten zum Lesen vorhanden")};
    }
    BodyChunk chunk;
    chunk.text = body_.mid(readPosition_, maxCharacters);
    readPosition_ += chunk.text.size();
    if (chunk.text.isEmpty()) {
        // Everything has been read: the transfer is over.
        executing_ = false;
        bodyReady_ = false;
        body_.clear();
    }
    return chunk;
}

} // namespace tarnpost
