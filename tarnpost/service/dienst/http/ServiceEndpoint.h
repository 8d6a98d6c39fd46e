// The service's HTTP face: GET of "/?<query signature>&<command>&<values>"
// answered with the engine's reply as text/plain in UTF-8. A request for
// another path gets 404, another method (HEAD included: commands change
// things) 405, a query without the query signature 400, all without a body.
//
// The client is the peer, or, when the peer is one of the trusted proxies,
// the last address its X-Forwarded-For names. The log gets one line per
// command with client, command and reply code; never a value.
#pragma once

#include "dienst/engine/ServiceEngine.h"
#include "dienst/http/HttpServer.h"

namespace tarnpost::service {

class ServiceEndpoint {
public:
    ServiceEndpoint(const ServiceSettings& settings, ServiceEngine& engine);
    // Safe to call from several threads at once.
    [[nodiscard]] HttpResponse Respond(const HttpRequest& request);
    // True for the commands that send mail ("reqpw", "hearen").
    [[nodiscard]] bool SendsMail(const HttpRequest& request) const;
    [[nodiscard]] QHostAddress ClientOf(const HttpRequest& request) const;

private:
    const ServiceSettings& settings_;
    ServiceEngine& engine_;
};

// Path and query of a request target in origin form ("/path?query") or
// absolute form ("http://host/path?query"); false for anything else.
[[nodiscard]] bool SplitTarget(QByteArrayView target, QByteArray* path, QByteArray* query);

} // namespace tarnpost::service
