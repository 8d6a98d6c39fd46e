// Seam and routines: the per-user settings tree "Marelkon Software" with one
// section per program and named text values.
//
// A key that was never written does not exist and reads as the caller's
// default; reading never creates anything. Every value is text.
//
// Default backend: QSettings in INI format, one file per section,
// "<folder>/<section>.ini", where <folder> is $MARELKON_SETTINGS_DIR when set
// (tests, sandboxes) and "<user config folder>/Marelkon Software" otherwise.
// Every save is written through to the file at once, so a copy of the program
// started next (the restart after the proxy switch) reads it. The file is
// readable and writable by its owner only (mode 0600) from its first byte:
// scrambled values are kept in it.
#pragma once

#include "marelkon/Services.h"

#include <QString>

namespace marelkon {

class SettingsStore {
public:
    static constexpr const char* kSeamName = "SettingsStore";
    virtual ~SettingsStore() = default;
    virtual QString Get(const QString& section, const QString& key, const QString& defaultText) = 0;
    virtual void Save(const QString& section, const QString& key, const QString& value) = 0;
    // Removes the value; nothing happens when it does not exist.
    virtual void Remove(const QString& section, const QString& key) = 0;
};

class IniSettingsStore final : public SettingsStore {
public:
    // Uses `folder`, or the default folder when empty.
    explicit IniSettingsStore(QString folder = {});
    QString Get(const QString& section, const QString& key, const QString& defaultText) override;
    void Save(const QString& section, const QString& key, const QString& value) override;
    void Remove(const QString& section, const QString& key) override;
    [[nodiscard]] QString FilePath(const QString& section) const;
    [[nodiscard]] static QString DefaultFolder();

private:
    QString folder_;
};

template <>
SettingsStore* DefaultService<SettingsStore>();

// The current program's section (CurrentProgram().settingsSection).
[[nodiscard]] QString GetAppSetting(const QString& key, const QString& defaultText);
[[nodiscard]] QString GetAppSetting(const QString& key, qint64 defaultNumber);
void SaveAppSetting(const QString& key, const QString& value);
void SaveAppSetting(const QString& key, qint64 number);
void RemoveAppSetting(const QString& key);

} // namespace marelkon
