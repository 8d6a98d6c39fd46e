// What the user decided about the security of each server, and which ports
// speak TLS from the first byte. A server is its host name (any case) and
// port. Kept in the program's settings section:
//
//   "POP3S_PORTS"                 further ports with TLS from the start,
//                                 separated by commas, semicolons or blanks
//                                 (995 always is one)
//   "PLAINTEXT_<host>_<port>"     "1": the user agreed to log on without
//                                 encryption because the server offers none
//   "CERT_SHA256_<host>_<port>"   SHA-256 fingerprint of the one certificate
//                                 the user accepted although it failed the check
//
// <host> is the host name in lower case; characters other than letters,
// digits, "-" and "." are percent-encoded.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>

namespace kontoblick {

inline constexpr qint32 kImplicitTlsPort = 995;

[[nodiscard]] bool UsesImplicitTls(qint32 port);
// Why "POP3S_PORTS" cannot be used, or empty when it is a list of ports
// (1 to 65535) or empty.
[[nodiscard]] QString ImplicitTlsPortsProblem();

[[nodiscard]] bool IsPlainTextAllowed(const QString& server, qint32 port);
void AllowPlainText(const QString& server, qint32 port);

// Empty when none was accepted.
[[nodiscard]] QString AcceptedFingerprint(const QString& server, qint32 port);
void AcceptFingerprint(const QString& server, qint32 port, const QString& fingerprint);

// The decisions as one session engine uses them: saved in the settings, or,
// when a run must store nothing (command-line mode), kept for this run only.
// Decisions saved earlier count either way.
class TrustDecisions {
public:
    void SetSaved(bool saved) { saved_ = saved; }
    [[nodiscard]] bool Saved() const { return saved_; }

    [[nodiscard]] bool IsPlainTextAllowed(const QString& server, qint32 port) const;
    void AllowPlainText(const QString& server, qint32 port);
    [[nodiscard]] QString AcceptedFingerprint(const QString& server, qint32 port) const;
    void AcceptFingerprint(const QString& server, qint32 port, const QString& fingerprint);

private:
    bool saved_ = true;
    QSet<QString> plainTextThisRun_;
    QHash<QString, QString> fingerprintsThisRun_;
};

// The settings keys, for the help page and the tests.
[[nodiscard]] QString PlainTextKey(const QString& server, qint32 port);
[[nodiscard]] QString FingerprintKey(const QString& server, qint32 port);
inline const QString kImplicitTlsPortsKey = QStringLiteral("POP3S_PORTS");

} // namespace kontoblick
