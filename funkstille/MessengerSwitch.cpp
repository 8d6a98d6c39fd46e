/*
 * Drives Funkstille's Messenger switch. It reads the service's start type, shows state, status
 * text and toggle caption through the host, and writes the opposite start type when toggled.
 * Between calls it keeps the state, the value the next toggle writes and a flag for a successful
 * change. QueryUnload uses that flag to offer a reboot.
 */
#include "MessengerSwitch.h"

#include "MessengerRegistry.h"
#include "MessengerTexts.h"
#include "WindowsRestart.h"
#include "marelkon/Dialogs.h"
#include "marelkon/MessageTemplates.h"
#include "marelkon/SystemRestart.h"
#include "marelkon/TextChoice.h"

namespace funkstille {

void MessengerSwitch::RefreshMessengerState() {
    if (!IsMessengerInstalled()) {
        state_ = MessengerState::NotInstalled;
        host_.SetToggleEnabled(false);
        SetToggleCaption(0);
        host_.SetStatusText(marelkon::FormatMessage(texts::NotInstalled()));
        return;
    }
    // Index 0 means enabled and 1 disabled. It picks the caption, the next value and the status
    // from two-item lists, so an enabled service is next set to 4 (disabled) and a disabled one to
    // 2 (automatic).
    const int stateIndex = IsMessengerEnabled() ? 0 : 1;
    state_ = stateIndex == 0 ? MessengerState::Enabled : MessengerState::Disabled;
    host_.SetToggleEnabled(true);
    SetToggleCaption(stateIndex);
    nextStartValue_ =
        marelkon::ChooseLong(stateIndex, {StartType::kDisabled, StartType::kAutomatic});
    host_.SetStatusText(marelkon::FormatMessage(
        marelkon::ChooseText(stateIndex, {texts::Enabled(), texts::Disabled()})));
}

void MessengerSwitch::Toggle() {
    // The button is disabled then; writing now would create the key with a
    // start value nobody chose.
    if (state_ == MessengerState::NotInstalled) {
        return;
    }
    // Writes the value that the last RefreshMessengerState chose.
    const bool written = SetMessengerStart(nextStartValue_);
    if (written) {
        // Only a successful write sets the flag, so a refused write alone never leads to the
        // restart question.
        changed_ = true;
    }
    // Show what the registry holds now, not what was meant to be written.
    RefreshMessengerState();
    if (!written) {
        marelkon::MessageBox(marelkon::FormatMessage(texts::WriteRefused()),
                             marelkon::MessageStyle::kCritical);
    }
}

void MessengerSwitch::QueryUnload() {
    if (!changed_) {
        return;
    }
    const int answer =
        marelkon::MessageBox(marelkon::FormatMessage(texts::RestartQuestion()),
                             marelkon::MessageStyle::kYesNo | marelkon::MessageStyle::kInformation);
    // Any answer but Yes, including closing the box (No is the escape button), leaves the system
    // running.
    if (answer == marelkon::MessageAnswer::kYes) {
        RestartWindows(marelkon::ExitWindowsFlag::kReboot);
    }
}

void MessengerSwitch::SetToggleCaption(int stateIndex) {
    // Index 0 (enabled) shows the disable caption, since the button offers the opposite of the
    // current state.
    host_.SetToggleCaption(
        marelkon::ChooseText(stateIndex, {texts::DisableCaption(), texts::EnableCaption()}));
}

} // namespace funkstille
