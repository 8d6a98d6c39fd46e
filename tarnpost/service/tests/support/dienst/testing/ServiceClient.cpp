/*
 * Client-side helpers for tests. They compose service URLs the way the client does and run single
 * exchanges that each end within a time limit. HttpGet uses QNetworkAccessManager with a local
 * event loop. RawExchange drives a QTcpSocket with its own loop, so callers get bytes exactly as
 * the service sent them.
 */
#include "dienst/testing/ServiceClient.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTimer>

namespace tarnpost::service::testing {

QByteArray EncodeClientValue(const QString& value) {
    QByteArray encoded;
    for (const char byte : value.toUtf8()) {
        const auto c = static_cast<unsigned char>(byte);
        if (c <= 0x20 || c >= 0x7f || c == '&' || c == '#' || c == '%' || c == '+') {
            // Example: "a b&é" becomes "a%20b%26%C3%A9"; rightJustified pads small bytes, so a
            // newline (0x0a) becomes "%0A".
            encoded += '%' + QByteArray::number(c, 16).rightJustified(2, '0').toUpper();
        } else {
            encoded += byte;
        }
    }
    return encoded;
}

QUrl ClientRequestUrl(const QUrl& base, const QByteArray& signature, const QString& command,
                      const QStringList& values) {
    // The signature and the command go in unencoded; only values are encoded, and fromEncoded
    // below takes the bytes as already percent-encoded.
    QByteArray query = signature + '&' + command.toUtf8();
    for (const QString& value : values) {
        if (!value.isEmpty()) {
            query += '&' + EncodeClientValue(value);
        }
    }
    return QUrl::fromEncoded(base.toEncoded() + "/?" + query);
}

HttpResult HttpGet(const QUrl& url, int timeoutMs) {
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Besides the transfer timeout, this timer ends the loop after timeoutMs even if the reply
    // never finishes; the loop runs only when the reply is not already done.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) {
        loop.exec();
    }
    HttpResult result;
    if (!reply->isFinished()) {
        reply->abort();
        result.error = QStringLiteral("keine Antwort");
    } else {
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.body = reply->readAll();
        // An HTTP error status such as 404 still counts as an answer with its status and body; the
        // error text is set only when no status came back.
        if (reply->error() != QNetworkReply::NoError && result.status == 0) {
            result.error = reply->errorString();
        }
    }
    // The reply is deleted here, before `manager` goes out of scope at the end of the function.
    delete reply;
    return result;
}

RawResult RawExchange(quint16 port, const QByteArray& request, int timeoutMs) {
    RawResult result;
    QTcpSocket socket;
    QEventLoop loop;
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop,
                     [&] { result.received += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, [&] {
        result.received += socket.readAll();
        result.closedByServer = true;
        loop.quit();
    });
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, [&] {
        if (socket.error() == QAbstractSocket::RemoteHostClosedError) {
            result.closedByServer = true;
        }
        loop.quit();
    });
    // The timer is armed before connecting, so the time spent in waitForConnected also counts
    // toward the read loop's limit.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(timeoutMs)) {
        // A failed connect returns an empty result with closedByServer false.
        return result;
    }
    socket.write(request);
    loop.exec();
    // Picks up bytes that arrived after the last readyRead when the loop ended by timeout or
    // error.
    result.received += socket.readAll();
    return result;
}

} // namespace tarnpost::service::testing
