// Whether the notice after a created address is shown: it is, unless the user
// switched it off for the running version ("_SID" holds that version's text,
// VersionText with the flag 1). An update brings it back.
#pragma once

namespace tarnpost {

[[nodiscard]] bool CreatedNoticeWanted();

// Switches the notice off for the running version.
void SwitchOffCreatedNotice();

} // namespace tarnpost
