// Proposals for the local part of a new address, the rotation through the
// service's mail domains, and the texts the page "Neu" fills in with them.
//
// Random digits come from the program's RandomSource (RandomDigits), "today"
// is passed in.
#pragma once

#include "tarnpost/app/MailDomains.h"

#include <QDate>
#include <QLocale>
#include <QString>

namespace tarnpost {

// ComposeSuggestion: a local part made of the prefix and suffix defaults
// (without blanks at their ends) and random digits:
//   no prefix, no suffix   dddd-dddd
//   prefix only            prefix-ddddd
//   suffix only            ddddd-suffix
//   both                   prefix-ddd-suffix
// With `withDomain`, "@" and the first mail domain follow (the options
// page's sample).
[[nodiscard]] QString ComposeSuggestion(const QString& prefixText, const QString& suffixText,
                                        bool withDomain, const MailDomains& domains);

// The domain list's next entry: (current + 1) modulo count; -1 without
// entries; the first entry when none is selected (-1).
[[nodiscard]] int NextDomainIndex(int current, int count);

// ZweckTB's text of a fresh proposal: "Angelegt am <today> für ... wegen ...".
[[nodiscard]] QString DefaultPurposeText(const QDate& today, const QLocale& locale = QLocale());

// ZielNeuLabel: the target text followed by the main address without blanks
// at its ends.
[[nodiscard]] QString TargetLabelText(const QString& mainAddressText);

// NewSuggestion: what the page "Neu" shows after "Vorschlag ändern".
struct Suggestion {
    QString localPart;   // PrefixTB
    int domainIndex = 0; // HostList's selected entry
    QString purpose;     // ZweckTB
};
[[nodiscard]] Suggestion NewSuggestion(const QString& prefixText, const QString& suffixText,
                                       int currentDomainIndex, int domainCount, const QDate& today,
                                       const QLocale& locale = QLocale());

} // namespace tarnpost
