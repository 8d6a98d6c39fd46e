// The service's two mail domains, as the application needs them: the domain
// list of the page "Neu" and the sample address of the options page. Their
// one source is the service settings.
#pragma once

#include "tarnpost/protocol/ServiceSettings.h"

#include <QString>
#include <QStringList>

namespace tarnpost {

struct MailDomains {
    QString first;
    QString second;

    [[nodiscard]] static MailDomains FromSettings(const ServiceSettings& settings) {
        return {settings.domain1, settings.domain2};
    }

    // First, then second: the entries of the domain list, in that order.
    [[nodiscard]] QStringList List() const { return {first, second}; }
};

} // namespace tarnpost
