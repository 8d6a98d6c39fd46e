// The settings Tarnpost and its address service must agree on: the two mail
// domains, the signature tokens, the support address and the web site. Each
// comes with the environment variable that overrides it on both sides and
// with its default under a reserved ".example" name. Also Tarnpost's release
// for the version check. The client and the
// service take these from here only, so a Tarnpost started without settings
// talks to a service started without settings.
#pragma once

#include <QLatin1String>
#include <QStringView>

namespace tarnpost::shared {

struct SharedSetting {
    const char* variable; // environment variable; unset or empty keeps the default
    QLatin1String defaultValue;
};

inline constexpr SharedSetting kDomain1{"TARNPOST_DOMAIN1", QLatin1String("tarnpost.example")};
inline constexpr SharedSetting kDomain2{"TARNPOST_DOMAIN2", QLatin1String("tarnmail.example")};
// Every request carries the query signature; every valid reply begins with
// the response signature.
inline constexpr SharedSetting kQuerySignature{"TARNPOST_QUERY_SIGNATURE",
                                               QLatin1String("tpq-a7c3k9x2")};
inline constexpr SharedSetting kResponseSignature{"TARNPOST_RESPONSE_SIGNATURE",
                                                  QLatin1String("tpr-m4w8q2z6")};
inline constexpr SharedSetting kSupport{"TARNPOST_SUPPORT",
                                        QLatin1String("support@tarnpost.example")};
// The top-up page and the version check's hint point here; the service's
// mails name it.
inline constexpr SharedSetting kWebsite{"TARNPOST_WEBSITE",
                                        QLatin1String("https://www.tarnpost.example")};

// Tarnpost's release (major.minor) from the build. A service announces it by
// default as the newest version, so a Tarnpost of this build is up to date.
inline constexpr int kTarnpostReleaseMajor = TARNPOST_RELEASE_MAJOR;
inline constexpr int kTarnpostReleaseMinor = TARNPOST_RELEASE_MINOR;

// The form of a signature token: three lower-case letters, "-", eight
// lower-case letters or digits. A token of another form is refused on both
// sides, since it would make every exchange fail.
[[nodiscard]] constexpr bool IsSignatureToken(QStringView token) {
    constexpr qsizetype kLength = 12;
    constexpr qsizetype kHyphen = 3;
    if (token.size() != kLength) {
        return false;
    }
    for (qsizetype i = 0; i < kLength; ++i) {
        const char16_t c = token[i].unicode();
        const bool letter = c >= u'a' && c <= u'z';
        const bool digit = c >= u'0' && c <= u'9';
        if (i == kHyphen ? c != u'-' : !(letter || (i > kHyphen && digit))) {
            return false;
        }
    }
    return true;
}

} // namespace tarnpost::shared
