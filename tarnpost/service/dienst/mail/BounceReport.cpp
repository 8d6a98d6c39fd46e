/*
 * Finds the service address a bounce reports on. The text is first checked for a delivery-status
 * part, then searched for the original recipient, and finally for the Action and Status fields.
 * ServiceAddress puts every candidate through the address rules and the service domains, so only
 * an address of the service is ever taken from the message.
 */
#include "dienst/mail/BounceReport.h"

#include "dienst/engine/AddressRules.h"
#include "dienst/engine/ReplyCode.h"

#include <QRegularExpression>

namespace tarnpost::service {
namespace {

// An address of the service, lower case, or the empty text.
QString ServiceAddress(const QString& candidate, const QStringList& serviceDomains) {
    const QString address = NormalisedAddress(candidate.trimmed());
    const qsizetype at = address.indexOf(u'@');
    // "@x" and "a@b@c" are refused: there must be exactly one '@', with at least one character
    // before it.
    if (at <= 0 || address.count(u'@') != 1) {
        return {};
    }
    const QString local = address.left(at);
    if (CheckLocalPart(local) != kOk ||
        MatchServiceDomain(address.mid(at + 1), serviceDomains).isEmpty()) {
        return {};
    }
    return address;
}

} // namespace

BounceReport ReadBounceReport(QByteArrayView message, const QStringList& serviceDomains) {
    // Latin-1 keeps every byte one character: nothing malformed can fail here.
    const QString text = QString::fromLatin1(message.first(qMin(message.size(), kBounceReadLimit)));
    BounceReport report;
    static const QRegularExpression kStatusPart(
        QStringLiteral(R"(^content-type:\s*message/(global-)?delivery-status)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    report.isStatusReport = kStatusPart.match(text).hasMatch();
    if (!report.isStatusReport) {
        return report; // whatever else it says was not written by a mail server
    }

    static const QRegularExpression kOriginal(
        QStringLiteral(R"(^original-recipient:\s*rfc822\s*;\s*<?([^\s<>]{1,320})>?\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    static const QRegularExpression kExpanded(
        QStringLiteral(R"(\(expanded from <([^\s<>]{1,320})>\))"),
        QRegularExpression::CaseInsensitiveOption);
    // Original-Recipient lines are tried before "expanded from" notes. Within each pattern,
    // candidates are taken in text order until one passes ServiceAddress, and once one has, the
    // second pattern's loop ends at once.
    for (const QRegularExpression* pattern : {&kOriginal, &kExpanded}) {
        auto matches = pattern->globalMatch(text);
        while (report.address.isEmpty() && matches.hasNext()) {
            report.address = ServiceAddress(matches.next().captured(1), serviceDomains);
        }
    }

    static const QRegularExpression kAction(QStringLiteral(R"(^action:\s*([a-z]{1,20})\s*$)"),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::MultilineOption);
    static const QRegularExpression kStatus(
        QStringLiteral(R"(^status:\s*([245]\.\d{1,3}\.\d{1,3})\b)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    // Only the first Action line and the first Status line count, and a missing one gives an empty
    // text. Status must start with 2, 4 or 5, so "5.1.1" is taken and "9.1.1" is not.
    report.action = kAction.match(text).captured(1).toLower();
    report.status = kStatus.match(text).captured(1);
    return report;
}

} // namespace tarnpost::service
