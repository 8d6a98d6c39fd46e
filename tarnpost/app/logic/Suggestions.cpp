/*
 * Builds the proposal for a new address on the page "Neu": a local part from the trimmed prefix
 * and suffix plus random digits, the next entry of the domain list, and a dated purpose template.
 * NewSuggestion calls the three helpers in turn and never appends a domain to the local part.
 */
#include "tarnpost/app/Suggestions.h"

#include "marelkon/BlankTrim.h"
#include "marelkon/RandomSource.h"

namespace tarnpost {

QString ComposeSuggestion(const QString& prefixText, const QString& suffixText, bool withDomain,
                          const MailDomains& domains) {
    using marelkon::RandomDigits;
    const QString prefix = marelkon::TrimBlanks(prefixText);
    const QString suffix = marelkon::TrimBlanks(suffixText);
    QString proposal;
    // The number of digits depends on the case: both empty gives "1234-5678", prefix only
    // "max-12345", suffix only "12345-shop", and both "max-123-shop".
    if (prefix.isEmpty() && suffix.isEmpty()) {
        proposal = RandomDigits(4) + u'-';
        proposal += RandomDigits(4);
    } else if (suffix.isEmpty()) {
        proposal = prefix + u'-' + RandomDigits(5);
    } else if (prefix.isEmpty()) {
        proposal = RandomDigits(5) + u'-' + suffix;
    } else {
        proposal = prefix + u'-' + RandomDigits(3) + u'-' + suffix;
    }
    if (withDomain) {
        proposal += u'@' + domains.first;
    }
    return proposal;
}

int NextDomainIndex(int current, int count) {
    if (count <= 0) {
        return -1;
    }
    // Cycles through the list: with count 2, index 0 gives 1, 1 gives 0, and -1 (nothing chosen)
    // gives 0. An empty list gives -1.
    return current < 0 ? 0 : (current + 1) % count;
}

QString DefaultPurposeText(const QDate& today, const QLocale& locale) {
    return QStringLiteral("Angelegt am ") + locale.toString(today, QLocale::ShortFormat) +
           QStringLiteral(" für ... wegen ...");
}

QString TargetLabelText(const QString& mainAddressText) {
    return QStringLiteral("an und leite alle Mails zu meiner Hauptadresse ") +
           marelkon::TrimBlanks(mainAddressText);
}

Suggestion NewSuggestion(const QString& prefixText, const QString& suffixText,
                         int currentDomainIndex, int domainCount, const QDate& today,
                         const QLocale& locale) {
    Suggestion suggestion;
    suggestion.localPart = ComposeSuggestion(prefixText, suffixText, false, MailDomains{});
    suggestion.domainIndex = NextDomainIndex(currentDomainIndex, domainCount);
    suggestion.purpose = DefaultPurposeText(today, locale);
    return suggestion;
}

} // namespace tarnpost
