// Header text as the sender wrote it: the octets of a header as they came
// from the server, turned into the characters they stand for.
//
//   1. The octets are read as UTF-8 when they are valid UTF-8 (RFC 6532),
//      else as Windows-1252.
//   2. Encoded words "=?charset?B|Q?text?=" (RFC 2047) are decoded with any
//      charset the text converters know. Encoded words separated only by
//      white space are joined (RFC 2047 section 6.2); words of one charset
//      are joined before they are converted, so a character split across
//      two words comes out whole. 8-bit text written unencoded into a Q word
//      is taken as the characters it shows when the word's charset holds
//      them. A word with an unknown charset, an unknown encoding, broken B/Q
//      text or 8-bit text its charset cannot hold stays as written.
//   3. A tab becomes a blank; every other control character (C0, DEL, C1)
//      and every unpaired surrogate becomes U+FFFD, so the whole text can be
//      shown and read out.
//
// Input text is "wire text": one character per octet, as the POP3 engine
// receives it (Windows-1252, lossless for every octet).
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace kontoblick {

// Steps 1 to 3 on the value of one (unfolded) header.
[[nodiscard]] QString DecodeHeaderText(QStringView wire);

// Step 1 alone: UTF-8 when valid, else Windows-1252.
[[nodiscard]] QString TextFromWire(QStringView wire);

// Step 2 alone, on text that step 1 produced.
[[nodiscard]] QString DecodeEncodedWords(const QString& text);

// Step 3 alone; with `keepTabs` a tab stays a tab (mail text).
[[nodiscard]] QString ReplaceControlCharacters(QString text, bool keepTabs = false);

// Joins every continuation line (one that starts with a blank or a tab) to
// the line before it, as RFC 5322 unfolding does (the line break goes, the
// white space stays). The head ends at the first empty line; the lines after
// it are returned unchanged.
[[nodiscard]] QStringList UnfoldHeaderLines(const QStringList& lines);

} // namespace kontoblick
