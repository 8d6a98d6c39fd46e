// What a screen reader learns of CommandTabBar: a page tab list whose tabs
// are page tabs with their caption as name and tool tip as description, the
// shown page "selected", the keyboard's tab "focused", and a press action
// that chooses the tab as a click would.
#pragma once

namespace tarnpost {

// Installs the accessibility factory for CommandTabBar; once is enough.
void InstallTabAccessibility();

} // namespace tarnpost
