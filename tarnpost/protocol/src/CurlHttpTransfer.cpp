/*
 * Runs one HTTP or HTTPS request at a time through libcurl's multi interface, driven by the Qt
 * event loop instead of a blocking call. Execute builds an easy handle inside a Request. Curl's
 * socket and timer callbacks install QSocketNotifiers and a single-shot QTimer, and both call
 * Drive, which lets curl proceed and hands a finished transfer to Conclude. Conclude either
 * decodes the body for GetChunk or records a failure number and text through FailWith, and the
 * state handler is told later through a zero-delay timer. A generation counter, raised by Execute
 * and Cancel, stops such a late report from reaching the handler after a newer request or a
 * cancel.
 */
#include "tarnpost/protocol/CurlHttpTransfer.h"

#include "TlsCertificateCheck.h"
#include "tarnpost/protocol/ReplyDecoding.h"
#include "tarnpost/protocol/TransferFailures.h"

#include <QSocketNotifier>
#include <QUrl>

#include <curl/curl.h>
#include <mutex>

namespace tarnpost {

namespace {

// curl_global_init has to run before any curl handle is made, and call_once keeps it to a single
// call however many transfers are constructed.
void InitialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A number and text for a failure below HTTP.
std::pair<int, QString> DescribeFailure(CURLcode code, bool viaProxy, const char* detail) {
    using namespace TransferFailure;
    const auto numbered = [](int number) {
        return std::pair{number, TransferFailureText(number)};
    };
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return numbered(kHostNotFound);
    case CURLE_COULDNT_RESOLVE_PROXY:
        return numbered(kProxyNotFound);
    case CURLE_COULDNT_CONNECT:
        // With a named proxy, curl connects to the proxy, so a refused connection is reported as
        // refused by the proxy.
        return numbered(viaProxy ? kProxyRefused : kConnectionRefused);
    case CURLE_OPERATION_TIMEDOUT:
        return numbered(kTimeout);
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        return numbered(kConnectionClosed);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_INITFAILED:
        // TLS failures, like the default case below, append curl's error buffer text so that the
        // exact cause is shown.
        return {kTlsFailed, TransferFailureText(kTlsFailed) + QStringLiteral(" (") +
                                QString::fromUtf8(detail) + u')'};
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return numbered(kUnsupportedAddress);
    case CURLE_WRITE_ERROR:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
        return numbered(kMalformedReply);
    default:
        return {kOther, TransferFailureText(kOther) + QStringLiteral(" (") +
                            QString::fromUtf8(detail) + u')'};
    }
}

} // namespace

// One request's curl handle and what its callbacks fill.
struct CurlHttpTransfer::Request {
    CURL* easy = nullptr;
    QByteArray body;
    // Set by CollectBody when kMaxBodyBytes would be exceeded. Conclude uses it to tell an
    // oversized reply from other write errors.
    bool bodyTooLarge = false;
    // Curl writes the text for its last failure here through CURLOPT_ERRORBUFFER. The buffer is
    // zero-filled, so it reads as empty if curl wrote nothing.
    char errorDetail[CURL_ERROR_SIZE] = {};
    // Given to curl as SSL context data. After a failure, Conclude asks it whether the certificate
    // was rejected.
    TlsCertificateCheck check;
    bool viaNamedProxy = false;
    // Passed to HttpStatusText so that its text can depend on whether proxy credentials were set.
    bool proxyLogOn = false;

    Request(QString host, QString acceptedFingerprint)
        : easy(curl_easy_init())
        , check(std::move(host), std::move(acceptedFingerprint)) {}
    // The Request owns the easy handle and cleans it up here. DropRequest therefore removes the
    // handle from the multi handle before resetting the Request.
    ~Request() { curl_easy_cleanup(easy); }
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;
};

// Curl's write callback. Returning fewer bytes than offered makes curl end the transfer with
// CURLE_WRITE_ERROR, and bodyTooLarge lets Conclude report that as too large. Example: with 10
// bytes already held, a 20-byte piece is kept only if kMaxBodyBytes is at least 30.
size_t CurlHttpTransfer::CollectBody(char* data, size_t size, size_t count, void* request) {
    auto* into = static_cast<Request*>(request);
    const size_t bytes = size * count;
    if (into->body.size() + static_cast<qsizetype>(bytes) > kMaxBodyBytes) {
        into->bodyTooLarge = true;
        return 0; // curl ends the transfer with a write error
    }
    into->body.append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

CurlHttpTransfer::CurlHttpTransfer(QObject* parent)
    : QObject(parent) {
    InitialiseCurlOnce();
    // Both multi callbacks receive this object as user data. The destructor therefore drops the
    // request before it cleans up the multi handle.
    multi_ = curl_multi_init();
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &CurlHttpTransfer::OnCurlSocket);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &CurlHttpTransfer::OnCurlTimer);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
    curlTimer_.setSingleShot(true);
    // Calling curl with CURL_SOCKET_TIMEOUT and no events tells it that its requested timeout has
    // expired.
    connect(&curlTimer_, &QTimer::timeout, this, [this] { Drive(CURL_SOCKET_TIMEOUT, 0); });
}

CurlHttpTransfer::~CurlHttpTransfer() {
    DropRequest();
    curl_multi_cleanup(multi_);
}

int CurlHttpTransfer::OnCurlSocket(void* /*easy*/, int socket, int what, void* self,
                                   void* /*socketData*/) {
    static_cast<CurlHttpTransfer*>(self)->WatchSocket(socket, what);
    return 0;
}

// A negative timeout means curl wants no timer. Otherwise the single-shot timer restarts with the
// new delay, replacing any earlier one.
int CurlHttpTransfer::OnCurlTimer(void* /*multi*/, long timeoutMs, void* self) {
    auto* transfer = static_cast<CurlHttpTransfer*>(self);
    if (timeoutMs < 0) {
        transfer->curlTimer_.stop();
    } else {
        // Never from inside curl: the timer calls back from the event loop.
        transfer->curlTimer_.start(static_cast<int>(timeoutMs));
    }
    return 0;
}

// Keeps at most one read and one write notifier per socket in sockets_. On CURL_POLL_REMOVE both
// are disabled and deleted later, because this can run inside Drive while one of them is emitting
// activated.
void CurlHttpTransfer::WatchSocket(int socket, int what) {
    const auto retire = [](QSocketNotifier*& notifier) {
        if (notifier != nullptr) {
            notifier->setEnabled(false);
            notifier->deleteLater();
            notifier = nullptr;
        }
    };
    if (what == CURL_POLL_REMOVE) {
        const auto found = sockets_.find(socket);
        if (found != sockets_.end()) {
            retire(found->second.read);
            retire(found->second.write);
            sockets_.erase(found);
        }
        return;
    }
    SocketWatch& watch = sockets_[socket];
    const auto follow = [&](QSocketNotifier*& notifier, QSocketNotifier::Type type, bool wanted,
                            int event) {
        // A notifier is created the first time it is needed and is afterwards only enabled or
        // disabled. Each notifier passes its own event flag to Drive.
        if (wanted && notifier == nullptr) {
            notifier = new QSocketNotifier(socket, type, this);
            connect(notifier, &QSocketNotifier::activated, this,
                    [this, socket, event] { Drive(socket, event); });
        }
        if (notifier != nullptr) {
            notifier->setEnabled(wanted);
        }
    };
    follow(watch.read, QSocketNotifier::Read, (what & CURL_POLL_IN) != 0, CURL_CSELECT_IN);
    follow(watch.write, QSocketNotifier::Write, (what & CURL_POLL_OUT) != 0, CURL_CSELECT_OUT);
}

void CurlHttpTransfer::Drive(int socket, int events) {
    // Events that arrive after DropRequest, for example from notifiers not yet deleted, are
    // ignored.
    if (!request_) {
        return;
    }
    int running = 0;
    curl_multi_socket_action(multi_, socket, events, &running);
    TakeFinished();
}

void CurlHttpTransfer::TakeFinished() {
    int queued = 0;
    // Only the DONE message for the current handle matters. Conclude drops the request, so the
    // loop stops right after calling it.
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
        if (message->msg == CURLMSG_DONE && request_ && message->easy_handle == request_->easy) {
            Conclude(message->data.result);
            return;
        }
    }
}

void CurlHttpTransfer::DropRequest() {
    curlTimer_.stop();
    if (request_) {
        curl_multi_remove_handle(multi_, request_->easy);
        request_.reset();
    }
}

// Any earlier request is dropped, and its pending report is invalidated by the new generation,
// before the state is reset. Only http and https are accepted. Any other scheme fails through
// FailWith, which reports later from the event loop.
void CurlHttpTransfer::Execute(const QString& url) {
    DropRequest();
    ++generation_;
    executing_ = true;
    bodyReady_ = false;
    body_.clear();
    readPosition_ = 0;
    responseCode_ = 0;
    responseInfo_.clear();
    rejected_.reset();

    QUrl address(url);
    const bool https = address.scheme() == QLatin1String("https");
    if (!https && address.scheme() != QLatin1String("http")) {
        FailWith(TransferFailure::kUnsupportedAddress,
                 TransferFailureText(TransferFailure::kUnsupportedAddress));
        return;
    }
    // For plain http without a port in the URL, a configured remote port other than 80 is used.
    // Example: with remotePort 8080, an address without a port is sent to port 8080. Https URLs
    // keep their own port.
    if (!https && address.port() < 0 && settings_.remotePort > 0 && settings_.remotePort != 80) {
        address.setPort(settings_.remotePort);
    }

    request_ = std::make_unique<Request>(address.host(), settings_.acceptedFingerprint);
    Request& request = *request_;
    CURL* easy = request.easy;
    // The fragment and any user info are removed so they are not sent.
    const QByteArray target =
        address.toEncoded(QUrl::RemoveFragment | QUrl::RemoveUserInfo | QUrl::FullyEncoded);
    curl_easy_setopt(easy, CURLOPT_URL, target.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Sent once: no redirect, a fresh connection that nobody reuses.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Tarnpost");
    // This limit covers the whole transfer, connecting included. When it expires,
    // CURLE_OPERATION_TIMEDOUT becomes kTimeout in DescribeFailure.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_.count()));
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, request.errorDetail);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlHttpTransfer::CollectBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &request);

    // The certificate: the trust store, the name, or the accepted fingerprint.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // Every connection shows its certificate anew (no resumed session).
    curl_easy_setopt(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    // With an accepted fingerprint the name is checked by the check alone,
    // which lets exactly that certificate through.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST,
                     settings_.acceptedFingerprint.isEmpty() ? 2L : 0L);
    // The check is hooked into the TLS context of the connection. request.check lives as long as
    // the easy handle because both belong to the same Request.
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &TlsCertificateCheck::OnSslContext);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &request.check);
    // When these environment variables are set, they replace curl's built-in CA locations.
    const QByteArray caFile = qgetenv("SSL_CERT_FILE");
    if (!caFile.isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.constData());
    }
    const QByteArray caFolder = qgetenv("SSL_CERT_DIR");
    if (!caFolder.isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_CAPATH, caFolder.constData());
    }

    switch (settings_.accessType) {
    case AccessType::Direct:
        // An empty proxy string makes curl ignore the proxy environment variables, so Direct
        // connects without a proxy.
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
        break;
    case AccessType::NamedProxy: {
        request.viaNamedProxy = true;
        QByteArray proxy = settings_.proxy.toUtf8();
        // A proxy given without a scheme is treated as an HTTP proxy. An empty CURLOPT_NOPROXY
        // sends every host through it.
        if (!proxy.contains("://")) {
            proxy.prepend("http://");
        }
        curl_easy_setopt(easy, CURLOPT_PROXY, proxy.constData());
        curl_easy_setopt(easy, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
        curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
        // Only https goes through a CONNECT tunnel. Plain http is sent to the proxy as a full
        // request.
        curl_easy_setopt(easy, CURLOPT_HTTPPROXYTUNNEL, https ? 1L : 0L);
        if (!settings_.userName.isEmpty()) {
            request.proxyLogOn = true;
            curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, settings_.userName.toUtf8().constData());
            curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, settings_.password.toUtf8().constData());
            curl_easy_setopt(easy, CURLOPT_PROXYAUTH, static_cast<unsigned long>(CURLAUTH_ANY));
        }
        break;
    }
    case AccessType::SystemSettings:
        // libcurl reads the proxy variables of the environment itself.
        curl_easy_setopt(easy, CURLOPT_PROXYAUTH, static_cast<unsigned long>(CURLAUTH_ANY));
        break;
    }
    // From here on, curl drives the transfer through the socket and timer callbacks, and Execute
    // returns at once.
    curl_multi_add_handle(multi_, easy);
}

// The order of the failure checks matters. A rejected certificate comes first, then the body
// limit, then a proxy CONNECT status of 300 or more, and only then the plain curl code. A specific
// cause therefore wins over the generic text for the CURLcode.
void CurlHttpTransfer::Conclude(int curlCode) {
    const auto code = static_cast<CURLcode>(curlCode);
    Request& request = *request_;
    long status = 0;
    long connectStatus = 0;
    curl_easy_getinfo(request.easy, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(request.easy, CURLINFO_HTTP_CONNECTCODE, &connectStatus);
    const char* contentType = nullptr;
    curl_easy_getinfo(request.easy, CURLINFO_CONTENT_TYPE, &contentType);
    const char* location = nullptr;
    curl_easy_getinfo(request.easy, CURLINFO_REDIRECT_URL, &location);

    if (code != CURLE_OK) {
        // The rejection is kept in rejected_ after the request has been dropped.
        if (const auto rejected = request.check.Rejected()) {
            rejected_ = rejected;
            FailWith(TransferFailure::kTlsFailed,
                     TransferFailureText(TransferFailure::kTlsFailed) +
                         QStringLiteral(" (Zertifikat nicht vertrauenswürdig)"));
        } else if (request.bodyTooLarge) {
            FailWith(TransferFailure::kMalformedReply,
                     QStringLiteral("Die Antwort des Servers ist zu groß"));
        } else if (connectStatus >= 300) {
            FailWith(static_cast<int>(connectStatus),
                     HttpStatusText(
                         static_cast<int>(connectStatus),
                         {.fromProxy = true, .proxyLogOn = request.proxyLogOn, .location = {}}));
        } else {
            const auto [number, text] =
                DescribeFailure(code, request.viaNamedProxy, request.errorDetail);
            FailWith(number, text);
        }
        return;
    }
    // HTTP statuses outside 100..299 fail. A status under 100 means no usable status line.
    // Statuses of 300 and above go to HttpStatusText, with Location passed along because redirects
    // are not followed. A 401 or 407 through a named proxy is worded as coming from the proxy.
    if (status >= 300 || status < 100) {
        const int shown = static_cast<int>(status);
        FailWith(shown < 100 ? TransferFailure::kMalformedReply : shown,
                 shown < 100 ? TransferFailureText(TransferFailure::kMalformedReply)
                             : HttpStatusText(shown, {.fromProxy = request.viaNamedProxy &&
                                                                   (shown == 401 || shown == 407),
                                                      .proxyLogOn = request.proxyLogOn,
                                                      .location = QString::fromUtf8(location)}));
        return;
    }
    // The body is decoded according to its content type, and the easy handle is released before
    // the report. A handler that calls Execute therefore finds no active request.
    body_ = DecodeReplyBody(request.body, QByteArray(contentType));
    bodyReady_ = true;
    DropRequest();
    const quint64 generation = generation_;
    // Out of curl's call chain: the handler may start the next request.
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == generation_) {
            Report(TransferState::kResponseCompleted);
        }
    });
}

// Failures are also reported through a zero-delay timer, so a FailWith called from inside Execute
// reaches the handler only after Execute has returned. executing_ stays true until then.
void CurlHttpTransfer::FailWith(int code, const QString& info) {
    DropRequest();
    responseCode_ = code;
    responseInfo_ = info;
    const quint64 generation = generation_;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == generation_) {
            executing_ = false;
            Report(TransferState::kError);
        }
    });
}

void CurlHttpTransfer::Report(int state) {
    if (stateHandler_) {
        stateHandler_(state);
    }
}

// Raising the generation silences any report already queued by Conclude or FailWith.
void CurlHttpTransfer::Cancel() {
    ++generation_;
    DropRequest();
    executing_ = false;
    bodyReady_ = false;
    body_.clear();
    readPosition_ = 0;
}

// Hands out the decoded body in pieces of at most maxCharacters, and the first empty piece ends
// the transfer. Example: a 10-character body read with 4 gives 4, 4 and 2 characters, then an
// empty piece. Before a body is ready, it returns kNoBodyError.
BodyChunk CurlHttpTransfer::GetChunk(int maxCharacters) {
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
