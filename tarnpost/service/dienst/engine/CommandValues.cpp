/*
 * Splits a command's positional values into the fields of CommandValues and sets layoutCode when
 * they fit no layout. ReadCommandValues takes the first value as M and, except for reqpw, the
 * second as the password. It then checks the rest (the third value on) per command. For add, date
 * and del, ReadAddressValues finds the target M among the rest and reads what lies before and
 * after it. Fields read before a check fails stay filled, and layoutCode stays kOk (0) unless a
 * check sets it.
 */
#include "dienst/engine/CommandValues.h"

#include "dienst/engine/AddressRules.h"
#include "dienst/engine/ReplyCode.h"
#include "marelkon/EmailSyntax.h"

namespace tarnpost::service {
namespace {

// Equal when their NormalisedAddress forms match, so the target M may be spelt differently from
// the first value.
bool SameAddress(const QString& a, const QString& b) {
    return NormalisedAddress(a) == NormalisedAddress(b);
}

// add, date and del: local part, domain, the target M, and what follows it.
void ReadAddressValues(const QString& command, const QStringList& rest,
                       const QStringList& serviceDomains, CommandValues& read) {
    qsizetype target = -1;
    // Searching from the end gives the last value equal to M: for rest = [local part, domain, M,
    // expiry] the target is index 2.
    for (qsizetype i = rest.size() - 1; i >= 0; --i) {
        if (SameAddress(rest[i], read.main)) {
            target = i;
            break;
        }
    }
    if (target < 0) {
        // No M among the values: a value with email syntax means another forwarding target was
        // named (kTargetNotAllowed); anything else is simply malformed (kAccessDenied).
        const bool otherTarget = std::any_of(rest.begin(), rest.end(), [](const QString& value) {
            return marelkon::IsValidEmailSyntax(value);
        });
        read.layoutCode = otherTarget ? kTargetNotAllowed : kAccessDenied;
        return;
    }
    const QStringList middle = rest.first(target);
    const QStringList tail = rest.sliced(target + 1);
    const bool isDel = command == u"del";
    // At most local part and domain may precede the target. At most one expiry may follow it, and
    // for del none may.
    if (middle.size() > 2 || tail.size() > (isDel ? 0 : 1)) {
        read.layoutCode = kAccessDenied;
        return;
    }
    if (!tail.isEmpty()) {
        read.expiry = tail.front();
    }
    if (middle.size() == 2) {
        read.localPart = middle[0];
        read.domain = middle[1];
    } else if (middle.size() == 1) {
        // A lone value, left alone because the client drops empty values, counts as the domain
        // when MatchServiceDomain finds it and as the local part otherwise; the other part stays
        // empty and is coded below.
        const bool isDomain = !MatchServiceDomain(middle[0], serviceDomains).isEmpty();
        (isDomain ? read.domain : read.localPart) = middle[0];
    }
    const bool isAdd = command == u"add";
    // When both parts are empty (nothing between P and M), the local part is reported. For date
    // and del an incomplete address can name no entry, so they get kNoSuchEntry.
    if (read.localPart.isEmpty()) {
        read.layoutCode = isAdd ? kLocalPartInvalid : kNoSuchEntry;
    } else if (read.domain.isEmpty()) {
        read.layoutCode = isAdd ? kDomainNotAllowed : kNoSuchEntry;
    }
}

} // namespace

CommandValues ReadCommandValues(const QString& command, const QStringList& values,
                                const QStringList& serviceDomains) {
    CommandValues read;
    if (!values.isEmpty()) {
        read.main = values[0];
    }
    // reqpw carries M only: no password is read, and any second value is malformed.
    if (command == u"reqpw") {
        read.layoutCode = values.isEmpty()    ? kMainAddressInvalid
                          : values.size() > 1 ? kAccessDenied
                                              : kOk;
        return read;
    }
    // Left unset without a second value; Authenticate then treats the request as having the wrong
    // password.
    if (values.size() > 1) {
        read.password = values[1];
    }
    // Everything after M and P; empty when there are two values or fewer.
    const QStringList rest = values.size() > 2 ? values.sliced(2) : QStringList();
    if (command == u"auth") {
        read.layoutCode = rest.isEmpty() ? kOk : kAccessDenied;
    } else if (command == u"list") {
        // list needs exactly one more value, and it must be M again.
        read.layoutCode = rest.size() == 1 && SameAddress(rest[0], read.main) ? kOk : kAccessDenied;
    } else if (command == u"hearen") {
        // hearen needs M and then the new main address. With M alone the new address counts as
        // missing (kNewMainInvalid), and more than two values are malformed.
        if (rest.isEmpty() || rest.size() > 2 || !SameAddress(rest[0], read.main)) {
            read.layoutCode = kAccessDenied;
        } else if (rest.size() == 1) {
            read.layoutCode = kNewMainInvalid;
        } else {
            read.newMain = rest[1];
        }
    } else if (command == u"add" || command == u"date" || command == u"del") {
        ReadAddressValues(command, rest, serviceDomains, read);
    } else {
        read.layoutCode = kAccessDenied;
    }
    return read;
}

} // namespace tarnpost::service
