// The columns that show short, fixed-form values ("Nr.:", "Erhalten",
// "Größe:") take the width their content needs at the view's current font:
// the header text with room for the sort arrow, the widest cell, and the
// check box in the number column. The text columns 2 to 4 keep their
// proportional rule. Called once the list is complete, not per row.
#pragma once

class QTreeView;

namespace kontoblick {

void FitContentColumns(QTreeView& view);

} // namespace kontoblick
