// The TLS configuration of every connection Kontoblick makes: the peer's
// certificate is checked against the system's trust store. Tests add their
// own authority through the variable kTestCaVariable (a PEM file).
#pragma once

#include <QSslConfiguration>

namespace kontoblick {

inline constexpr const char* kTestCaVariable = "KONTOBLICK_TEST_CA_FILE";

[[nodiscard]] QSslConfiguration VerifyingTlsConfiguration();

} // namespace kontoblick
