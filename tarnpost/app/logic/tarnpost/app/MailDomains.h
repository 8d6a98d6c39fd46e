// The service's two mail domains, as the application needs them: the domain
// list of the page "Neu" and the sample address of the options page. The
// program fills it from the service settings; the defaults are the compiled
// ones under reserved names.
#pragma once

#include <QString>
#include <QStringList>

namespace tarnpost {

struct MailDomains {
    QString first = QStringLiteral("tarnpost.example");
    QString second = QStringLiteral("tarnmail.example");

    // First, then second: the entries of the domain list, in that order.
    [[nodiscard]] QStringList List() const { return {first, second}; }
};

} // namespace tarnpost
