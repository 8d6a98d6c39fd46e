// POSTs a form to an OAuth2 token endpoint over https with the usual
// certificate check (VerifyingTlsConfiguration), and hands back the status
// and body. One request at a time; a newer Post or Cancel drops the older
// one's answer. No redirect is followed (the form carries a code or a
// refresh token), a reply larger than kMaxTokenReplyBytes is cut off as a
// failure, and a request ends after kTimeoutSeconds.
#pragma once

#include "TokenReply.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class QNetworkReply;

namespace kontoblick {

class HttpsTokenClient final : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const TokenHttpReply&)>;
    static constexpr int kTimeoutSeconds = 30;

    explicit HttpsTokenClient(QObject* parent = nullptr);
    ~HttpsTokenClient() override;

    // `done` runs later from the event loop, never inside this call.
    void Post(const QUrl& endpoint, const QByteArray& form, Done done);
    void Cancel();

private:
    void Finished(QNetworkReply* reply, const Done& done);

    QNetworkAccessManager manager_;
    QPointer<QNetworkReply> reply_;
};

} // namespace kontoblick
