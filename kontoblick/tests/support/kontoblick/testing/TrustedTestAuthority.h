// Lets the sockets made while it lives trust a test authority's certificate
// in addition to the system's, through the socket's test-only variable.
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
        : previous_(qgetenv(TcpPop3Socket::kTestCaVariable)) {
        qputenv(TcpPop3Socket::kTestCaVariable, QFile::encodeName(file));
    }
    ~TrustedTestAuthority() {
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
};

} // namespace kontoblick::testing
