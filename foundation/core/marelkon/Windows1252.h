// The 8-bit code page of the programs' byte edges (POP3 dialogue, scrambled
// settings): Windows-1252.
//
// Decoding is total: every byte maps to one character. The five bytes that
// Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1
// control characters of the same number, as Windows does, so every byte
// sequence survives a decode/encode round trip. Encoding is partial: a
// character outside the code page is never replaced by a substitute; the
// encoder reports it instead, and the caller refuses the text.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace marelkon {

// The byte for `ch`, or -1 when Windows-1252 cannot hold it.
[[nodiscard]] int Windows1252Code(QChar ch);

// The character for a byte.
[[nodiscard]] QChar Windows1252Char(quint8 code);

[[nodiscard]] QString FromWindows1252(QByteArrayView bytes);

// The bytes of `text`, or nothing when a character has no byte.
[[nodiscard]] std::optional<QByteArray> ToWindows1252(QStringView text);

[[nodiscard]] bool IsWindows1252Text(QStringView text);

// The characters of `text` that Windows-1252 cannot hold, each once, in order
// of appearance; for messages that tell the user what to change.
[[nodiscard]] QString CharactersOutsideWindows1252(QStringView text);

} // namespace marelkon
