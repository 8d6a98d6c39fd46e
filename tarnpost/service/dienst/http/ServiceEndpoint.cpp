/*
 * Answers the service's HTTP requests. Respond checks the method, then the target, the path and
 * the query signature, and any failure ends in a status without a body. Only then does it hand the
 * parsed query and the client address to the engine and log one line. SplitTarget and ClientOf are
 * the helpers it uses. SendsMail reuses the same parsing to pick out the mail-sending commands
 * without calling the engine. Settings and engine are held by reference, so both must outlive the
 * endpoint.
 */
#include "dienst/http/ServiceEndpoint.h"

#include "dienst/Log.h"

namespace tarnpost::service {
namespace {

// The command as it may appear in the log: a short word of small letters, or "?".
QString LoggableCommand(const QString& command) {
    // Only one to eight letters a to z pass. "reqpw" is logged as it is, while "ReqPw", an empty
    // command or a nine-letter word become "?", so no value or control character reaches the log
    // through the command.
    const bool plain =
        !command.isEmpty() && command.size() <= 8 &&
        std::all_of(command.begin(), command.end(), [](QChar c) { return c >= u'a' && c <= u'z'; });
    return plain ? command : QStringLiteral("?");
}

} // namespace

bool SplitTarget(QByteArrayView target, QByteArray* path, QByteArray* query) {
    QByteArray rest = target.toByteArray();
    for (QByteArrayView scheme : {QByteArrayView("http://"), QByteArrayView("https://")}) {
        if (rest.size() > scheme.size() &&
            QByteArrayView(rest).first(scheme.size()).compare(scheme, Qt::CaseInsensitive) == 0) {
            qsizetype pathStart = scheme.size();
            while (pathStart < rest.size() && rest[pathStart] != '/' && rest[pathStart] != '?') {
                ++pathStart;
            }
            rest = rest.sliced(pathStart);
            if (!rest.startsWith('/')) {
                rest.prepend('/');
            }
            break;
        }
    }
    if (!rest.startsWith('/')) {
        return false;
    }
    // The fragment is removed before the query is cut, so "/?a#b" gives path "/" and query "a".
    const qsizetype hash = rest.indexOf('#');
    if (hash >= 0) {
        rest.truncate(hash);
    }
    const qsizetype question = rest.indexOf('?');
    *path = question < 0 ? rest : rest.first(question);
    *query = question < 0 ? QByteArray() : rest.sliced(question + 1);
    return true;
}

ServiceEndpoint::ServiceEndpoint(const ServiceSettings& settings, ServiceEngine& engine)
    : settings_(settings)
    , engine_(engine) {}

QHostAddress ServiceEndpoint::ClientOf(const HttpRequest& request) const {
    // X-Forwarded-For is read only when the peer is a trusted proxy; for any other peer the peer
    // itself is the client, whatever the header says.
    if (request.head.forwardedFor.isEmpty() || !settings_.trustedProxies.contains(request.peer)) {
        return request.peer;
    }
    // The proxy appends the address it saw; earlier entries come from the client.
    const QByteArray last = request.head.forwardedFor.split(',').last().trimmed();
    const QHostAddress client(QString::fromLatin1(last));
    // An entry that is not an address, such as "unknown", falls back to the proxy's own address.
    return client.isNull() ? request.peer : client;
}

bool ServiceEndpoint::SendsMail(const HttpRequest& request) const {
    QByteArray path;
    QByteArray rawQuery;
    if (request.head.method != "GET" || !SplitTarget(request.head.target, &path, &rawQuery)) {
        return false;
    }
    const std::optional<ServiceQuery> query = ParseServiceQuery(rawQuery, settings_.querySignature);
    // Commands are compared exactly, so "REQPW" does not count as sending mail.
    return query && (query->command == u"reqpw" || query->command == u"hearen");
}

HttpResponse ServiceEndpoint::Respond(const HttpRequest& request) {
    const HttpRequestHead& head = request.head;
    HttpResponse response;
    // Only GET: every command may change something, even "auth" (it can
    // activate a mailed password), so nothing answers HEAD or the like.
    if (head.method != "GET") {
        response.status = 405;
        response.allow = "GET";
        return response;
    }
    QByteArray path;
    QByteArray rawQuery;
    if (!SplitTarget(head.target, &path, &rawQuery)) {
        response.status = 400;
        return response;
    }
    if (path != "/") {
        response.status = 404;
        return response;
    }
    const std::optional<ServiceQuery> query = ParseServiceQuery(rawQuery, settings_.querySignature);
    if (!query) {
        response.status = 400;
        return response;
    }
    const QHostAddress client = ClientOf(request);
    const ServiceReply reply = engine_.Handle(*query, client);
    // The command passes through LoggableCommand, and the query's values never reach this line.
    qCInfo(lcDienst).noquote() << client.toString() << LoggableCommand(query->command) << "->"
                               << reply.code;
    response.body = reply.body;
    return response;
}

} // namespace tarnpost::service
