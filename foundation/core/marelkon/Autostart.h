// Seam and routines: starting a program together with the user's session.
//
// The routines keep the names and arguments of the registry form (a value
// under ...\CurrentVersion\Run or RunOnce, per user or for all users); the
// seam decides where the entry really lives. RegistryAutostart writes exactly
// that registry value (the Windows form); XdgAutostart, the default here,
// writes a desktop entry "<name>.desktop" with Exec=<command> into the XDG
// autostart folder ($MARELKON_AUTOSTART_DIR when set, else
// ~/.config/autostart; /etc/xdg/autostart for all users). A "once" entry is a
// separate file "<name>-once.desktop"; the desktop does not delete it after a
// start.
#pragma once

#include "marelkon/Registry.h"
#include "marelkon/Services.h"

#include <QString>

namespace marelkon {

[[nodiscard]] RegistryRoot AutostartRoot(bool allUsers);
[[nodiscard]] QString AutostartKeyPath(bool once);

class Autostart {
public:
    static constexpr const char* kSeamName = "Autostart";
    virtual ~Autostart() = default;
    virtual bool SetEntry(const QString& name, const QString& command, bool allUsers,
                          bool once) = 0;
    virtual bool DeleteEntry(const QString& name, bool allUsers, bool once) = 0;
    virtual bool EntryExists(const QString& name, bool allUsers, bool once) = 0;
};

class RegistryAutostart final : public Autostart {
public:
    bool SetEntry(const QString& name, const QString& command, bool allUsers, bool once) override;
    bool DeleteEntry(const QString& name, bool allUsers, bool once) override;
    bool EntryExists(const QString& name, bool allUsers, bool once) override;
};

class XdgAutostart final : public Autostart {
public:
    // Per-user entries in `userFolder`, or the default folder when empty.
    explicit XdgAutostart(QString userFolder = {});
    bool SetEntry(const QString& name, const QString& command, bool allUsers, bool once) override;
    bool DeleteEntry(const QString& name, bool allUsers, bool once) override;
    bool EntryExists(const QString& name, bool allUsers, bool once) override;
    [[nodiscard]] QString EntryFile(const QString& name, bool allUsers, bool once) const;

private:
    QString userFolder_;
};

template <>
Autostart* DefaultService<Autostart>();

bool SetAutostartEntry(const QString& name, const QString& command, bool allUsers, bool once);
bool DeleteAutostartEntry(const QString& name, bool allUsers, bool once);
[[nodiscard]] bool AutostartEntryExists(const QString& name, bool allUsers, bool once);

// The command that starts this program at log-on: the quoted program path,
// one blank and "/AUTOSTART".
[[nodiscard]] QString AutostartCommand();

// The autostart check box as the two routines below see it. Value 0 or 1;
// the tag is empty until the box was set from the system and "OK" afterwards.
// SetValue must behave like the box's click handler: when the value changes,
// it runs ApplyAutostartBox.
class AutostartCheckBox {
public:
    virtual ~AutostartCheckBox() = default;
    [[nodiscard]] virtual int Value() const = 0;
    virtual void SetValue(int value) = 0;
    [[nodiscard]] virtual QString Tag() const = 0;
    virtual void SetTag(const QString& tag) = 0;
};

// Sets the box from the system while the options load. An old shortcut
// "<display name>.lnk" in the Startup folder named by the registry is
// removed (a message names each file operation that fails) and replaced by
// the autostart entry; otherwise the box mirrors the entry and writes nothing.
void InitAutostartBox(AutostartCheckBox& checkBox);

// The box's click handler: nothing until the box was set from the system;
// then writes (checked) or deletes (unchecked) the program's entry.
void ApplyAutostartBox(AutostartCheckBox& checkBox);

} // namespace marelkon
