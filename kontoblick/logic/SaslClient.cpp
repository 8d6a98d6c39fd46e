/*
 * Wraps one GNU SASL library context and one client session in two owning structs whose
 * destructors release them, so an early return in Start leaves nothing open. The context is
 * created on the first Start and kept for later ones. Each Start replaces the session. Step passes
 * base64 data through gsasl_step64 until the library reports GSASL_OK, which sets complete_.
 */
#include "SaslClient.h"

#include <gsasl.h>

namespace kontoblick {

// The context is released only if gsasl_init stored one.
struct SaslClient::Library {
    Gsasl* context = nullptr;
    ~Library() {
        if (context != nullptr) {
            gsasl_done(context);
        }
    }
};

struct SaslClient::Session {
    Gsasl_session* session = nullptr;
    ~Session() {
        if (session != nullptr) {
            gsasl_finish(session);
        }
    }
};

SaslClient::SaslClient() = default;

SaslClient::~SaslClient() {
    Reset();
}

void SaslClient::Reset() {
    // gsasl_finish wipes the password and keys it holds.
    session_.reset();
    complete_ = false;
}

bool SaslClient::Start(const QString& mechanism, const QString& user, const QString& password) {
    Reset();
    if (!library_) {
        // The context stays in a local until gsasl_init succeeds, so a failed init leaves library_
        // empty and the next Start tries again.
        auto library = std::make_unique<Library>();
        if (gsasl_init(&library->context) != GSASL_OK) {
            return false;
        }
        library_ = std::move(library);
    }
    auto session = std::make_unique<Session>();
    if (gsasl_client_start(library_->context, mechanism.toUtf8().constData(), &session->session) !=
        GSASL_OK) {
        return false;
    }
    // The session is moved into session_ only after both properties are set. On any failure its
    // destructor finishes it, and session_ stays empty from the Reset above.
    if (gsasl_property_set(session->session, GSASL_AUTHID, user.toUtf8().constData()) != GSASL_OK ||
        gsasl_property_set(session->session, GSASL_PASSWORD, password.toUtf8().constData()) !=
            GSASL_OK) {
        return false;
    }
    session_ = std::move(session);
    return true;
}

std::optional<QByteArray> SaslClient::Step(const QByteArray& challenge) {
    // No further steps once Start has failed, after Reset, or after the mechanism has completed.
    if (!session_ || complete_) {
        return std::nullopt;
    }
    char* output = nullptr;
    const int result = gsasl_step64(session_->session, challenge.constData(), &output);
    // The output is copied before gsasl_free releases it; a null output gives an empty response.
    const QByteArray response = output != nullptr ? QByteArray(output) : QByteArray();
    gsasl_free(output);
    // GSASL_NEEDS_MORE returns the response with complete_ still false. GSASL_OK also returns a
    // response, which may still have to be sent.
    if (result == GSASL_OK) {
        complete_ = true;
    } else if (result != GSASL_NEEDS_MORE) {
        return std::nullopt;
    }
    return response;
}

} // namespace kontoblick
