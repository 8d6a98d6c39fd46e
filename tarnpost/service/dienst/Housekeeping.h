// The service's regular work besides requests: expired addresses go, and
// owners hear a few days ahead that an address is about to expire.
#pragma once

#include "dienst/AccountStore.h"
#include "dienst/MailSender.h"
#include "dienst/ServiceSettings.h"

#include <QDateTime>

namespace tarnpost::service {

struct HousekeepingResult {
    int purged = 0;       // expired addresses deleted
    int reminded = 0;     // reminders handed to the mail sender
    bool complete = true; // false: a database or mail error (logged); retried next time
};

// Purges addresses whose expiry day is over and mails one reminder for each
// address that expires within `settings.reminderDays` days. A reminder that
// cannot be sent stays due.
HousekeepingResult RunHousekeeping(const ServiceSettings& settings, AccountStore& store,
                                   MailSender& mailer, const QDateTime& now);

} // namespace tarnpost::service
