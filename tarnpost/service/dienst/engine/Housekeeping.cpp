/*
 * Runs one housekeeping pass in three steps: purge expired addresses, mail reminders for addresses
 * due soon, then purge stale abuse records. A store failure in either of the first two steps ends
 * the pass at once with complete false. A failed reminder or a failed final purge only marks the
 * pass incomplete, and the loop or the pass goes on.
 */
#include "dienst/engine/Housekeeping.h"

#include "dienst/mail/MailTexts.h"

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
    // The horizon is today plus reminderDays, so with reminderDays = 3 on day D, DueReminders gets
    // day D+3.
    if (store.DueReminders(today.addDays(settings.reminderDays), &due) != StoreStatus::kOk) {
        result.complete = false;
        return result;
    }
    for (const AddressRecord& record : due) {
        // Claimed before it is sent: another instance's housekeeping skips it.
        const StoreStatus claimed = store.MarkReminded(record.address);
        // kNotFound: already claimed elsewhere or gone, so it is skipped without marking the pass
        // incomplete.
        if (claimed == StoreStatus::kNotFound) {
            continue;
        }
        const QByteArray mail =
            ComposeMail(ReminderMail(settings, record.account, record.address, *record.expiry), now,
                        settings.domains.value(0));
        // A store error while claiming, or a failed send: the claim is released only when it was
        // actually taken, so the reminder stays due for the next pass.
        if (claimed != StoreStatus::kOk || !mailer.Send(record.account, mail)) {
            if (claimed == StoreStatus::kOk) {
                store.ReleaseReminder(record.address);
            }
            result.complete = false;
            continue;
        }
        ++result.reminded;
    }
    const qint64 seconds = now.toSecsSinceEpoch();
    const AbuseLimits& limits = settings.abuse;
    // Each cutoff is now minus the limit's length in seconds: with pendingPasswordSeconds = 3600,
    // mailed passwords recorded over an hour ago go.
    if (store.PurgeStale(seconds - limits.pendingPasswordSeconds,
                         seconds - limits.unusedAccountSeconds,
                         seconds - limits.passwordRequestWindowSeconds,
                         seconds - limits.logonFailureMemorySeconds,
                         &result.removedAccounts) != StoreStatus::kOk) {
        result.complete = false;
    }
    return result;
}

} // namespace tarnpost::service
