// The switch behind Funkstille's window: reads the Messenger service's state,
// turns its start type off and on, and offers a restart on closing after a
// change.
//
// Sans I/O towards the window: the switch shows its state through a
// SwitchHost (the window, or a recording fake in tests). Registry, message
// boxes and the restart go through the foundation's seams.
//
// Lifecycle: construct, RefreshMessengerState() at load, Toggle() per press
// of the toggle button, QueryUnload() once when the window closes. The
// changed flag goes from false to true with the first write that took effect
// and stays true.
#pragma once

#include <QString>
#include <QtGlobal>

namespace funkstille {

enum class MessengerState {
    NotInstalled, // the key cannot be opened: toggle disabled
    Enabled,      // "Start" is not 4: the toggle writes 4
    Disabled,     // "Start" is 4: the toggle writes 2
};

// What the switch shows. Texts carry CR line breaks and "&" mnemonics.
class SwitchHost {
public:
    virtual ~SwitchHost() = default;
    virtual void SetToggleEnabled(bool enabled) = 0;
    virtual void SetToggleCaption(const QString& caption) = 0;
    virtual void SetStatusText(const QString& text) = 0;

protected:
    SwitchHost() = default;
    SwitchHost(const SwitchHost&) = default;
    SwitchHost& operator=(const SwitchHost&) = default;
};

class MessengerSwitch {
public:
    explicit MessengerSwitch(SwitchHost& host)
        : host_(host) {}
    MessengerSwitch(const MessengerSwitch&) = delete;
    MessengerSwitch& operator=(const MessengerSwitch&) = delete;

    // Reads the registry again and shows the state, the toggle's caption and
    // whether it can be pressed; sets the next start value.
    void RefreshMessengerState();

    // The toggle button: writes the next start value and shows the state read
    // back. A refused write is reported in a message box and is no change.
    void Toggle();

    // Closing the window: after a change asks whether to restart now (style
    // 68) and restarts on Yes. Never cancels the close.
    void QueryUnload();

    [[nodiscard]] MessengerState State() const { return state_; }
    [[nodiscard]] qint32 NextStartValue() const { return nextStartValue_; }
    [[nodiscard]] bool Changed() const { return changed_; }

private:
    // 0 "Net-Popups &deaktivieren", 1 "Net-Popups &aktivieren".
    void SetToggleCaption(int stateIndex);

    SwitchHost& host_;
    MessengerState state_ = MessengerState::NotInstalled;
    qint32 nextStartValue_ = 0;
    bool changed_ = false;
};

} // namespace funkstille
