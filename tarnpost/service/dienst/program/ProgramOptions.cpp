/*
 * Turns the command line, an optional INI settings file and some environment variables into a
 * ProgramRequest, which holds the action to take and the ServiceSettings to use.
 * ParseProgramOptions registers the fixed action options and one long option for each
 * kSettingOptions entry. It then gathers setting values by name into one map in the order
 * environment, settings file, command line, so each later source overwrites the earlier one.
 * ApplyValues passes that map through a SettingsReader, which checks every value and keeps only
 * the first error. Any failure returns a ParsedOptions with `error` set and no request.
 */
#include "dienst/program/ProgramOptions.h"

#include "dienst/Records.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QMap>
#include <QSettings>

namespace tarnpost::service {
namespace {

// `name` is both the long option and the settings-file key, and `valueName` is the placeholder
// shown in the help text; entries without `shared` can be set only on the command line or in the
// settings file.
struct SettingOption {
    const char* name;
    const char* valueName;
    const char* description;
    // A setting shared with Tarnpost: its environment variable and default.
    const shared::SharedSetting* shared = nullptr;
};

// The settings that both the command line and the settings file know.
constexpr SettingOption kSettingOptions[] = {
    {"listen", "adresse", "IP-Adresse, auf der der Dienst lauscht (Vorgabe 127.0.0.1)."},
    {"port", "port", "TCP-Port (Vorgabe 8471; 0 = ein freier Port)."},
    {"port-file", "datei", "Schreibt den Port in diese Datei, sobald der Dienst lauscht."},
    {"database-driver", "treiber", "sqlite (Vorgabe) oder postgresql."},
    {"database", "datei",
     "SQLite-Datenbankdatei (Vorgabe ~/.local/share/tarnpost-dienst/"
     "tarnpost.sqlite)."},
    {"pg-host", "rechner", "PostgreSQL: Rechner oder Socket-Ordner."},
    {"pg-port", "port", "PostgreSQL: Port (Vorgabe 5432)."},
    {"pg-name", "name", "PostgreSQL: Datenbank (Vorgabe tarnpost)."},
    {"pg-user", "benutzer", "PostgreSQL: Benutzer; das Passwort liest libpq aus ~/.pgpass."},
    {"pg-options", "optionen", "PostgreSQL: weitere libpq-Optionen, durch \";\" getrennt."},
    {"lookup-group", "gruppe",
     "SQLite: Gruppe, die die Datenbank lesen darf, für die Abfragen des Mailservers "
     "(etwa postfix)."},
    {"outbox", "ordner",
     "Ordner für ausgehende Mails als Dateien (Vorgabe "
     "~/.local/share/tarnpost-dienst/postausgang)."},
    {"mail-command", "befehl",
     "Sendmail-kompatibler Befehl statt des Postausgangs, etwa "
     "\"/usr/sbin/sendmail -t -i\"."},
    {"mail-from", "adresse", "Absender der Mails (Vorgabe noreply@<domain1>)."},
    {"domain1", "domain", "Erste Mail-Domain", &shared::kDomain1},
    {"domain2", "domain", "Zweite Mail-Domain", &shared::kDomain2},
    {"query-signature", "signatur", "Signatur der Anfragen", &shared::kQuerySignature},
    {"response-signature", "signatur", "Signatur der Antworten", &shared::kResponseSignature},
    {"support", "adresse", "Support-Adresse in den Mails", &shared::kSupport},
    {"website", "adresse", "Web-Seite des Dienstes in den Mails", &shared::kWebsite},
    {"version-line", "text",
     "Versionszeile für Tarnpost (Vorgabe: die Version des Tarnpost aus diesem Build)."},
    {"news", "text", "News-Text für Tarnpost."},
    {"new-account-level", "stufe", "Stufe neuer Konten: 0, 100, 250 oder 1000 (Vorgabe 0)."},
    {"new-account-free", "anzahl", "Freie Adressen neuer Konten (Vorgabe 20)."},
    {"settle-seconds", "sekunden", "So lange ist eine neue Adresse nicht löschbar (Vorgabe 60)."},
    {"reminder-days", "tage", "Erinnerung so viele Tage vor dem Verfall (Vorgabe 3)."},
    {"trusted-proxy", "adressen",
     "IP-Adressen der Reverse-Proxys, deren X-Forwarded-For gilt, durch Kommas getrennt "
     "(Vorgabe: keiner)."},
    {"workers", "anzahl", "Arbeits-Threads für Anfragen (Vorgabe 0 = einer je Kern)."},
    {"max-connections", "anzahl", "Offene Verbindungen insgesamt (Vorgabe 8192)."},
    {"max-connections-per-client", "anzahl",
     "Offene Verbindungen je Client-Netz (Vorgabe 16; vertraute Proxys ausgenommen)."},
    {"keep-alive-seconds", "sekunden",
     "So lange wartet eine Verbindung insgesamt auf weitere Anfragen (Vorgabe 5)."},
    {"reqpw-per-address", "anzahl", "Passwort-Mails je Haupt-Adresse und Stunde (Vorgabe 3)."},
    {"reqpw-per-client", "anzahl",
     "Passwort-Anforderungen je Client-Netz (IPv4-Adresse, IPv6-/64) und Stunde (Vorgabe 20)."},
    {"reqpw-total", "anzahl", "Passwort-Mails insgesamt je Stunde (Vorgabe 500)."},
    {"password-valid-hours", "stunden",
     "So lange gilt ein zugeschicktes Passwort, bis es benutzt wird (Vorgabe 24)."},
    {"unused-account-days", "tage",
     "Nie benutzte Konten werden nach so vielen Tagen entfernt (Vorgabe 7)."},
    {"logon-free-failures", "anzahl",
     "Fehlversuche je Konto, bevor die Wartezeit beginnt (Vorgabe 5)."},
    {"logon-free-client-failures", "anzahl",
     "Fehlversuche je Client-Adresse, bevor die Wartezeit beginnt (Vorgabe 30)."},
    {"logon-max-delay", "sekunden", "Längste Wartezeit nach Fehlversuchen (Vorgabe 900)."},
};

// A path as given, except that one beginning with ":" names a file in the
// current folder, not one of Qt's built-in resources.
QString PlainPath(const QString& path) {
    // Qt treats a leading colon as a built-in resource path, so for example ":data.ini" is turned
    // into "./:data.ini".
    return path.startsWith(u':') ? QStringLiteral("./") + path : path;
}

// For shared settings the default and the variable name are appended, giving "Erste Mail-Domain
// (Vorgabe <default>; Umgebungsvariable <variable>)."; other settings show their description
// unchanged.
QString HelpText(const SettingOption& setting) {
    const QString description = QString::fromUtf8(setting.description);
    if (setting.shared == nullptr) {
        return description;
    }
    return QStringLiteral("%1 (Vorgabe %2; Umgebungsvariable %3).")
        .arg(description, setting.shared->defaultValue, QLatin1String(setting.shared->variable));
}

// Matching is exact against the names in kSettingOptions, so keys inside an INI section, which
// allKeys() returns as "section/key", count as unknown.
bool IsSettingKey(const QString& key) {
    return std::any_of(
        std::begin(kSettingOptions), std::end(kSettingOptions),
        [&](const SettingOption& option) { return key == QLatin1String(option.name); });
}

// Reads the settings file into `values`; false with `error` set when it cannot.
bool ReadSettingsFile(const QString& path, QMap<QString, QString>* values, QString* error) {
    // QSettings reads a missing file as an empty one without reporting it, so without this check a
    // mistyped path would quietly fall back to the defaults.
    if (!QFileInfo(path).isFile()) {
        *error = QStringLiteral("Die Einstellungsdatei \"%1\" gibt es nicht.").arg(path);
        return false;
    }
    QSettings file(path, QSettings::IniFormat);
    // Catches files that exist but cannot be read or parsed as INI.
    if (file.status() != QSettings::NoError) {
        *error = QStringLiteral("Die Einstellungsdatei \"%1\" ist nicht lesbar.").arg(path);
        return false;
    }
    // A single unknown key rejects the whole file; values inserted before it stay in the map, but
    // the caller stops as soon as this returns false.
    for (const QString& key : file.allKeys()) {
        if (!IsSettingKey(key)) {
            *error = QStringLiteral("Unbekannte Einstellung \"%1\" in \"%2\".").arg(key, path);
            return false;
        }
        const QVariant value = file.value(key);
        // An unquoted text with commas comes back as a list.
        values->insert(key, value.typeId() == QMetaType::QStringList
                                ? value.toStringList().join(QStringLiteral(", "))
                                : value.toString());
    }
    return true;
}

// Reads typed values from the merged map into the settings, keeping a reference to it, so the map
// must outlive the reader. Every method leaves its target untouched when the key is absent, so the
// ServiceSettings defaults survive. `error_` keeps the first failure only.
class SettingsReader {
public:
    explicit SettingsReader(const QMap<QString, QString>& values)
        : values_(values) {}

    void Text(const char* key, QString* target) {
        if (const auto it = values_.find(QLatin1String(key)); it != values_.end()) {
            *target = *it;
        }
    }
    void Path(const char* key, QString* target) {
        if (const auto it = values_.find(QLatin1String(key)); it != values_.end()) {
            *target = PlainPath(*it);
        }
    }
    // Appends to `target` rather than replacing it, and on a bad entry the addresses before it are
    // already appended; the caller discards everything on error anyway.
    void Addresses(const char* key, QList<QHostAddress>* target) {
        const auto it = values_.find(QLatin1String(key));
        if (it == values_.end() || !error_.isEmpty()) {
            return;
        }
        for (const QString& text : it->split(u',', Qt::SkipEmptyParts)) {
            const QHostAddress address(text.trimmed());
            if (address.isNull()) {
                error_ = QStringLiteral("Ungültige Adresse für %1: \"%2\".")
                             .arg(QLatin1String(key), text.trimmed());
                return;
            }
            target->append(address);
        }
    }
    // Both bounds are inclusive and surrounding spaces are ignored; for example, "70000" for port
    // (0 to 65535) fails and leaves the target unchanged.
    void Number(const char* key, int minimum, int maximum, int* target) {
        const auto it = values_.find(QLatin1String(key));
        if (it == values_.end() || !error_.isEmpty()) {
            return;
        }
        bool ok = false;
        const int number = it->trimmed().toInt(&ok);
        // The message quotes the untrimmed text, so the user sees exactly what was written.
        if (!ok || number < minimum || number > maximum) {
            error_ = QStringLiteral("Ungültiger Wert für %1: \"%2\" (erlaubt: %3 bis %4).")
                         .arg(QLatin1String(key), *it)
                         .arg(minimum)
                         .arg(maximum);
            return;
        }
        *target = number;
    }
    // Keeps the earliest error, so among several bad values the first one in ApplyValues order is
    // reported.
    void Fail(const QString& message) {
        if (error_.isEmpty()) {
            error_ = message;
        }
    }
    [[nodiscard]] const QString& Error() const { return error_; }

private:
    const QMap<QString, QString>& values_;
    QString error_;
};

// The settings already hold their defaults, and only keys present in `values` change them. Returns
// an empty text on success or the first error found.
QString ApplyValues(const QMap<QString, QString>& values, ServiceSettings* settings) {
    SettingsReader read(values);
    QString listen;
    read.Text("listen", &listen);
    // An absent key and an empty value both keep the default listen address.
    if (!listen.isEmpty() && !settings->listenAddress.setAddress(listen)) {
        read.Fail(QStringLiteral("Ungültige Adresse für listen: \"%1\".").arg(listen));
    }
    // The value is read through an int so the range check runs before it is narrowed to quint16.
    int port = settings->port;
    read.Number("port", 0, 65535, &port);
    settings->port = static_cast<quint16>(port);
    read.Path("port-file", &settings->portFile);

    QString driver;
    read.Text("database-driver", &driver);
    // Only exact lowercase names count: "sqlite" and an absent key keep the default driver, and
    // anything else, for example "SQLite", fails.
    if (driver == u"postgresql") {
        settings->database.driver = DatabaseSettings::Driver::Postgresql;
    } else if (!driver.isEmpty() && driver != u"sqlite") {
        read.Fail(QStringLiteral("Ungültiger Datenbanktreiber \"%1\" (sqlite oder postgresql).")
                      .arg(driver));
    }
    read.Path("database", &settings->database.file);
    read.Text("pg-host", &settings->database.host);
    read.Number("pg-port", 1, 65535, &settings->database.port);
    read.Text("pg-name", &settings->database.name);
    read.Text("pg-user", &settings->database.user);
    read.Text("pg-options", &settings->database.options);
    read.Text("lookup-group", &settings->database.lookupGroup);

    read.Path("outbox", &settings->outbox);
    read.Text("mail-command", &settings->mailCommand);
    read.Text("mail-from", &settings->mailFrom);
    read.Text("domain1", &settings->domains[0]);
    read.Text("domain2", &settings->domains[1]);
    // An empty value keeps the built-in signature; a given one is stored as UTF-8 bytes.
    QString signature;
    read.Text("query-signature", &signature);
    if (!signature.isEmpty()) {
        settings->querySignature = signature.toUtf8();
    }
    // Text leaves its target unchanged when the key is absent, so without this clear the query
    // signature would also become the response signature.
    signature.clear();
    read.Text("response-signature", &signature);
    if (!signature.isEmpty()) {
        settings->responseSignature = signature.toUtf8();
    }
    read.Text("support", &settings->support);
    read.Text("website", &settings->website);
    read.Text("version-line", &settings->versionLine);
    read.Text("news", &settings->news);
    read.Number("new-account-level", 0, 1000, &settings->newAccountLevel);
    read.Number("new-account-free", 0, 1'000'000, &settings->newAccountFree);
    read.Number("settle-seconds", 0, 86'400, &settings->settleSeconds);
    read.Number("reminder-days", 0, 365, &settings->reminderDays);

    read.Addresses("trusted-proxy", &settings->trustedProxies);
    HttpLimits& http = settings->http;
    read.Number("workers", 0, 256, &http.workerThreads);
    read.Number("max-connections", 1, 100'000, &http.maxConnections);
    read.Number("max-connections-per-client", 1, 100'000, &http.maxConnectionsPerClient);
    // The value goes through whole seconds even when the key is absent, so the stored value is
    // always a multiple of 1000; 5000 ms becomes 5 and then 5000 again.
    int keepAliveSeconds = http.keepAliveIdleMs / 1000;
    read.Number("keep-alive-seconds", 1, 3600, &keepAliveSeconds);
    http.keepAliveIdleMs = keepAliveSeconds * 1000;
    AbuseLimits& abuse = settings->abuse;
    read.Number("reqpw-per-address", 1, 1'000'000, &abuse.passwordRequestsPerAddress);
    read.Number("reqpw-per-client", 1, 1'000'000, &abuse.passwordRequestsPerClient);
    read.Number("reqpw-total", 1, 10'000'000, &abuse.passwordRequestsTotal);
    // Same round trip in hours: 86400 s becomes 24 and then 86400; the allowed range is 1 to 8760
    // hours.
    int hours = abuse.pendingPasswordSeconds / 3600;
    read.Number("password-valid-hours", 1, 24 * 365, &hours);
    abuse.pendingPasswordSeconds = hours * 3600;
    // In days: 604800 s becomes 7 and then 604800.
    int days = abuse.unusedAccountSeconds / 86'400;
    read.Number("unused-account-days", 1, 3650, &days);
    abuse.unusedAccountSeconds = days * 86'400;
    read.Number("logon-free-failures", 1, 1'000'000, &abuse.freeLogonFailures);
    read.Number("logon-free-client-failures", 1, 1'000'000, &abuse.freeClientLogonFailures);
    read.Number("logon-max-delay", 1, 86'400, &abuse.maxLogonDelaySeconds);
    // An empty result means every present value was accepted.
    return read.Error();
}

} // namespace

// QCommandLineParser::parse treats the first argument as the program name, so `arguments` must
// start with it.
ParsedOptions ParseProgramOptions(const QStringList& arguments,
                                  const QProcessEnvironment& environment,
                                  const QString& versionText) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Tarnpost-Dienst: hält Konten und Weiterleitungsadressen für Tarnpost und beantwortet "
        "dessen Anfragen über HTTP."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Zeigt diese Hilfe."));
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Zeigt die Version."));
    const QCommandLineOption config(QStringLiteral("config"),
                                    QStringLiteral("Einstellungsdatei (INI; Schlüssel wie die "
                                                   "langen Optionen)."),
                                    QStringLiteral("datei"));
    const QCommandLineOption exportVirtual(
        QStringLiteral("export-virtual"),
        QStringLiteral("Schreibt die Weiterleitungen im Format von Postfix' virtual(5) in die "
                       "Datei und endet."),
        QStringLiteral("datei"));
    const QCommandLineOption account(QStringLiteral("account"),
                                     QStringLiteral("Konto, das --set-level oder --set-free "
                                                    "ändert (Haupt-Email-Adresse)."),
                                     QStringLiteral("adresse"));
    const QCommandLineOption setLevel(QStringLiteral("set-level"),
                                      QStringLiteral("Setzt die Stufe des Kontos (0, 100, 250, "
                                                     "1000) und endet."),
                                      QStringLiteral("stufe"));
    const QCommandLineOption setFree(QStringLiteral("set-free"),
                                     QStringLiteral("Setzt die Zahl freier Adressen des Kontos "
                                                    "und endet."),
                                     QStringLiteral("anzahl"));
    const QCommandLineOption readBounce(
        QStringLiteral("read-bounce"),
        QStringLiteral("Liest einen Rückläufer von der Standardeingabe, protokolliert ihn und "
                       "verwirft ihn (für Postfix' pipe-Transport)."));
    parser.addOptions(
        {help, version, config, exportVirtual, account, setLevel, setFree, readBounce});
    for (const SettingOption& setting : kSettingOptions) {
        parser.addOption(QCommandLineOption(QString::fromLatin1(setting.name), HelpText(setting),
                                            QString::fromLatin1(setting.valueName)));
    }

    ParsedOptions parsed;
    // Fails on unknown options and on options that are missing their value.
    if (!parser.parse(arguments)) {
        parsed.error = parser.errorText();
        return parsed;
    }
    if (!parser.positionalArguments().isEmpty()) {
        parsed.error = QStringLiteral("Unerwartetes Argument \"%1\".")
                           .arg(parser.positionalArguments().first());
        return parsed;
    }
    ProgramRequest request;
    // Help and version are handled before any setting is read, so they still work with a broken
    // settings file; help wins when both are given.
    if (parser.isSet(help) || parser.isSet(version)) {
        request.action = ProgramRequest::Action::kShowText;
        request.text = parser.isSet(help) ? parser.helpText() : versionText + u'\n';
        parsed.request = request;
        return parsed;
    }

    // Only shared settings have an environment variable, and a variable that is set but empty
    // counts as unset.
    QMap<QString, QString> values;
    for (const SettingOption& setting : kSettingOptions) {
        if (setting.shared == nullptr) {
            continue;
        }
        const QString fromEnvironment = environment.value(QLatin1String(setting.shared->variable));
        if (!fromEnvironment.isEmpty()) {
            values.insert(QString::fromLatin1(setting.name), fromEnvironment);
        }
    }
    // The file's values replace those from the environment, because QMap::insert overwrites
    // existing keys.
    if (parser.isSet(config) &&
        !ReadSettingsFile(PlainPath(parser.value(config)), &values, &parsed.error)) {
        return parsed;
    }
    // Command-line values come last and override both the file and the environment.
    for (const SettingOption& setting : kSettingOptions) {
        const QString name = QString::fromLatin1(setting.name);
        if (parser.isSet(name)) {
            values.insert(name, parser.value(name));
        }
    }
    // Settings are checked before the action is chosen, so --export-virtual or --set-level also
    // fail on a bad setting.
    parsed.error = ApplyValues(values, &request.settings);
    if (!parsed.error.isEmpty()) {
        return parsed;
    }

    // Only one action is taken, in this order; for example, --read-bounce together with
    // --export-virtual gives kReadBounce, and the export option is ignored.
    if (parser.isSet(readBounce)) {
        request.action = ProgramRequest::Action::kReadBounce;
    } else if (parser.isSet(exportVirtual)) {
        request.action = ProgramRequest::Action::kExportVirtual;
        request.exportFile = PlainPath(parser.value(exportVirtual));
    } else if (parser.isSet(setLevel) || parser.isSet(setFree)) {
        request.action = ProgramRequest::Action::kSetAccount;
        request.account = parser.value(account);
        if (request.account.isEmpty()) {
            parsed.error = QStringLiteral("--set-level und --set-free brauchen --account.");
            return parsed;
        }
        // Both branches overwrite `ok` through toInt before it is tested.
        bool ok = true;
        if (parser.isSet(setLevel)) {
            request.level = parser.value(setLevel).toInt(&ok);
            if (!ok || !IsKnownLevel(*request.level)) {
                parsed.error = QStringLiteral("Die Stufe muss 0, 100, 250 oder 1000 sein.");
                return parsed;
            }
        }
        if (parser.isSet(setFree)) {
            request.freeCount = parser.value(setFree).toInt(&ok);
            // Zero is allowed and there is no upper bound, unlike new-account-free with its limit
            // of 1'000'000.
            if (!ok || *request.freeCount < 0) {
                parsed.error = QStringLiteral("Die Zahl freier Adressen muss 0 oder mehr sein.");
                return parsed;
            }
        }
    } else if (parser.isSet(account)) {
        parsed.error = QStringLiteral("--account wirkt nur mit --set-level oder --set-free.");
        return parsed;
    }
    parsed.request = request;
    return parsed;
}

} // namespace tarnpost::service
