/*
 * Keeps the user's security decisions in the program's settings through the marelkon helpers, and
 * decides which ports use TLS from the start. The free functions always read or write the
 * settings. TrustDecisions forwards to them while saved_ is true; otherwise it keeps new decisions
 * in a set and a hash for as long as the object lives. Its lookups check those first and then the
 * settings, with keys built exactly like the settings keys.
 */
#include "ServerTrust.h"

#include "marelkon/CertificateTrust.h"
#include "marelkon/SettingsStore.h"

#include <QRegularExpression>
#include <QStringList>

namespace kontoblick {

namespace {

QStringList ListedImplicitTlsPorts() {
    // Any run of commas, semicolons and whitespace separates entries, and empty parts are dropped:
    // " 2995, ;3995 " gives "2995" and "3995".
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    return marelkon::GetAppSetting(kImplicitTlsPortsKey, QString())
        .split(separators, Qt::SkipEmptyParts);
}

// The port of one entry of the list, or 0 when it is none.
qint32 ListedPort(const QString& entry) {
    // Only one to five digits pass, so signs, blanks and longer numbers are refused before toInt.
    // The range check then turns 70000 into 0, and an entry "0" yields 0 as well.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    if (!digits.match(entry).hasMatch()) {
        return 0;
    }
    const qint32 port = entry.toInt();
    return port <= 65535 ? port : 0;
}

} // namespace

bool UsesImplicitTls(qint32 port) {
    // Port 995 counts without reading the settings.
    if (port == kImplicitTlsPort) {
        return true;
    }
    const QStringList listed = ListedImplicitTlsPorts();
    // Invalid entries map to 0, so they never match a port from 1 upwards.
    return std::any_of(listed.begin(), listed.end(),
                       [port](const QString& entry) { return ListedPort(entry) == port; });
}

QString ImplicitTlsPortsProblem() {
    const QStringList listed = ListedImplicitTlsPorts();
    // Only the first invalid entry is named in the text, "0" included.
    const auto wrong = std::find_if(listed.begin(), listed.end(),
                                    [](const QString& entry) { return ListedPort(entry) == 0; });
    if (wrong == listed.end()) {
        return {};
    }
    return QStringLiteral("Die Einstellung „") + kImplicitTlsPortsKey +
           QStringLiteral("“ enthält „") + *wrong +
           QStringLiteral("“, das ist keine Portnummer. Tragen Sie dort die Ports ein, auf denen "
                          "der Server von Anfang an verschlüsselt spricht (1 bis 65535), getrennt "
                          "durch Kommas, Semikolons oder Leerzeichen, zum Beispiel: 2995,3995");
}

QString PlainTextKey(const QString& server, qint32 port) {
    return QStringLiteral("PLAINTEXT_") + marelkon::ServerKeyPart(server, port);
}

QString FingerprintKey(const QString& server, qint32 port) {
    return marelkon::CertificateFingerprintKey(server, port);
}

bool IsPlainTextAllowed(const QString& server, qint32 port) {
    // Only the exact value "1" allows plain text; a missing key reads as empty and does not.
    return marelkon::GetAppSetting(PlainTextKey(server, port), QString()) == u"1";
}

void AllowPlainText(const QString& server, qint32 port) {
    marelkon::SaveAppSetting(PlainTextKey(server, port), QStringLiteral("1"));
}

QString AcceptedFingerprint(const QString& server, qint32 port) {
    return marelkon::AcceptedCertificateFingerprint(server, port);
}

void AcceptFingerprint(const QString& server, qint32 port, const QString& fingerprint) {
    marelkon::AcceptCertificateFingerprint(server, port, fingerprint);
}

bool TrustDecisions::IsPlainTextAllowed(const QString& server, qint32 port) const {
    // Decisions saved earlier count in this-run mode too, because the settings are consulted after
    // the set.
    return plainTextThisRun_.contains(PlainTextKey(server, port)) ||
           kontoblick::IsPlainTextAllowed(server, port);
}

void TrustDecisions::AllowPlainText(const QString& server, qint32 port) {
    // saved_ decides where the decision goes. A decision kept for this run only is lost with the
    // object.
    if (saved_) {
        kontoblick::AllowPlainText(server, port);
    } else {
        plainTextThisRun_.insert(PlainTextKey(server, port));
    }
}

QString TrustDecisions::AcceptedFingerprint(const QString& server, qint32 port) const {
    const auto thisRun = fingerprintsThisRun_.constFind(FingerprintKey(server, port));
    // A fingerprint accepted in this run wins over one saved earlier for the same server and port.
    return thisRun != fingerprintsThisRun_.constEnd()
               ? *thisRun
               : kontoblick::AcceptedFingerprint(server, port);
}

void TrustDecisions::AcceptFingerprint(const QString& server, qint32 port,
                                       const QString& fingerprint) {
    if (saved_) {
        kontoblick::AcceptFingerprint(server, port, fingerprint);
    } else {
        fingerprintsThisRun_.insert(FingerprintKey(server, port), fingerprint);
    }
}

} // namespace kontoblick
