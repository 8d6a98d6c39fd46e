// The reply codes the service answers with. Tarnpost turns them into its own
// German texts; 0 is success. Every code is the first field after the
// response signature.
#pragma once

namespace tarnpost::service {

enum ReplyCode : int {
    kOk = 0,
    kSupplyUsedUp = 101,        // paid account: no free addresses left
    kMainAddressInvalid = 102,  // main address missing or malformed
    kDomainNotAllowed = 103,    // new address not under one of the service's domains
    kLocalPartInvalid = 104,    // local part of the new address missing or malformed
    kAddressTaken = 105,        // address exists, is reserved, or belonged to someone else
    kTargetNotAllowed = 106,    // forwarding target is not the account's main address
    kNoFreeAddresses = 107,     // trial account: no free addresses left
    kTooNewToDelete = 108,      // address created only seconds ago
    kExpiryNotAhead = 109,      // expiry date today or earlier (add, date)
    kAddressRequestLimit = 120, // too many password mails to this main address lately
    kClientRequestLimit = 121,  // too many password requests from this client lately
    kLogonBackOff = 122,        // too many failed log-ons: wait before the next try
    kMainIsServiceAddress = 113,
    kMainDomainUnknown = 114,
    kNoAccount = 190,
    kWrongPassword = 191,
    kNoSuchEntry = 199,
    kInternalError = 500, // database or mail delivery failed; see the service's log
    kTrialAccount = 700,
    kNewMainInvalid = 702,
    kNewMainIsServiceAddress = 713,
    kNewMainDomainUnknown = 714,
    kNewMainTaken = 777,
    kAccessDenied = 999, // malformed request: unknown command, values that do not fit
};

} // namespace tarnpost::service
