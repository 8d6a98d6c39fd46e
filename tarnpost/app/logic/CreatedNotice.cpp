/*
 * The notice is wanted until switched off, and switching off stores the current version text, so
 * the notice shows again once that text changes.
 */
#include "tarnpost/app/CreatedNotice.h"

#include "marelkon/SettingsStore.h"
#include "marelkon/VersionText.h"
#include "tarnpost/app/SettingNames.h"

namespace tarnpost {

bool CreatedNoticeWanted() {
    return marelkon::GetAppSetting(SettingName::kNoticeOffVersion, QString()) !=
           marelkon::VersionText(marelkon::VersionFlag::kPlain);
}

void SwitchOffCreatedNotice() {
    marelkon::SaveAppSetting(SettingName::kNoticeOffVersion,
                             marelkon::VersionText(marelkon::VersionFlag::kPlain));
}

} // namespace tarnpost
