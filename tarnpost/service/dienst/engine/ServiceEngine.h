// The service's commands: one request in, one reply out, no I/O of its own
// beyond the store, the mail sender and the clock it is given.
//
//   auth    log on: level, free and active counts, version line, news
//   reqpw   open an account or mail a new password: each mailed password
//           stays valid for a while beside the current one and the other
//           mailed ones, until one of them is used, so a stranger cannot lock
//           the owner out; limited per main address and per client
//   hearen  also mails the old and the new main address
//   add     create an address under one of the service's domains
//   list    the account's addresses with their expiry dates
//   date    set or clear an address's expiry date
//   del     delete an address, not within the first seconds after creation
//   hearen  move the account to a new main address (not for trial accounts)
//
// No command sees an expired address (the housekeeping deletes them).
// Failed log-ons are counted per account and per client; beyond the free
// ones each further failure doubles the wait before the next try, answered
// without checking any password. Safe to call from several threads at once:
// everything several instances must agree on lives in the store.
#pragma once

#include "dienst/Clock.h"
#include "dienst/ServiceSettings.h"
#include "dienst/engine/CommandValues.h"
#include "dienst/engine/PasswordHasher.h"
#include "dienst/http/ServiceQuery.h"
#include "dienst/mail/MailSender.h"
#include "dienst/store/AccountStore.h"

#include <QByteArray>
#include <QHostAddress>

namespace tarnpost::service {

struct ServiceReply {
    int code = 0;
    QByteArray body; // signature included
};

class ServiceEngine {
public:
    ServiceEngine(const ServiceSettings& settings, AccountStore& store, MailSender& mailer,
                  const Clock& clock);

    [[nodiscard]] ServiceReply Handle(const ServiceQuery& query, const QHostAddress& client);

private:
    ServiceReply Reply(int code) const;
    // An expiry date the purge keeps for at least one day: after today.
    [[nodiscard]] bool IsAhead(QDate expiry) const;
    // kOk with `account` filled, or the code that refuses the caller.
    int Authenticate(const CommandValues& values, const QString& client, Account* account);
    // kOk when `password` is the account's password or one of its mailed ones.
    int CheckPassword(Account* account, const QString& password);
    void CountLogonFailure(const QString& main, const QString& client);

    ServiceReply RequestPassword(const CommandValues& values, const QString& client);
    ServiceReply Status(const Account& account);
    ServiceReply List(const Account& account);
    ServiceReply Add(const Account& account, const CommandValues& values);
    ServiceReply ChangeDate(const Account& account, const CommandValues& values);
    ServiceReply Delete(const Account& account, const CommandValues& values);
    ServiceReply Rename(const Account& account, const CommandValues& values);
    // Mails the new and the old main address that the account moved.
    ServiceReply AnnounceMove(const QString& oldMain, const QString& newMain);
    // The account's address named by local part and domain: kOk, kNoSuchEntry
    // or kInternalError.
    int FindOwnAddress(const Account& account, const CommandValues& values, AddressRecord* record);

    const ServiceSettings& settings_;
    AccountStore& store_;
    MailSender& mailer_;
    const Clock& clock_;
    PasswordHasher hasher_;
};

} // namespace tarnpost::service
