// Choosing among up to ten values by index.
#pragma once

#include <QString>

#include <initializer_list>

namespace marelkon {

// The text numbered `index` (0 to 9) of `texts`; an index outside 0..9, or
// beyond the texts given, yields the empty text.
[[nodiscard]] QString ChooseText(int index, std::initializer_list<QString> texts);

// The number numbered `index` (0 to 9) of `values`; otherwise 0.
[[nodiscard]] qint32 ChooseLong(int index, std::initializer_list<qint32> values);

[[nodiscard]] QString IIfText(bool flag, const QString& ifTrue, const QString& ifFalse);

} // namespace marelkon
