// The check of the service's certificate during libcurl's TLS handshake
// (OpenSSL). It takes over OpenSSL's verify callback for one connection:
// every problem of the chain and the name is noted against the server's own
// certificate, and the handshake ends before any request byte is sent unless
// there was none or the certificate is exactly the one the user accepted
// (its SHA-256 fingerprint).
//
//   TlsCertificateCheck check(host, acceptedFingerprint);
//   curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, TlsCertificateCheck::OnSslContext);
//   curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &check);
//   ... after a failed transfer: check.Rejected()
#pragma once

#include "marelkon/ServerCertificate.h"

#include <QString>

#include <optional>

namespace tarnpost {

class TlsCertificateCheck {
public:
    TlsCertificateCheck(QString host, QString acceptedFingerprint);

    // libcurl's CURLOPT_SSL_CTX_FUNCTION; `check` is this object.
    static int OnSslContext(void* curl, void* sslContext, void* check);

    // The certificate when it failed the check and was not the accepted one.
    [[nodiscard]] std::optional<marelkon::ServerCertificate> Rejected() const;
    // It failed the check but carries the accepted fingerprint.
    [[nodiscard]] bool AcceptedByUser() const;

    // For the verify callback.
    static int OnVerify(int preverifyOk, void* storeContext);

private:
    void Note(void* leaf, int error);
    [[nodiscard]] bool IsAccepted() const;

    QString host_;
    QString acceptedFingerprint_;
    marelkon::ServerCertificate leaf_;
};

} // namespace tarnpost
