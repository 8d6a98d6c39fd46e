// What the service accepts as a main address, as the local part of a new
// address and as a mail domain. Every address that passes these checks
// consists of "a"-"z", "0"-"9", ".", "-", "_" and one "@" only, so it is
// safe in mail headers, command lines and the forwarding table.
#pragma once

#include <QString>
#include <QStringList>

namespace tarnpost::service {

// The form the service keys addresses by: lower case. Mail domains are case
// insensitive and mail servers look local parts up without case as well.
[[nodiscard]] QString NormalisedAddress(const QString& address);

// kOk, kMainAddressInvalid (empty, malformed, too long), kMainIsServiceAddress
// (under one of `serviceDomains`: mail would loop) or kMainDomainUnknown (the
// part after "@" cannot be a domain on the Internet).
[[nodiscard]] int CheckMainAddress(const QString& address, const QStringList& serviceDomains);

// A host name that can exist: at least two labels of "a"-"z", "0"-"9" and
// "-" (not at a label's ends), at most 253 characters, a top-level label
// with a letter. Expects lower case.
[[nodiscard]] bool IsPlausibleDomain(QStringView domain);

// kOk or kLocalPartInvalid for the local part of a new address (lower
// case): 1 to 64 characters of "a"-"z", "0"-"9", ".", "-", "_", beginning and
// ending with a letter or digit, no "..".
[[nodiscard]] int CheckLocalPart(const QString& localPart);

// Role names that mail servers and people expect to reach the operator
// (postmaster, abuse, ...): never handed out.
[[nodiscard]] bool IsReservedLocalPart(const QString& localPart);

// The service domain that `domain` names (case-insensitive), or the empty
// text when it is none of them.
[[nodiscard]] QString MatchServiceDomain(const QString& domain, const QStringList& serviceDomains);

} // namespace tarnpost::service
