// The query of a Tarnpost request: "<query signature>&<command>&<value>&..."
// with each value percent-encoded inside itself. The service reads values by
// position; the client leaves empty values out, so an empty piece (as in
// "a&&b") is skipped as well.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarnpost::service {

inline constexpr int kMaxQueryValues = 12;

struct ServiceQuery {
    QString command;        // empty when the query names none
    QStringList values;     // decoded, in order
    bool wellFormed = true; // false: bad percent-encoding, not UTF-8, or too many values
};

// nullopt when the query does not begin with exactly `signature` followed by
// "&" or its end: the request is not meant for this service.
[[nodiscard]] std::optional<ServiceQuery> ParseServiceQuery(QByteArrayView rawQuery,
                                                            QByteArrayView signature);

// Strict percent-decoding into UTF-8 text: every "%" must start two hex
// digits and the bytes must be valid UTF-8; nullopt otherwise.
[[nodiscard]] std::optional<QString> DecodeQueryValue(QByteArrayView raw);

} // namespace tarnpost::service
