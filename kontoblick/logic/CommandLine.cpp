/*
 * Turns the program's arguments into one CommandLineRequest. It checks in turn for a blank line, a
 * hang-up switch, a lone account name and finally server, mailbox and password. The two other
 * functions word the error question and decide whether to offer hanging up at exit.
 */
#include "CommandLine.h"

#include "marelkon/BlankTrim.h"
#include "marelkon/TextConstants.h"

namespace kontoblick {

CommandLineRequest ParseCommandLine(const QStringList& words, const QStringList& accountNames) {
    CommandLineRequest request;
    // No words, or only blanks, mean an interactive start; this check also keeps words.first()
    // below off an empty list.
    if (marelkon::TrimBlanks(words.join(u' ')).isEmpty()) {
        return request;
    }
    const QString first = words.first();
    if (first.compare(u"/auflegen", Qt::CaseInsensitive) == 0 ||
        first.compare(u"/hangup", Qt::CaseInsensitive) == 0) {
        request.kind = CommandLineRequest::Kind::HangUp;
        return request;
    }
    if (words.size() == 1) {
        for (const QString& name : accountNames) {
            if (name.compare(first, Qt::CaseInsensitive) == 0) {
                request.kind = CommandLineRequest::Kind::Account;
                // The account's stored spelling is returned, not the one typed.
                request.accountName = name;
                return request;
            }
        }
        // With no kept accounts, a lone word is not reported as an unknown account; it falls
        // through to the parameter-count error.
        if (!accountNames.isEmpty()) {
            request.kind = CommandLineRequest::Kind::Error;
            request.error = QStringLiteral("Ein Konto namens „") + first +
                            QStringLiteral("“ gibt es nicht. Ihre Konten: ") +
                            accountNames.join(QStringLiteral(", ")) + u'.';
            return request;
        }
    }
    if (words.size() < 3) {
        request.kind = CommandLineRequest::Kind::Error;
        request.error = QStringLiteral("Es wurden nicht genügend Parameter angegeben.");
        return request;
    }
    const ServerAndPort target = ParseServerAndPort(first);
    if (!LooksLikeServerName(target.server)) {
        request.kind = CommandLineRequest::Kind::Error;
        request.error = QStringLiteral("Der Name des POP3-Servers scheint nicht korrekt zu sein.");
        return request;
    }
    request.kind = CommandLineRequest::Kind::LogOn;
    // The second and third words are used exactly as passed, blanks included.
    request.logOn = {target.server, target.port, words.at(1), words.at(2)};
    return request;
}

QString CommandLineErrorQuestion(const QString& error) {
    return QStringLiteral("Bei der parametergesteuerten Ausführung des Programms ist es zu einem "
                          "Fehler gekommen: ") +
           error + marelkon::kCRLF + marelkon::kCRLF +
           QStringLiteral("Möchten Sie einen kurzen Blick in die Online-Hilfe werfen?");
}

bool ShouldAskToHangUp(bool online, bool viaModem, bool hangupRequested, bool dialledHere,
                       bool commandLineMode) {
    return (online && viaModem && hangupRequested) || (dialledHere && !commandLineMode);
}

} // namespace kontoblick
