// The service's regular work besides requests: expired addresses go,
// owners hear a few days ahead that an address is about to expire, and what
// the abuse limits keep (mailed passwords, unused accounts, request and
// failure records) goes when its time is over. Several instances on one
// database may run it at the same time: each reminder goes out once.
#pragma once

#include "dienst/ServiceSettings.h"
#include "dienst/mail/MailSender.h"
#include "dienst/store/AccountStore.h"

#include <QDateTime>

namespace tarnpost::service {

struct HousekeepingResult {
    int purged = 0;          // expired addresses deleted
    int reminded = 0;        // reminders handed to the mail sender
    int removedAccounts = 0; // opened for a password and never logged on to
    bool complete = true;    // false: a database or mail error (logged); retried next time
};

// Purges addresses whose expiry day is over and mails one reminder for each
// address that expires within `settings.reminderDays` days. A reminder that
// cannot be sent stays due.
HousekeepingResult RunHousekeeping(const ServiceSettings& settings, AccountStore& store,
                                   MailSender& mailer, const QDateTime& now);

} // namespace tarnpost::service
