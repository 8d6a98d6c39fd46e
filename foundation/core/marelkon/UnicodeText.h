// Text from decoders that must hold only characters: Qt's converters pass
// unpaired UTF-16 surrogates through, and its UTF-32 decoder turns values
// beyond U+10FFFF into other characters. What is no character becomes
// U+FFFD here.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringConverter>

#include <optional>

namespace marelkon {

// The UTF-32 encoding a charset name stands for, if it is one.
[[nodiscard]] std::optional<QStringConverter::Encoding> Utf32EncodingOf(const char* charset);

// UTF-32 (Utf32, Utf32BE or Utf32LE): big-endian unless a byte order mark or
// the encoding says otherwise; a value beyond U+10FFFF, a surrogate and an
// incomplete last unit each give U+FFFD.
[[nodiscard]] QString FromUtf32(const QByteArray& octets, QStringConverter::Encoding encoding);

// Every surrogate that is not part of a pair becomes U+FFFD.
[[nodiscard]] QString ReplaceUnpairedSurrogates(QString text);

} // namespace marelkon
