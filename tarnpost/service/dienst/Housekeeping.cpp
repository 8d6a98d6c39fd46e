/*
 * Runs one housekeeping pass. It purges expired addresses, then mails and marks each due reminder,
 * and stops early only when the purge or the reminder query fails.
 */
#include "dienst/Housekeeping.h"

#include "dienst/MailTexts.h"

namespace tarnpost::service {

HousekeepingResult RunHousekeeping(const ServiceSettings& settings, AccountStore& store,
                                   MailSender& mailer, const QDateTime& now) {
    HousekeepingResult result;
    const QDate today = now.date();
    if (store.PurgeExpired(today, &result.purged) != StoreStatus::kOk) {
        result.complete = false;
        return result;
    }
    QList<AddressRecord> due;
    // Due means expiring on or before today plus reminderDays; for example, day 10 with
    // reminderDays 3 covers up to day 13.
    if (store.DueReminders(today.addDays(settings.reminderDays), &due) != StoreStatus::kOk) {
        result.complete = false;
        return result;
    }
    for (const AddressRecord& record : due) {
        const QByteArray mail =
            ComposeMail(ReminderMail(settings, record.account, record.address, *record.expiry), now,
                        settings.domains.value(0));
        // Send runs before MarkReminded, so an unsent reminder stays unmarked and is due again
        // next pass; a failure skips only this record.
        if (!mailer.Send(record.account, mail) ||
            store.MarkReminded(record.address) != StoreStatus::kOk) {
            result.complete = false;
            continue;
        }
        ++result.reminded;
    }
    return result;
}

} // namespace tarnpost::service
