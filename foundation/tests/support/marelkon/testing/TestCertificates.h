// A throw-away certificate authority and server certificates for tests, made
// with the openssl command-line tool in a temporary folder: EC P-256 keys,
// valid from now for two days.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace marelkon::testing {

class TestCertificates {
public:
    struct Issued {
        QString certificateFile;
        QString keyFile;
    };

    TestCertificates();

    // Makes the authority; on failure `error` says why.
    [[nodiscard]] bool Create(QString* error);
    // The authority's certificate (PEM), to be trusted by the client.
    [[nodiscard]] QString AuthorityFile() const;

    // A server certificate with the subject alternative names `names`
    // ("IP:127.0.0.1", "DNS:pop.x.example"), signed by the authority or,
    // with `selfSigned`, by its own key.
    [[nodiscard]] std::optional<Issued> Issue(const QStringList& names, bool selfSigned,
                                              QString* error);

    // The SHA-256 fingerprint of a certificate file, "AB:CD:..." in upper case.
    [[nodiscard]] static QString Fingerprint(const QString& certificateFile);

private:
    bool Run(const QStringList& arguments, QString* error);

    QTemporaryDir dir_;
    int issued_ = 0;
};

} // namespace marelkon::testing
