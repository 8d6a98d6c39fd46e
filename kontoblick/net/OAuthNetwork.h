// The network side of the browser log-on (OAuthTransport): the loopback
// listener, the browser and the token endpoint, each answering into the
// OAuthLogOn set with SetFlow.
#pragma once

#include "HttpsTokenClient.h"
#include "LoopbackRedirectListener.h"
#include "OAuthLogOn.h"

#include <QObject>

#include <functional>

namespace kontoblick {

class OAuthNetwork final : public QObject, public OAuthTransport {
    Q_OBJECT
public:
    using Clock = std::function<qint64()>;

    explicit OAuthNetwork(QObject* parent = nullptr);

    // Where the events go; set once, before the first use. `clock` gives the
    // seconds since the epoch when a token reply arrives.
    void SetFlow(OAuthLogOn* flow, Clock clock);
    [[nodiscard]] LoopbackRedirectListener& Listener() { return listener_; }

    quint16 ListenForRedirect(QString* failure) override;
    void StopListening() override;
    bool OpenBrowser(const QUrl& url) override;
    void PostToken(const QUrl& endpoint, const QByteArray& form) override;
    void CancelTokenRequest() override;

private:
    LoopbackRedirectListener listener_;
    HttpsTokenClient tokens_;
    OAuthLogOn* flow_ = nullptr;
    Clock clock_;
};

} // namespace kontoblick
