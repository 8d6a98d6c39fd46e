// What a screen reader learns of the entries of a marked menu: what Qt tells
// of any menu entry (its caption as name, its key, focused, disabled and the
// press action) and its tool tip as description. Qt 6.4 keeps a menu entry's
// tool tip from screen readers, and the address menu shows each address's
// purpose note there only; Orca reads a description with the entry.
#pragma once

class QMenu;

namespace tarnpost {

// Marks `menu` so that its entries are described by their tool tips;
// installs the accessibility factory on the first call.
void DescribeEntriesByToolTip(QMenu* menu);

} // namespace tarnpost
