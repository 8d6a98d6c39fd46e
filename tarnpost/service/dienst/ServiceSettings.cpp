/*
 * Supplies default paths and texts for ServiceSettings. CheckSettings tests the settings in a
 * fixed order and returns the German message for the first one that fails.
 */
#include "dienst/ServiceSettings.h"

#include "dienst/Records.h"
#include "dienst/engine/AddressRules.h"

#include <QDir>
#include <QStandardPaths>

namespace tarnpost::service {
namespace {

bool IsSignatureToken(const QByteArray& token) {
    // The shared check takes text, so the Latin-1 signature bytes are converted first.
    return shared::IsSignatureToken(QString::fromLatin1(token));
}

} // namespace

QString ServiceSettings::DefaultNews() {
    return QStringLiteral(
        "Willkommen bei Ihrem eigenen Tarnpost-Dienst!\n"
        "Legen Sie für jedes Webformular eine eigene Adresse an: Sie wird an Ihre "
        "Haupt-Email-Adresse weitergeleitet und verschwindet auf Wunsch zum Verfallsdatum von "
        "selbst.");
}

QString ServiceSettings::DefaultDataFolder() {
    // Qt's per-user generic data folder plus a tarnpost-dienst subfolder; the folder is not
    // created here.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/tarnpost-dienst");
}

void ServiceSettings::FillDefaultPaths() {
    // Only empty paths are filled, so configured ones are kept.
    if (database.file.isEmpty()) {
        database.file = DefaultDataFolder() + QStringLiteral("/tarnpost.sqlite");
    }
    if (outbox.isEmpty()) {
        outbox = DefaultDataFolder() + QStringLiteral("/postausgang");
    }
}

QString ServiceSettings::EffectiveMailFrom() const {
    if (!mailFrom.isEmpty()) {
        return mailFrom;
    }
    // Falls back to noreply at the first configured domain.
    return QStringLiteral("noreply@") + domains.value(0);
}

QString CheckSettings(const ServiceSettings& settings) {
    // Checked first, so the domains[0] and domains[1] accesses below are in range.
    if (settings.domains.size() != 2) {
        return QStringLiteral("Es werden genau zwei Mail-Domains gebraucht.");
    }
    for (const QString& domain : settings.domains) {
        // IsPlausibleDomain expects lower case, so a domain with upper-case letters is rejected
        // here rather than lowered.
        if (domain != domain.toLower() || !IsPlausibleDomain(domain)) {
            return QStringLiteral("Die Mail-Domain \"%1\" ist kein gültiger Domain-Name "
                                  "(nur Kleinbuchstaben, Ziffern, \"-\" und \".\").")
                .arg(domain);
        }
    }
    if (settings.domains[0] == settings.domains[1]) {
        return QStringLiteral("Die beiden Mail-Domains müssen verschieden sein.");
    }
    if (!IsSignatureToken(settings.querySignature) ||
        !IsSignatureToken(settings.responseSignature)) {
        return QStringLiteral("Eine Signatur hat nicht die Form aus drei Kleinbuchstaben, \"-\" "
                              "und acht Kleinbuchstaben oder Ziffern.");
    }
    if (settings.versionLine.isEmpty() || settings.versionLine.contains(u'\n') ||
        settings.versionLine.contains(u'\r')) {
        return QStringLiteral("Die Versionszeile muss eine einzelne, nicht leere Zeile sein "
                              "(etwa \"3.2\").");
    }
    if (!IsKnownLevel(settings.newAccountLevel)) {
        return QStringLiteral("Die Stufe neuer Konten muss 0, 100, 250 oder 1000 sein.");
    }
    // Zero is accepted for all three; only negative values fail.
    if (settings.newAccountFree < 0 || settings.settleSeconds < 0 || settings.reminderDays < 0) {
        return QStringLiteral("Anzahlen und Fristen dürfen nicht negativ sein.");
    }
    // Tested after the fallback, so an empty mailFrom is checked in its noreply form built from
    // the first domain.
    const QString from = settings.EffectiveMailFrom();
    if (from.contains(u'\n') || from.contains(u'\r')) {
        return QStringLiteral("Der Absender der Mails muss in eine Zeile passen.");
    }
    // The empty text means every check passed.
    return {};
}

} // namespace tarnpost::service
