// Lets the sockets made while it lives trust a test authority's certificate
// in addition to the system's, through the socket's test-only variable. An
// empty file name leaves the sockets as they are.
// Header only: for tests that link the real socket (kontoblick_net).
#pragma once

#include "TcpPop3Socket.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace kontoblick::testing {

class TrustedTestAuthority {
public:
    explicit TrustedTestAuthority(const QString& file)
        : previous_(qgetenv(TcpPop3Socket::kTestCaVariable))
        , set_(!file.isEmpty()) {
        if (set_) {
            qputenv(TcpPop3Socket::kTestCaVariable, QFile::encodeName(file));
        }
    }
    ~TrustedTestAuthority() {
        if (!set_) {
            return;
        }
        if (previous_.isEmpty()) {
            qunsetenv(TcpPop3Socket::kTestCaVariable);
        } else {
            qputenv(TcpPop3Socket::kTestCaVariable, previous_);
        }
    }
    TrustedTestAuthority(const TrustedTestAuthority&) = delete;
    TrustedTestAuthority& operator=(const TrustedTestAuthority&) = delete;

private:
    QByteArray previous_;
    bool set_;
};

} // namespace kontoblick::testing
