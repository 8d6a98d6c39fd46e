/*
 * Decodes UTF-32 bytes into text and repairs stray UTF-16 surrogates, putting U+FFFD wherever a
 * unit or character cannot stand; Utf32EncodingOf tells whether a charset name denotes one of the
 * three UTF-32 forms FromUtf32 accepts.
 */
#include "marelkon/UnicodeText.h"

namespace marelkon {

namespace {

constexpr char16_t kReplacement = u'\uFFFD';

} // namespace

std::optional<QStringConverter::Encoding> Utf32EncodingOf(const char* charset) {
    const std::optional<QStringConverter::Encoding> encoding =
        QStringConverter::encodingForName(charset);
    if (encoding == QStringConverter::Utf32 || encoding == QStringConverter::Utf32BE ||
        encoding == QStringConverter::Utf32LE) {
        return encoding;
    }
    return std::nullopt;
}

QString FromUtf32(const QByteArray& octets, QStringConverter::Encoding encoding) {
    const auto unit = [&](qsizetype at, bool little) {
        const auto byte = [&](qsizetype i) {
            return static_cast<char32_t>(static_cast<quint8>(octets[at + i]));
        };
        return little ? byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24
                      : byte(3) | byte(2) << 8 | byte(1) << 16 | byte(0) << 24;
    };
    bool little = encoding == QStringConverter::Utf32LE;
    qsizetype at = 0;
    // Plain Utf32 honours a byte-order mark in either order and skips it, and reads big-endian
    // without one; e.g. FF FE 00 00 41 00 00 00 reads little-endian and gives "A". Utf32BE and
    // Utf32LE keep a leading mark as U+FEFF.
    if (encoding == QStringConverter::Utf32 && octets.size() >= 4) {
        if (unit(0, true) == 0xFEFF) {
            little = true;
            at = 4;
        } else if (unit(0, false) == 0xFEFF) {
            at = 4;
        }
    }
    QString text;
    text.reserve(octets.size() / 4 + 1);
    for (; at + 4 <= octets.size(); at += 4) {
        const char32_t code = unit(at, little);
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            text += QChar(kReplacement);
        } else {
            text += QString::fromUcs4(&code, 1);
        }
    }
    // One to three leftover bytes give a single U+FFFD.
    if (at < octets.size()) {
        text += QChar(kReplacement);
    }
    return text;
}

QString ReplaceUnpairedSurrogates(QString text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate followed by a low one is kept; a lone half, or a low before a high,
        // becomes U+FFFD.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i; // a pair: one character
        } else if (text[i].isSurrogate()) {
            text[i] = QChar(kReplacement);
        }
    }
    return text;
}

} // namespace marelkon
