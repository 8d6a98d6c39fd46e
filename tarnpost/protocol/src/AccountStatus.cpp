/*
 * Parses the service's account-status reply into an AccountStatus and turns it into a German
 * report text. ReadAccountStatus finds the version line after the sixth colon of the raw reply
 * text, keeps the lines after it as news, and takes the level, free and active counts from reply
 * fields 2 to 4. The service version uses the same scale as VersionNumber: major times 1000 plus
 * minor. ComposeAccountReport compares a caller's own version with it and picks either the
 * up-to-date text or the newer-version text with the website.
 */
#include "tarnpost/protocol/AccountStatus.h"

#include "marelkon/NumberConversion.h"
#include "marelkon/TextConstants.h"

using marelkon::kCRLF;

namespace tarnpost {

namespace {

// The version text starts right after this many colons in the reply text, and ReadAccountStatus
// fails when there are fewer.
constexpr int kColonsBeforeVersion = 6;

double NumberOf(QStringView text) {
    return marelkon::LeadingNumber(text);
}

QString WebsiteForDisplay(QString website) {
    for (const QLatin1StringView scheme :
         {QLatin1StringView("http://"), QLatin1StringView("https://")}) {
        if (website.startsWith(scheme, Qt::CaseInsensitive)) {
            website.remove(0, scheme.size());
            break;
        }
    }
    while (website.endsWith(u'/')) {
        website.chop(1);
    }
    return website.toUpper();
}

} // namespace

// Maps the level numbers the service sends to display names. Any other number gives an empty
// string, which ReadAccountStatus replaces with the number itself.
QString AccountLevelName(qint32 levelNumber) {
    switch (levelNumber) {
    case 0:
        return QStringLiteral("Probe");
    case 100:
        return QStringLiteral("Bronze");
    case 250:
        return QStringLiteral("Silber");
    case 1000:
        return QStringLiteral("Gold");
    default:
        return {};
    }
}

// Returns nullopt when the reply text has fewer than six colons or the version line has no dot.
// Fields 2, 3 and 4 are read with at(), so the reply must already carry them.
std::optional<AccountStatus> ReadAccountStatus(const FramedReply& reply) {
    // Six colons in the whole reply: the signature's and five between F0..F5.
    qsizetype position = -1;
    for (int colon = 0; colon < kColonsBeforeVersion; ++colon) {
        position = reply.text.indexOf(u':', position + 1);
        if (position < 0) {
            return std::nullopt;
        }
    }
    // Carriage returns are removed so that only LF separates the version line from the news.
    // Everything after the first LF is kept as news.
    QString versionAndNews = reply.text.mid(position + 1);
    versionAndNews.remove(u'\r');
    const qsizetype lineEnd = versionAndNews.indexOf(u'\n');
    AccountStatus status;
    status.versionLine = lineEnd < 0 ? versionAndNews : versionAndNews.left(lineEnd);
    status.news = lineEnd < 0 ? QString() : versionAndNews.mid(lineEnd + 1);

    const QList<QStringView> versionPieces = QStringView(status.versionLine).split(u'.');
    if (versionPieces.size() < 2) {
        return std::nullopt;
    }
    // Example: the version line "2.15" gives 2*1000+15 = 2015, which equals VersionNumber(2, 15),
    // so ComposeAccountReport can compare the two directly.
    status.serviceVersion =
        marelkon::RoundHalfEven(NumberOf(versionPieces[0]) * 1000 + NumberOf(versionPieces[1]));

    const qint32 level = ReplyCodeOf(reply.fields.at(2));
    status.levelName = AccountLevelName(level);
    if (status.levelName.isEmpty()) {
        status.levelName = QString::number(level);
    }
    status.freeCount = reply.fields.at(3);
    status.activeCount = reply.fields.at(4);
    return status;
}

qint32 VersionNumber(int major, int minor) {
    return major * 1000 + minor;
}

QString ComposeAccountReport(const AccountStatus& status, qint32 ownVersion,
                             const QString& website) {
    // An own version equal to or above the service version counts as current. Only the older case
    // names the website.
    const QString versionText =
        ownVersion >= status.serviceVersion
            ? QStringLiteral("Sie benutzen die aktuellste Version von Tarnpost")
            : QStringLiteral("Es liegt bereits eine neuere Version von Tarnpost vor.") + kCRLF +
                  QStringLiteral("  Weitere Infos unter ") + WebsiteForDisplay(website);
    QString news = status.news;
    // After ReadAccountStatus the news lines end in LF only, so they are turned into CRLF to match
    // the rest of the report.
    news.replace(u'\n', kCRLF);
    return QStringLiteral("Ihr aktueller Tarnpost-Status:") + kCRLF + QStringLiteral("  ") +
           status.levelName + QStringLiteral("-Account mit ") + status.activeCount +
           QStringLiteral(" aktiven und ") + status.freeCount + QStringLiteral(" freien Adressen") +
           kCRLF + kCRLF + QStringLiteral("Versionsprüfung:") + kCRLF + QStringLiteral("  ") +
           versionText + kCRLF + kCRLF + QStringLiteral("News und Anwender-Infos:") + kCRLF + news;
}

} // namespace tarnpost
