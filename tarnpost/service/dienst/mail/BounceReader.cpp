/*
 * Drains a bounce from its input in 64 KiB chunks, keeping only the start, reads the report from
 * it, and turns a report into the one log line the service writes about it.
 */
#include "dienst/mail/BounceReader.h"

namespace tarnpost::service {

BounceReport ReadBounce(QIODevice& input, const QStringList& serviceDomains) {
    QByteArray kept;
    char chunk[64 * 1024];
    for (;;) {
        const qint64 read = input.read(chunk, sizeof chunk);
        if (read <= 0) {
            break; // the end, or the writer went away
        }
        // Once the limit is reached, reading goes on but nothing more is kept, so the writer can
        // still finish its output.
        const qint64 room = kBounceReadLimit - kept.size();
        if (room > 0) {
            kept.append(chunk, static_cast<qsizetype>(qMin(room, read)));
        }
    }
    return ReadBounceReport(kept, serviceDomains);
}

QString BounceLogLine(const BounceReport& report) {
    if (report.address.isEmpty()) {
        return report.isStatusReport
                   ? QStringLiteral("Rückläufer ohne Adresse des Dienstes verworfen.")
                   : QStringLiteral("Nachricht an die Rücklauf-Domain verworfen (kein "
                                    "Zustellbericht).");
    }
    const QString status = report.status.isEmpty() ? QStringLiteral("unbekannt") : report.status;
    // Any action other than "delayed", an empty one included, is logged as a failed forward.
    if (report.action == u"delayed") {
        return QStringLiteral("Weiterleitung von %1 verzögert (Status %2); Nachricht an den "
                              "Absender verworfen.")
            .arg(report.address, status);
    }
    return QStringLiteral("Weiterleitung von %1 gescheitert (Status %2); Rückläufer verworfen, "
                          "der Absender erfährt die Hauptadresse nicht.")
        .arg(report.address, status);
}

} // namespace tarnpost::service
