/*
 * ServiceEngine answers one parsed query with a reply code and body. Handle rejects unknown
 * commands, reads the values and serves reqpw on its own; every other command is authenticated
 * before its layout code is reported, then dispatched. Authentication checks back-off blocks,
 * finds the account and checks the stored or a recently mailed password, counting failures per
 * account and per client. Handlers map StoreStatus results to reply codes. Steps that mail
 * something undo their store change when sending fails. All times come from the injected clock.
 */
#include "dienst/engine/ServiceEngine.h"

#include "dienst/Log.h"
#include "dienst/engine/AddressRules.h"
#include "dienst/engine/ReplyCode.h"
#include "dienst/engine/ReplyText.h"
#include "dienst/engine/WireDate.h"
#include "dienst/mail/MailTexts.h"

#include <algorithm>

namespace tarnpost::service {
namespace {

bool IsKnownCommand(const QString& command) {
    // These are the seven commands ReadCommandValues reads. Handle ends in Rename for anything
    // that is none of the other six, so this list must keep hearen as the only seventh.
    static const QStringList kCommands{QStringLiteral("auth"),  QStringLiteral("reqpw"),
                                       QStringLiteral("add"),   QStringLiteral("list"),
                                       QStringLiteral("date"),  QStringLiteral("del"),
                                       QStringLiteral("hearen")};
    return kCommands.contains(command);
}

// The refusal for an account without free addresses: trial accounts are
// asked to top up.
int NoFreeAddressCode(const Account& account) {
    return account.level == kTrialLevel ? kNoFreeAddresses : kSupplyUsedUp;
}

QString AccountSubject(const QString& main) {
    // The prefixes keep account and client subjects apart in the same logon-failure records.
    return QStringLiteral("konto:") + main;
}

QString ClientSubject(const QString& client) {
    return QStringLiteral("ip:") + client;
}

// The wait after the `beyondFree`-th failure past the free ones: 1 s, 2 s,
// 4 s, ... up to `maxSeconds`.
qint64 BackOffSeconds(int beyondFree, int maxSeconds) {
    // Example: beyondFree 0 gives 1 s and beyondFree 3 gives 8 s. The shift is capped at 30 so it
    // cannot overflow, and maxSeconds caps the result.
    return std::min<qint64>(qint64(1) << std::min(beyondFree, 30), maxSeconds);
}

int NewMainCode(int mainAddressCode) {
    // Turns CheckMainAddress's codes for a main address into the hearen codes: 113 becomes 713,
    // 114 becomes 714, and any other failure becomes 702.
    switch (mainAddressCode) {
    case kOk:
        return kOk;
    case kMainIsServiceAddress:
        return kNewMainIsServiceAddress;
    case kMainDomainUnknown:
        return kNewMainDomainUnknown;
    default:
        return kNewMainInvalid;
    }
}

} // namespace

ServiceEngine::ServiceEngine(const ServiceSettings& settings, AccountStore& store,
                             MailSender& mailer, const Clock& clock)
    : settings_(settings)
    , store_(store)
    , mailer_(mailer)
    , clock_(clock)
    , hasher_(settings.hashCost) {}

bool ServiceEngine::IsAhead(QDate expiry) const {
    // Strictly after today: an expiry of today counts as not ahead.
    return expiry > clock_.Now().date();
}

ServiceReply ServiceEngine::Reply(int code) const {
    return {code, CodeReply(settings_.responseSignature, code)};
}

ServiceReply ServiceEngine::Handle(const ServiceQuery& query, const QHostAddress& client) {
    // Rejected before any store access or failure counting.
    if (!query.wellFormed || !IsKnownCommand(query.command)) {
        return Reply(kAccessDenied);
    }
    const QString clientText = client.toString();
    const CommandValues values = ReadCommandValues(query.command, query.values, settings_.domains);
    if (query.command == u"reqpw") {
        return RequestPassword(values, clientText);
    }
    Account account;
    // Authentication comes before the layout code, so a request with bad values and no valid
    // password hears only what Authenticate returns.
    if (const int refused = Authenticate(values, clientText, &account); refused != kOk) {
        return Reply(refused);
    }
    if (values.layoutCode != kOk) {
        return Reply(values.layoutCode);
    }
    if (query.command == u"auth") {
        return Status(account);
    }
    if (query.command == u"list") {
        return List(account);
    }
    if (query.command == u"add") {
        return Add(account, values);
    }
    if (query.command == u"date") {
        return ChangeDate(account, values);
    }
    if (query.command == u"del") {
        return Delete(account, values);
    }
    // Only hearen is left here, as IsKnownCommand admits nothing else.
    return Rename(account, values);
}

int ServiceEngine::Authenticate(const CommandValues& values, const QString& client,
                                Account* account) {
    const bool wellFormed = CheckMainAddress(values.main, settings_.domains) == kOk;
    const QString main = NormalisedAddress(values.main);
    const QString accountSubject = AccountSubject(main);
    const QString clientSubject = ClientSubject(client);
    qint64 blockedUntil = 0;
    QStringList withFailures;
    // withFailures is later searched for the account subject, to decide whether there is anything
    // to clear.
    if (store_.FindLogonFailures(accountSubject, clientSubject, &blockedUntil, &withFailures) !=
        StoreStatus::kOk) {
        return kInternalError;
    }
    // The block is checked before the address syntax, so a blocked client hears kLogonBackOff
    // whatever it sent.
    if (blockedUntil > clock_.Now().toSecsSinceEpoch()) {
        return kLogonBackOff; // no password is checked while the back-off runs
    }
    if (!wellFormed) {
        // A malformed main address counts only against the client, and is answered as an unknown
        // account.
        CountLogonFailure(QString(), client);
        return kNoAccount;
    }
    const StoreStatus found = store_.FindAccount(main, account);
    if (found != StoreStatus::kOk) {
        if (found == StoreStatus::kNotFound) {
            CountLogonFailure(QString(), client);
            return kNoAccount;
        }
        return kInternalError;
    }
    // A request without a password counts as a wrong password, and is counted as a failure like
    // one.
    const int checked =
        values.password ? CheckPassword(account, *values.password) : int(kWrongPassword);
    if (checked == kWrongPassword) {
        CountLogonFailure(main, client);
    } else if (checked == kOk && withFailures.contains(accountSubject)) {
        store_.ClearLogonFailures(accountSubject);
    }
    // kInternalError from CheckPassword passes through without counting a failure.
    return checked;
}

int ServiceEngine::CheckPassword(Account* account, const QString& password) {
    const QString& main = account->mainAddress;
    if (hasher_.Verify(account->passwordHash, password)) {
        if (!PasswordHasher::IsCurrent(account->passwordHash)) {
            // An older Argon2id hash: replaced now that the password is known.
            const QString current = PasswordHasher::Hash(password);
            // If replacing fails, the log-on still succeeds with the old hash, and the replacement
            // is tried again at the next log-on.
            if (store_.ReplacePasswordHash(main, account->passwordHash, current) ==
                StoreStatus::kOk) {
                account->passwordHash = current;
            }
        }
        return kOk;
    }
    // A mailed password works only within pendingPasswordSeconds of being recorded.
    const qint64 since = clock_.Now().toSecsSinceEpoch() - settings_.abuse.pendingPasswordSeconds;
    QStringList mailed;
    if (store_.PendingHashes(main, since, &mailed) != StoreStatus::kOk) {
        return kInternalError;
    }
    QString used;
    for (const QString& hash : std::as_const(mailed)) {
        if (hasher_.Verify(hash, password)) {
            used = hash;
            break;
        }
    }
    // A password mailed by an older version of the service.
    if (used.isEmpty() && hasher_.Verify(account->pendingHash, password)) {
        // The older pending hash may be Argon2id, so on a match a keyed hash of the password is
        // made and stored in its place.
        used = PasswordHasher::Hash(password);
    }
    if (used.isEmpty()) {
        return kWrongPassword;
    }
    // AcceptPassword stores the used hash as the account's password. The local copy then follows,
    // so the rest of this request sees the accepted password.
    if (store_.AcceptPassword(main, used) != StoreStatus::kOk) {
        return kInternalError;
    }
    account->passwordHash = used;
    account->pendingHash.clear();
    return kOk;
}

void ServiceEngine::CountLogonFailure(const QString& main, const QString& client) {
    // For fail2ban: the client, never the values it sent.
    qCInfo(lcDienst).noquote() << "Anmeldung fehlgeschlagen von" << client;
    const AbuseLimits& limits = settings_.abuse;
    const qint64 now = clock_.Now().toSecsSinceEpoch();
    const qint64 forgetBefore = now - limits.logonFailureMemorySeconds;
    // Example: with freeLogonFailures = 3, the 3rd failure blocks for 1 s and the 5th for 4 s. A
    // failed count blocks nothing.
    const auto count = [&](const QString& subject, int freeFailures) {
        int failures = 0;
        if (store_.CountLogonFailure(subject, now, forgetBefore, &failures) == StoreStatus::kOk &&
            failures >= freeFailures) {
            store_.BlockLogons(subject, now + BackOffSeconds(failures - freeFailures,
                                                             limits.maxLogonDelaySeconds));
        }
    };
    // Without a known main address, only the client is counted.
    if (!main.isEmpty()) {
        count(AccountSubject(main), limits.freeLogonFailures);
    }
    count(ClientSubject(client), limits.freeClientLogonFailures);
}

ServiceReply ServiceEngine::RequestPassword(const CommandValues& values, const QString& client) {
    // reqpw needs no password, so its layout code is reported straight away.
    if (values.layoutCode != kOk) {
        return Reply(values.layoutCode);
    }
    if (const int code = CheckMainAddress(values.main, settings_.domains); code != kOk) {
        return Reply(code);
    }
    const QString main = NormalisedAddress(values.main);
    const QDateTime now = clock_.Now();
    const AbuseLimits& limits = settings_.abuse;
    AccountStore::RequestLimit refusedBy = AccountStore::RequestLimit::kNone;
    // One store call records the request and checks both limits; refusedBy tells which limit
    // refused it, if any.
    if (store_.RecordPasswordRequest(main, client, now.toSecsSinceEpoch(),
                                     now.toSecsSinceEpoch() - limits.passwordRequestWindowSeconds,
                                     limits.passwordRequestsPerAddress,
                                     limits.passwordRequestsPerClient,
                                     &refusedBy) != StoreStatus::kOk) {
        return Reply(kInternalError);
    }
    if (refusedBy != AccountStore::RequestLimit::kNone) {
        ThrottledWarning(
            "request-limit",
            QStringLiteral("Passwort-Anforderungen begrenzt für Client %1").arg(client));
        return Reply(refusedBy == AccountStore::RequestLimit::kAddress ? kAddressRequestLimit
                                                                       : kClientRequestLimit);
    }
    Account account;
    StoreStatus found = store_.FindAccount(main, &account);
    if (found == StoreStatus::kFailed) {
        return Reply(kInternalError);
    }
    // The account is created before mailing. kConflict means another request created it meanwhile,
    // so it is treated as existing and the mail does not call it new.
    bool newAccount = found == StoreStatus::kNotFound;
    if (newAccount) {
        Account created;
        created.mainAddress = main;
        created.level = settings_.newAccountLevel;
        created.freeCount = settings_.newAccountFree;
        const StoreStatus stored = store_.CreateAccount(created, now.toSecsSinceEpoch());
        if (stored == StoreStatus::kConflict) {
            newAccount = false; // opened at the same moment by another request
        } else if (stored != StoreStatus::kOk) {
            return Reply(kInternalError);
        }
    }
    const QString password = PasswordHasher::GeneratePassword();
    // Every request mails a new password. CheckPassword accepts any pending hash still within its
    // time, so earlier mailed passwords keep working.
    const QString hash = PasswordHasher::Hash(password);
    if (store_.AddPendingHash(main, hash, now.toSecsSinceEpoch()) != StoreStatus::kOk) {
        // A just-created account is removed again, so none is left without a usable password.
        if (newAccount) {
            store_.DeleteAccount(main);
        }
        return Reply(kInternalError);
    }
    const QByteArray mail = ComposeMail(PasswordMail(settings_, main, password, newAccount), now,
                                        settings_.domains.value(0));
    if (!mailer_.Send(main, mail)) {
        // Leave nothing behind that the owner cannot use (a failure here is logged).
        if (newAccount) {
            store_.DeleteAccount(main);
        } else {
            store_.RemovePendingHash(main, hash);
        }
        return Reply(kInternalError);
    }
    return Reply(kOk);
}

ServiceReply ServiceEngine::Status(const Account& account) {
    AccountStatus status;
    status.level = account.level;
    status.freeCount = account.freeCount;
    // Active addresses are counted as of today's date on the clock.
    if (store_.CountAddresses(account.mainAddress, clock_.Now().date(), &status.activeCount) !=
        StoreStatus::kOk) {
        return Reply(kInternalError);
    }
    return {kOk,
            AuthReply(settings_.responseSignature, status, settings_.versionLine, settings_.news)};
}

ServiceReply ServiceEngine::List(const Account& account) {
    QList<AddressRecord> addresses;
    if (store_.ListAddresses(account.mainAddress, clock_.Now().date(), &addresses) !=
        StoreStatus::kOk) {
        return Reply(kInternalError);
    }
    return {kOk, ListReply(settings_.responseSignature, addresses)};
}

ServiceReply ServiceEngine::Add(const Account& account, const CommandValues& values) {
    // An empty result means no service domain matched. Otherwise the matched domain, not the value
    // sent, goes into the address.
    const QString domain = MatchServiceDomain(values.domain, settings_.domains);
    if (domain.isEmpty()) {
        return Reply(kDomainNotAllowed);
    }
    const QString localPart = NormalisedAddress(values.localPart);
    if (CheckLocalPart(localPart) != kOk) {
        return Reply(kLocalPartInvalid);
    }
    AddressRecord record;
    // Without an expiry, record.expiry stays empty, and the list reply then shows no date.
    if (values.expiry) {
        record.expiry = ParseWireDate(*values.expiry);
        if (!record.expiry) {
            return Reply(kAccessDenied);
        }
        if (!IsAhead(*record.expiry)) {
            return Reply(kExpiryNotAhead);
        }
    }
    record.address = localPart + u'@' + domain;
    // A repeated "add" whose first reply was lost on the way finds the
    // address created already. It is the account's own: that is success,
    // and it costs no second free address.
    AddressRecord existing;
    // This lookup comes before the free-count check, so a repeat succeeds even with no free
    // addresses left. If the lookup fails, the normal path goes on.
    if (store_.FindAddress(record.address, clock_.Now().date(), &existing) == StoreStatus::kOk &&
        existing.account == account.mainAddress) {
        return Reply(kOk);
    }
    // freeCount is as read during authentication; AddAddress can still answer kExhausted when the
    // supply ran out meanwhile.
    if (account.freeCount <= 0) {
        return Reply(NoFreeAddressCode(account));
    }
    if (IsReservedLocalPart(localPart)) {
        // A reserved local part is answered as taken, not as invalid.
        return Reply(kAddressTaken);
    }
    record.account = account.mainAddress;
    record.createdAt = clock_.Now().toSecsSinceEpoch();
    switch (store_.AddAddress(record)) {
    case StoreStatus::kOk:
        return Reply(kOk);
    case StoreStatus::kConflict:
        return Reply(kAddressTaken);
    case StoreStatus::kExhausted:
        return Reply(NoFreeAddressCode(account));
    default:
        return Reply(kInternalError);
    }
}

int ServiceEngine::FindOwnAddress(const Account& account, const CommandValues& values,
                                  AddressRecord* record) {
    // The whole address is normalised. Another account's address gives kNoSuchEntry, the same as
    // one that does not exist.
    const QString address = NormalisedAddress(values.localPart + u'@' + values.domain);
    switch (store_.FindAddress(address, clock_.Now().date(), record)) {
    case StoreStatus::kOk:
        return record->account == account.mainAddress ? kOk : kNoSuchEntry;
    case StoreStatus::kNotFound:
        return kNoSuchEntry;
    default:
        return kInternalError;
    }
}

ServiceReply ServiceEngine::ChangeDate(const Account& account, const CommandValues& values) {
    AddressRecord record;
    if (const int code = FindOwnAddress(account, values, &record); code != kOk) {
        return Reply(code);
    }
    // Left empty when no expiry was sent, so SetExpiry clears the date.
    std::optional<QDate> expiry;
    if (values.expiry) {
        expiry = ParseWireDate(*values.expiry);
        if (!expiry) {
            return Reply(kAccessDenied);
        }
        // The purge would delete the address at once: refuse rather than lose it.
        if (!IsAhead(*expiry)) {
            return Reply(kExpiryNotAhead);
        }
    }
    return Reply(store_.SetExpiry(record.address, expiry) == StoreStatus::kOk ? kOk
                                                                              : kInternalError);
}

ServiceReply ServiceEngine::Delete(const Account& account, const CommandValues& values) {
    AddressRecord record;
    if (const int code = FindOwnAddress(account, values, &record); code != kOk) {
        return Reply(code);
    }
    // Example: with settleSeconds = 60, an address created 20 s ago gives kTooNewToDelete.
    if (clock_.Now().toSecsSinceEpoch() - record.createdAt < settings_.settleSeconds) {
        return Reply(kTooNewToDelete);
    }
    return Reply(store_.DeleteAddress(record.address) == StoreStatus::kOk ? kOk : kInternalError);
}

ServiceReply ServiceEngine::Rename(const Account& account, const CommandValues& values) {
    // Trial accounts cannot move to a new main address.
    if (account.level == kTrialLevel) {
        return Reply(kTrialAccount);
    }
    if (const int code = NewMainCode(CheckMainAddress(values.newMain, settings_.domains));
        code != kOk) {
        return Reply(code);
    }
    const QString newMain = NormalisedAddress(values.newMain);
    // The same address after normalising: success, with no store change and no mail.
    if (newMain == account.mainAddress) {
        return Reply(kOk);
    }
    switch (store_.RenameAccount(account.mainAddress, newMain)) {
    case StoreStatus::kOk:
        // The account is renamed first and mailed afterwards; AnnounceMove moves it back if a mail
        // fails.
        return AnnounceMove(account.mainAddress, newMain);
    case StoreStatus::kConflict:
        return Reply(kNewMainTaken);
    case StoreStatus::kNotFound:
        return Reply(kNoAccount);
    default:
        return Reply(kInternalError);
    }
}

ServiceReply ServiceEngine::AnnounceMove(const QString& oldMain, const QString& newMain) {
    const QDateTime now = clock_.Now();
    // The new address is mailed first, so a failure there means nothing goes to the old address.
    for (const QString& recipient : {newMain, oldMain}) {
        const QByteArray mail = ComposeMail(MovedMail(settings_, recipient, oldMain, newMain, now),
                                            now, settings_.domains.value(0));
        if (!mailer_.Send(recipient, mail)) {
            // Not moved unannounced: back to where it was (a failure here is logged).
            store_.RenameAccount(newMain, oldMain);
            return Reply(kInternalError);
        }
    }
    return Reply(kOk);
}

} // namespace tarnpost::service
