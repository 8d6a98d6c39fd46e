// The columns that show short, fixed-form values ("Nr.:", "Erhalten",
// "Größe:") take the width their content needs at the view's current font:
// the header text with room for the sort arrow, the widest cell, and the
// check box in the number column. What they take beyond their designed
// widths the text columns 2 to 4 give up, in proportion to their designed
// widths, so the list stays as wide as designed and the text columns keep
// their proportional rule when the window grows. Called once the list is
// complete, not per row.
//
// None of them takes more than a fifth of the list's designed width (the
// date column shows a date of one width, but a date it cannot read stays as
// sent, and senders write 300 characters there): what does not fit is cut
// with "...", and the whole text is in the cell's tool tip.
#pragma once

#include <array>

class QTreeView;

namespace kontoblick {

// The designed widths of the six columns, in pixels.
using ColumnWidths = std::array<int, 6>;

// Sizes columns 1, 5 and 6 and returns the widths of all six at the
// designed window size (2 to 4 never below kMinTextColumnWidth).
[[nodiscard]] ColumnWidths FitContentColumns(QTreeView& view, const ColumnWidths& designed);

inline constexpr int kMinTextColumnWidth = 40;
// The share of the list's designed width a content column may take at most.
inline constexpr int kMaxContentColumnShare = 5; // one fifth

} // namespace kontoblick
