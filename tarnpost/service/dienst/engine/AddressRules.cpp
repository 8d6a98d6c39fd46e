/*
 * Validates addresses. Input is lower-cased first, then checked character by character against
 * ASCII letters, digits and a few marks. CheckMainAddress splits at the single "@" and tests the
 * local part, then whether the domain lies under a service domain, and only then whether it is
 * plausible.
 */
#include "dienst/engine/AddressRules.h"

#include "dienst/engine/ReplyCode.h"
#include "marelkon/EmailSyntax.h"

#include <array>

namespace tarnpost::service {
namespace {

// The usual mail limits: 254 characters for a whole address, 64 for a local part, 253 for a domain
// and 63 for a label.
constexpr int kMaxAddressLength = 254;
constexpr int kMaxLocalPartLength = 64;
constexpr int kMaxDomainLength = 253;
constexpr int kMaxLabelLength = 63;

// ASCII only: accented letters and other scripts fail.
bool IsLowerAlnum(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

// Dots only between other characters: no leading, trailing or doubled dot.
bool HasWellPlacedDots(QStringView text) {
    return !text.startsWith(u'.') && !text.endsWith(u'.') && !text.contains(u"..");
}

bool IsPlausibleLabel(QStringView label) {
    if (label.isEmpty() || label.size() > kMaxLabelLength || label.front() == u'-' ||
        label.back() == u'-') {
        return false;
    }
    for (QChar c : label) {
        if (!IsLowerAlnum(c) && c != u'-') {
            return false;
        }
    }
    return true;
}

bool IsUnderDomain(const QString& domain, const QString& serviceDomain) {
    // The dot keeps look-alike suffixes out: with service domain example.org, mail.example.org
    // matches but myexample.org does not.
    return domain == serviceDomain || domain.endsWith(u'.' + serviceDomain);
}

} // namespace

QString NormalisedAddress(const QString& address) {
    return address.toLower();
}

bool IsPlausibleDomain(QStringView domain) {
    if (domain.isEmpty() || domain.size() > kMaxDomainLength) {
        return false;
    }
    // split keeps empty parts, so a leading, trailing or doubled dot yields an empty label, which
    // IsPlausibleLabel rejects.
    const auto labels = domain.split(u'.');
    if (labels.size() < 2) {
        return false;
    }
    for (QStringView label : labels) {
        if (!IsPlausibleLabel(label)) {
            return false;
        }
    }
    const QStringView topLevel = labels.back();
    return std::any_of(topLevel.begin(), topLevel.end(),
                       [](QChar c) { return c >= u'a' && c <= u'z'; });
}

int CheckMainAddress(const QString& address, const QStringList& serviceDomains) {
    const QString normalised = NormalisedAddress(address);
    // The length limit applies to the lower-cased text, and exactly one "@" is required on top of
    // the syntax check.
    if (normalised.size() > kMaxAddressLength || !marelkon::IsValidEmailSyntax(normalised) ||
        normalised.count(u'@') != 1) {
        return kMainAddressInvalid;
    }
    const qsizetype at = normalised.indexOf(u'@');
    const QStringView localPart = QStringView(normalised).left(at);
    const QString domain = normalised.mid(at + 1);
    if (localPart.size() > kMaxLocalPartLength || !HasWellPlacedDots(localPart)) {
        return kMainAddressInvalid;
    }
    // Checked before plausibility, so an address under a service domain gets kMainIsServiceAddress
    // even when its domain would also be implausible.
    for (const QString& serviceDomain : serviceDomains) {
        if (IsUnderDomain(domain, serviceDomain.toLower())) {
            return kMainIsServiceAddress;
        }
    }
    return IsPlausibleDomain(domain) ? kOk : kMainDomainUnknown;
}

int CheckLocalPart(const QString& localPart) {
    if (localPart.isEmpty() || localPart.size() > kMaxLocalPartLength ||
        !IsLowerAlnum(localPart.front()) || !IsLowerAlnum(localPart.back()) ||
        !HasWellPlacedDots(localPart)) {
        return kLocalPartInvalid;
    }
    for (QChar c : localPart) {
        if (!IsLowerAlnum(c) && c != u'.' && c != u'-' && c != u'_') {
            return kLocalPartInvalid;
        }
    }
    return kOk;
}

bool IsReservedLocalPart(const QString& localPart) {
    static const std::array<QStringView, 13> kReserved{
        u"abuse",    u"admin",   u"administrator", u"hostmaster", u"mailer-daemon",
        u"noc",      u"noreply", u"no-reply",      u"postmaster", u"root",
        u"security", u"support", u"webmaster"};
    // An exact comparison, so the caller must lower-case first; "admin1" is not reserved.
    return std::find(kReserved.begin(), kReserved.end(), QStringView(localPart)) != kReserved.end();
}

QString MatchServiceDomain(const QString& domain, const QStringList& serviceDomains) {
    for (const QString& serviceDomain : serviceDomains) {
        if (domain.compare(serviceDomain, Qt::CaseInsensitive) == 0) {
            // Returns the configured spelling lowered, so callers get the key form whatever case
            // the client sent.
            return serviceDomain.toLower();
        }
    }
    return {};
}

} // namespace tarnpost::service
