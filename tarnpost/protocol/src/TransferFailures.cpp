/*
 * Turns transfer failure numbers and HTTP statuses into German messages for the user.
 * HttpStatusText checks in this order: any 3xx status as a redirect, then the proxy log-on
 * statuses, then other statuses from a proxy, and last the server's own status.
 */
#include "tarnpost/protocol/TransferFailures.h"

namespace tarnpost {

// Any number not listed gets the generic network error text.
QString TransferFailureText(int number) {
    switch (number) {
    case TransferFailure::kConnectionRefused:
        return QStringLiteral("Verbindung vom Server abgelehnt");
    case TransferFailure::kConnectionClosed:
        return QStringLiteral("Verbindung vom Server vorzeitig geschlossen");
    case TransferFailure::kHostNotFound:
        return QStringLiteral("Server nicht gefunden");
    case TransferFailure::kTimeout:
        return QStringLiteral("Zeitüberschreitung, der Server antwortet nicht");
    case TransferFailure::kTlsFailed:
        return QStringLiteral("Keine verschlüsselte Verbindung zum Server möglich");
    case TransferFailure::kProxyRefused:
        return QStringLiteral("Verbindung vom Proxy abgelehnt");
    case TransferFailure::kProxyClosed:
        return QStringLiteral("Verbindung vom Proxy vorzeitig geschlossen");
    case TransferFailure::kProxyNotFound:
        return QStringLiteral("Proxy nicht gefunden");
    case TransferFailure::kUnsupportedAddress:
        return QStringLiteral("Die Adresse des Dienstes ist keine http- oder https-Adresse");
    case TransferFailure::kMalformedReply:
        return QStringLiteral("Unverständliche Antwort des Servers");
    default:
        return QStringLiteral("Netzwerkfehler");
    }
}

QString HttpStatusText(int status, const StatusOrigin& origin) {
    if (status >= 300 && status < 400) {
        QString text = QStringLiteral("Der Server leitet die Anfrage weiter");
        if (!origin.location.isEmpty()) {
            text += QStringLiteral(" (nach ") + origin.location + u')';
        }
        return text + QStringLiteral("; Tarnpost folgt keiner Weiterleitung. Bitte prüfen Sie die "
                                     "Adresse des Dienstes.");
    }
    // For 401 or 407 from a proxy, proxyLogOn chooses the text: when true, the proxy rejected the
    // given name and password; when false, the user is asked to enable log-on on the options page.
    if (origin.fromProxy && (status == 401 || status == 407)) {
        return origin.proxyLogOn
                   ? QStringLiteral("Der Proxy hat die Anmeldung abgelehnt. Bitte prüfen Sie "
                                    "Name und Passwort für den Proxy auf der Seite „Optionen“.")
                   : QStringLiteral("Der Proxy verlangt eine Anmeldung. Bitte kreuzen Sie auf "
                                    "der Seite „Optionen“ „Mit Anmeldung“ an und tragen Sie "
                                    "Name und Passwort ein.");
    }
    // Every other proxy status ends here with one of three texts; 502 to 504 mean the proxy cannot
    // reach the service.
    if (origin.fromProxy) {
        switch (status) {
        case 403:
            return QStringLiteral("Der Proxy verweigert die Verbindung zum Dienst");
        case 502:
        case 503:
        case 504:
            return QStringLiteral("Der Proxy erreicht den Dienst nicht");
        default:
            return QStringLiteral("Der Proxy hat die Anfrage abgelehnt");
        }
    }
    // From here on the status is the server's own. 401 and 403 share one text, and a 407 not
    // marked as coming from a proxy still names a proxy.
    switch (status) {
    case 400:
        return QStringLiteral("Der Server hat die Anfrage nicht verstanden");
    case 401:
    case 403:
        return QStringLiteral("Der Server verweigert den Zugriff");
    case 404:
        return QStringLiteral("Unter der Adresse des Dienstes ist nichts zu finden");
    case 407:
        return QStringLiteral("Ein Proxy verlangt eine Anmeldung");
    case 429:
        return QStringLiteral("Zu viele Anfragen, bitte versuchen Sie es später noch einmal");
    case 500:
        return QStringLiteral("Interner Fehler des Servers");
    case 502:
    case 504:
        return QStringLiteral("Der vorgeschaltete Server erreicht den Dienst nicht");
    case 503:
        return QStringLiteral("Der Dienst ist vorübergehend nicht erreichbar");
    default:
        // Any status not listed above, including other 4xx and 5xx codes, gets the general
        // rejection text.
        return QStringLiteral("Der Server hat die Anfrage abgelehnt");
    }
}

} // namespace tarnpost
