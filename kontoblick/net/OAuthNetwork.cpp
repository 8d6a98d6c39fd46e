/*
 * Fits the loopback listener, the browser launcher and the token client to the OAuthTransport
 * calls and forwards what they report to the flow set with SetFlow. Each callback checks flow_
 * first, so with no flow set events are dropped, and a redirect request then gets a 404 page
 * marked done.
 */
#include "OAuthNetwork.h"

#include "BrowserLauncher.h"

namespace kontoblick {

OAuthNetwork::OAuthNetwork(QObject* parent)
    : QObject(parent) {
    connect(&listener_, &LoopbackRedirectListener::timedOut, this, [this] {
        if (flow_ != nullptr) {
            flow_->HandleRedirectTimeout();
        }
    });
}

void OAuthNetwork::SetFlow(OAuthLogOn* flow, Clock clock) {
    flow_ = flow;
    clock_ = std::move(clock);
}

quint16 OAuthNetwork::ListenForRedirect(QString* failure) {
    return listener_.Listen(
        [this](const QString& target) {
            // The page the flow returns decides the HTTP answer and whether listening ends.
            return flow_ != nullptr ? flow_->HandleRedirectRequest(target)
                                    : RedirectPage{404, {}, true};
        },
        OAuthLogOn::kBrowserWaitSeconds, failure);
}

void OAuthNetwork::StopListening() {
    listener_.Stop();
}

bool OAuthNetwork::OpenBrowser(const QUrl& url) {
    return OpenInBrowser(url);
}

void OAuthNetwork::PostToken(const QUrl& endpoint, const QByteArray& form) {
    tokens_.Post(endpoint, form, [this](const TokenHttpReply& reply) {
        if (flow_ != nullptr) {
            // With no clock set, 0 is passed as the arrival time.
            flow_->HandleTokenReply(reply, clock_ ? clock_() : 0);
        }
    });
}

void OAuthNetwork::CancelTokenRequest() {
    tokens_.Cancel();
}

} // namespace kontoblick
