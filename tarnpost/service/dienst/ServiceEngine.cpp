/*
 * Turns one parsed service query into a reply code and text. Handle checks the command, purges
 * expired addresses, reads the values, and then either mails a password or authenticates and
 * dispatches to one command method. Each method answers through Reply or a reply builder signed
 * with the response signature. All state lives in the store, mailer and clock passed in, so each
 * query works on what the store holds at that moment.
 */
#include "dienst/ServiceEngine.h"

#include "dienst/AddressRules.h"
#include "dienst/MailTexts.h"
#include "dienst/ReplyCode.h"
#include "dienst/ReplyText.h"
#include "dienst/WireDate.h"

namespace tarnpost::service {
namespace {

bool IsKnownCommand(const QString& command) {
    // There are seven commands: Handle treats six by name and sends the remaining one, hearen, to
    // Rename.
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

int NewMainCode(int mainAddressCode) {
    // Maps a main-address check result to the codes for a new main address; kMainAddressInvalid
    // and any other code become kNewMainInvalid.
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
    // The expiry must be strictly later than today by the clock: an expiry of today or earlier is
    // refused, and tomorrow passes.
    return expiry > clock_.Now().date();
}

ServiceReply ServiceEngine::Reply(int code) const {
    return {code, CodeReply(settings_.responseSignature, code)};
}

ServiceReply ServiceEngine::Handle(const ServiceQuery& query) {
    // Rejected before any store access, so malformed or unknown queries cause no database work.
    if (!query.wellFormed || !IsKnownCommand(query.command)) {
        return Reply(kAccessDenied);
    }
    int purged = 0;
    // Runs on every well-formed query before any lookup, so each command sees the store as purged
    // for today's date.
    if (store_.PurgeExpired(clock_.Now().date(), &purged) != StoreStatus::kOk) {
        return Reply(kInternalError);
    }
    const CommandValues values = ReadCommandValues(query.command, query.values, settings_.domains);
    // Handled before Authenticate because requesting a password needs no password; RequestPassword
    // checks the layout itself.
    if (query.command == u"reqpw") {
        return RequestPassword(values);
    }
    Account account;
    if (const int refused = Authenticate(values, &account); refused != kOk) {
        return Reply(refused);
    }
    // Checked only after authentication: a query with both a bad password and a bad layout gets
    // the authentication refusal.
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
    // Only hearen reaches here, since IsKnownCommand admitted seven commands and six returned
    // above.
    return Rename(account, values);
}

int ServiceEngine::Authenticate(const CommandValues& values, Account* account) {
    // A malformed main address gets the same kNoAccount as an unknown one.
    if (CheckMainAddress(values.main, settings_.domains) != kOk) {
        return kNoAccount;
    }
    const StoreStatus found = store_.FindAccount(NormalisedAddress(values.main), account);
    if (found != StoreStatus::kOk) {
        return found == StoreStatus::kNotFound ? kNoAccount : kInternalError;
    }
    // The account is looked up first, so a missing password on an existing account yields
    // kWrongPassword rather than kNoAccount.
    if (!values.password) {
        return kWrongPassword;
    }
    if (hasher_.Verify(account->passwordHash, *values.password)) {
        return kOk;
    }
    // The pending hash belongs to the password mailed last. A match makes it the current hash,
    // which also covers a new account whose current hash is still empty.
    if (!hasher_.Verify(account->pendingHash, *values.password)) {
        return kWrongPassword;
    }
    if (store_.PromotePendingHash(account->mainAddress) != StoreStatus::kOk) {
        return kInternalError;
    }
    // The caller's copy is updated to match the store, so the rest of this query sees the promoted
    // hash.
    account->passwordHash = account->pendingHash;
    account->pendingHash.clear();
    return kOk;
}

ServiceReply ServiceEngine::RequestPassword(const CommandValues& values) {
    if (values.layoutCode != kOk) {
        return Reply(values.layoutCode);
    }
    if (const int code = CheckMainAddress(values.main, settings_.domains); code != kOk) {
        return Reply(code);
    }
    const QString main = NormalisedAddress(values.main);
    Account account;
    const StoreStatus found = store_.FindAccount(main, &account);
    // Only kFailed is an error here; kNotFound means a new account is created below.
    if (found == StoreStatus::kFailed) {
        return Reply(kInternalError);
    }
    const QString password = PasswordHasher::GeneratePassword();
    // Hashing happens before any store write, so a hash failure leaves the store unchanged.
    const QString hash = hasher_.Hash(password);
    if (hash.isEmpty()) {
        return Reply(kInternalError);
    }
    const QDateTime now = clock_.Now();
    const bool newAccount = found == StoreStatus::kNotFound;
    StoreStatus stored = StoreStatus::kFailed;
    if (newAccount) {
        Account created;
        created.mainAddress = main;
        // A new account gets only a pending hash; its current hash stays empty until Authenticate
        // promotes the mailed password on first use.
        created.pendingHash = hash;
        created.level = settings_.newAccountLevel;
        created.freeCount = settings_.newAccountFree;
        stored = store_.CreateAccount(created, now.toSecsSinceEpoch());
    } else {
        stored = store_.SetPendingHash(main, hash);
    }
    if (stored != StoreStatus::kOk) {
        return Reply(kInternalError);
    }
    // The mail is composed and sent only after the store holds the hash, so the password it
    // carries is already valid.
    const QByteArray mail = ComposeMail(PasswordMail(settings_, main, password, newAccount), now,
                                        settings_.domains.value(0));
    if (!mailer_.Send(main, mail)) {
        // Leave nothing behind that the owner cannot use (a failure here is logged).
        if (newAccount) {
            store_.DeleteAccount(main);
        } else {
            // Restores the pending hash read before this request, so the previously mailed
            // password keeps working.
            store_.SetPendingHash(main, account.pendingHash);
        }
        return Reply(kInternalError);
    }
    return Reply(kOk);
}

ServiceReply ServiceEngine::Status(const Account& account) {
    AccountStatus status;
    status.level = account.level;
    status.freeCount = account.freeCount;
    // Level and free count come from the authenticated account; only the number of active
    // addresses needs a store query.
    if (store_.CountAddresses(account.mainAddress, &status.activeCount) != StoreStatus::kOk) {
        return Reply(kInternalError);
    }
    return {kOk,
            AuthReply(settings_.responseSignature, status, settings_.versionLine, settings_.news)};
}

ServiceReply ServiceEngine::List(const Account& account) {
    QList<AddressRecord> addresses;
    if (store_.ListAddresses(account.mainAddress, &addresses) != StoreStatus::kOk) {
        return Reply(kInternalError);
    }
    return {kOk, ListReply(settings_.responseSignature, addresses)};
}

ServiceReply ServiceEngine::Add(const Account& account, const CommandValues& values) {
    const QString domain = MatchServiceDomain(values.domain, settings_.domains);
    if (domain.isEmpty()) {
        return Reply(kDomainNotAllowed);
    }
    const QString localPart = NormalisedAddress(values.localPart);
    if (CheckLocalPart(localPart) != kOk) {
        return Reply(kLocalPartInvalid);
    }
    AddressRecord record;
    if (values.expiry) {
        // An expiry value that does not parse is treated like a malformed query (kAccessDenied),
        // not as a date error.
        record.expiry = ParseWireDate(*values.expiry);
        if (!record.expiry) {
            return Reply(kAccessDenied);
        }
        if (!IsAhead(*record.expiry)) {
            return Reply(kExpiryNotAhead);
        }
    }
    // The checks run in this order: domain, local part, expiry, free count, reserved name. A
    // reserved local part is reported as taken rather than with a code of its own.
    if (account.freeCount <= 0) {
        return Reply(NoFreeAddressCode(account));
    }
    if (IsReservedLocalPart(localPart)) {
        return Reply(kAddressTaken);
    }
    record.address = localPart + u'@' + domain;
    record.account = account.mainAddress;
    record.createdAt = clock_.Now().toSecsSinceEpoch();
    // kExhausted from the store gets the same refusal as the free-count check above, which used
    // the count read at authentication.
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
    // The address is built from the raw values and normalised as a whole; unlike Add, no domain or
    // local-part check happens first.
    const QString address = NormalisedAddress(values.localPart + u'@' + values.domain);
    switch (store_.FindAddress(address, record)) {
    case StoreStatus::kOk:
        // An address owned by another account gets kNoSuchEntry like a missing one, so the reply
        // does not show that the address exists.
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
    // Stays empty when the query carries no expiry, and that empty value is passed to SetExpiry.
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
    // Example with settleSeconds 60: for an address created at 1000, a delete at 1059 gives 59 <
    // 60 and is refused; at 1060 it proceeds.
    if (clock_.Now().toSecsSinceEpoch() - record.createdAt < settings_.settleSeconds) {
        return Reply(kTooNewToDelete);
    }
    return Reply(store_.DeleteAddress(record.address) == StoreStatus::kOk ? kOk : kInternalError);
}

ServiceReply ServiceEngine::Rename(const Account& account, const CommandValues& values) {
    if (account.level == kTrialLevel) {
        return Reply(kTrialAccount);
    }
    // The new address goes through the same check as a main address, with the codes mapped to
    // their new-main forms.
    if (const int code = NewMainCode(CheckMainAddress(values.newMain, settings_.domains));
        code != kOk) {
        return Reply(code);
    }
    const QString newMain = NormalisedAddress(values.newMain);
    // Renaming to the current address is answered with kOk without touching the store.
    if (newMain == account.mainAddress) {
        return Reply(kOk);
    }
    switch (store_.RenameAccount(account.mainAddress, newMain)) {
    case StoreStatus::kOk:
        return Reply(kOk);
    case StoreStatus::kConflict:
        return Reply(kNewMainTaken);
    case StoreStatus::kNotFound:
        return Reply(kNoAccount);
    default:
        return Reply(kInternalError);
    }
}

} // namespace tarnpost::service
