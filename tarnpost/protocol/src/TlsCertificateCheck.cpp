/*
 * OnSslContext stores the check object in the SSL_CTX's ex-data and installs OnVerify, which finds
 * the object again through the store's SSL and its SSL_CTX. At each failing step of the chain,
 * OnVerify lets verification go on while Note records the leaf's details once and each distinct
 * problem. At depth zero the handshake stops unless no problem was noted or the leaf's fingerprint
 * matches the accepted one. Rejected and AcceptedByUser read the collected result afterwards.
 */
#include "TlsCertificateCheck.h"

#include <mutex>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace tarnpost {

using marelkon::CertificateProblem;

namespace {

// Where an SSL_CTX keeps its check.
int CheckIndex() {
    // One ex-data index is shared by every context; call_once allocates it exactly once, even when
    // several threads ask at the same time.
    static int index = -1;
    static std::once_flag once;
    std::call_once(once,
                   [] { index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr); });
    return index;
}

// Several OpenSSL codes collapse into one problem shown to the user; any unlisted code becomes
// Other, whose OpenSSL text Note keeps separately.
CertificateProblem ProblemOf(int error) {
    switch (error) {
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return CertificateProblem::HostNameMismatch;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        return CertificateProblem::SelfSigned;
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
    case X509_V_ERR_INVALID_CA:
        return CertificateProblem::UnknownIssuer;
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return CertificateProblem::Expired;
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return CertificateProblem::NotYetValid;
    case X509_V_ERR_CERT_REVOKED:
        return CertificateProblem::Revoked;
    default:
        return CertificateProblem::Other;
    }
}

// SHA-256 digest of the whole certificate as uppercase hex bytes joined by colons, so the bytes AB
// 01 give "AB:01". An empty string comes back when the digest fails.
QString Fingerprint(X509* certificate) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(certificate, EVP_sha256(), digest, &length) != 1) {
        return {};
    }
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length))
            .toHex(':')
            .toUpper());
}

// The common name, else the organisation, else the whole name.
QString DisplayName(const X509_NAME* name) {
    for (const int nid : {NID_commonName, NID_organizationName}) {
        const int position = X509_NAME_get_index_by_NID(name, nid, -1);
        if (position < 0) {
            continue;
        }
        const ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, position));
        unsigned char* utf8 = nullptr;
        // The conversion allocates the UTF-8 copy, which is freed after QString has copied it. A
        // negative length means failure and moves on to the next kind of name.
        const int length = ASN1_STRING_to_UTF8(&utf8, data);
        if (length >= 0) {
            QString text = QString::fromUtf8(reinterpret_cast<const char*>(utf8), length);
            OPENSSL_free(utf8);
            return text;
        }
    }
    char line[256] = {};
    // Fallback when neither entry converts: OpenSSL's one-line form of the whole name, cut to fit
    // 256 bytes including the terminator.
    X509_NAME_oneline(name, line, sizeof line);
    return QString::fromUtf8(line);
}

QDateTime Expiry(X509* certificate) {
    tm time{};
    if (ASN1_TIME_to_tm(X509_get0_notAfter(certificate), &time) != 1) {
        // An invalid QDateTime stands for an expiry that could not be read.
        return {};
    }
    // tm counts years from 1900 and months from zero, hence the two offsets.
    return QDateTime(QDate(time.tm_year + 1900, time.tm_mon + 1, time.tm_mday),
                     QTime(time.tm_hour, time.tm_min, time.tm_sec), Qt::UTC);
}

} // namespace

TlsCertificateCheck::TlsCertificateCheck(QString host, QString acceptedFingerprint)
    : host_(std::move(host))
    , acceptedFingerprint_(std::move(acceptedFingerprint)) {}

int TlsCertificateCheck::OnSslContext(void* /*curl*/, void* sslContext, void* check) {
    auto* context = static_cast<SSL_CTX*>(sslContext);
    auto* self = static_cast<TlsCertificateCheck*>(check);
    // Stored before the handshake so that OnVerify can find this object; the object must therefore
    // outlive the connection.
    SSL_CTX_set_ex_data(context, CheckIndex(), self);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, [](int ok, X509_STORE_CTX* store) {
        return TlsCertificateCheck::OnVerify(ok, store);
    });
    // OpenSSL checks the name (or address) itself, so that a mismatch is
    // one of the problems the user sees, and counts before the handshake ends.
    X509_VERIFY_PARAM* parameters = SSL_CTX_get0_param(context);
    const QByteArray host = self->host_.toUtf8();
    // An address literal is compared as an address, anything else as a name.
    if (X509_VERIFY_PARAM_set1_ip_asc(parameters, host.constData()) != 1) {
        X509_VERIFY_PARAM_set1_host(parameters, host.constData(), 0);
    }
    // Returning 0 lets libcurl go on with the connection.
    return 0; // CURLE_OK
}

int TlsCertificateCheck::OnVerify(int preverifyOk, void* storeContext) {
    auto* store = static_cast<X509_STORE_CTX*>(storeContext);
    auto* ssl =
        static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    // With no SSL or no stored check, OpenSSL's own verdict is passed on unchanged.
    auto* self = ssl == nullptr ? nullptr
                                : static_cast<TlsCertificateCheck*>(
                                      SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), CheckIndex()));
    if (self == nullptr) {
        return preverifyOk;
    }
    if (preverifyOk == 0) {
        // Go on to learn every problem; the error stays unless accepted.
        self->Note(X509_STORE_CTX_get0_cert(store), X509_STORE_CTX_get_error(store));
        if (self->IsAccepted()) {
            // Clearing the error makes the overall verification succeed for the accepted
            // certificate.
            X509_STORE_CTX_set_error(store, X509_V_OK);
        }
        return 1;
    }
    // The server's own certificate comes last: here the handshake ends when
    // something was wrong.
    if (X509_STORE_CTX_get_error_depth(store) == 0 && !self->leaf_.problems.isEmpty() &&
        !self->IsAccepted()) {
        return 0;
    }
    return 1;
}

void TlsCertificateCheck::Note(void* leafCertificate, int error) {
    auto* leaf = static_cast<X509*>(leafCertificate);
    // The details are filled only on the first call with a certificate; an empty fingerprint marks
    // them as not yet filled.
    if (leaf != nullptr && leaf_.fingerprint.isEmpty()) {
        leaf_.fingerprint = Fingerprint(leaf);
        leaf_.subject = DisplayName(X509_get_subject_name(leaf));
        leaf_.issuer = DisplayName(X509_get_issuer_name(leaf));
        leaf_.expiry = Expiry(leaf);
    }
    const CertificateProblem problem =
        leaf == nullptr ? CertificateProblem::NoCertificate : ProblemOf(error);
    if (problem == CertificateProblem::Other) {
        const QString detail = QString::fromUtf8(X509_verify_cert_error_string(error));
        // Each distinct OpenSSL text is kept once, and so is each problem below.
        if (!leaf_.otherDetails.contains(detail)) {
            leaf_.otherDetails.append(detail);
        }
    }
    if (!leaf_.problems.contains(problem)) {
        leaf_.problems.append(problem);
    }
}

bool TlsCertificateCheck::IsAccepted() const {
    // An empty accepted fingerprint never matches. The comparison ignores case, so a lowercase
    // fingerprint matches the stored uppercase one.
    return !acceptedFingerprint_.isEmpty() && !leaf_.fingerprint.isEmpty() &&
           leaf_.fingerprint.compare(acceptedFingerprint_, Qt::CaseInsensitive) == 0;
}

bool TlsCertificateCheck::AcceptedByUser() const {
    // Only true when something was wrong; a matching certificate without problems gives false.
    return !leaf_.problems.isEmpty() && IsAccepted();
}

std::optional<marelkon::ServerCertificate> TlsCertificateCheck::Rejected() const {
    // Nothing is returned for a clean certificate or an accepted one; otherwise the collected
    // details are returned by value.
    if (leaf_.problems.isEmpty() || IsAccepted()) {
        return std::nullopt;
    }
    return leaf_;
}

} // namespace tarnpost
