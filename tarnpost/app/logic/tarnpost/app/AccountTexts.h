// InitAccountTexts: the explanation beside the main address and the domain
// list of the page "Neu", filled once at start.
#pragma once

#include "tarnpost/app/MailDomains.h"

#include <QString>
#include <QStringList>

namespace tarnpost {

struct AccountTexts {
    QString mainAddressHint; // HeaInfoLable (CR LF line ends)
    QStringList hostList;    // HostList entries: first domain, then second
    int selectedHost = 0;    // the first is selected
};

[[nodiscard]] AccountTexts InitAccountTexts(const MailDomains& domains);

} // namespace tarnpost
