// Message templates: numbered placeholders "%1" to "%10" and backslash
// escapes. Every program passes its message texts through FormatMessage.
#pragma once

#include <QString>

namespace marelkon {

// FillPlaceholders then ExpandEscapes. Omitted arguments are empty, so their
// placeholders disappear.
[[nodiscard]] QString FormatMessage(const QString& messageTemplate, const QString& a1 = {},
                                    const QString& a2 = {}, const QString& a3 = {},
                                    const QString& a4 = {}, const QString& a5 = {},
                                    const QString& a6 = {}, const QString& a7 = {},
                                    const QString& a8 = {}, const QString& a9 = {},
                                    const QString& a10 = {});

// Replaces "%1" by a1, then "%2" by a2, ... up to "%10" by a10, each step on
// the result of the previous one. Because "%1" goes first, "%10" in a template
// is consumed as "%1" followed by "0"; text brought in by an argument is
// subject to the later steps.
[[nodiscard]] QString FillPlaceholders(const QString& messageTemplate, const QString& a1 = {},
                                       const QString& a2 = {}, const QString& a3 = {},
                                       const QString& a4 = {}, const QString& a5 = {},
                                       const QString& a6 = {}, const QString& a7 = {},
                                       const QString& a8 = {}, const QString& a9 = {},
                                       const QString& a10 = {});

// "\t" tab, "\n" carriage return (CR alone), "\l" line feed, "\h" double
// quote, letters in either case; a backslash before any other character
// yields that character; a lone backslash at the end is dropped.
[[nodiscard]] QString ExpandEscapes(const QString& text);

} // namespace marelkon
