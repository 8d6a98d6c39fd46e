// Seam and routines: the registry values that live outside the settings tree
// (the autostart value, the Messenger service key).
//
// Routines open, act and close; none keeps a handle. Failures are silent as
// on Windows: a failed read gives "" or 0. Writes return whether they took
// effect, for the callers that must not pretend a change happened.
//
// Default backend (FileRegistry): one text file per root,
// "<folder>/HKEY_CURRENT_USER.reg" and "<folder>/HKEY_LOCAL_MACHINE.reg", in
// the layout of a .reg export:
//
//     [SYSTEM\CurrentControlSet\Services\Messenger]
//     "Start"=dword:00000004
//     "Text"="with \"quotes\" and \\ backslashes"
//     "Path"=expand:"%HOME%\\bin"
//     "List"=multi:"one","two"
//     "Blob"=hex:01,02,ff
//
// Key and value names compare without regard to case; a key exists when its
// section or a section below it exists. Folders: $MARELKON_REGISTRY_DIR holds
// both roots when set; otherwise HKEY_CURRENT_USER lives in the user's data
// folder and HKEY_LOCAL_MACHINE in /var/lib/marelkon/registry, which only
// root may write. A write is refused - as Windows refuses it without the
// right - when the file system refuses it, or when the hive file or its folder
// lacks the owner's write permission bit (so a read-only hive stays read-only
// even for root).
#pragma once

#include "marelkon/Services.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace marelkon {

enum class RegistryRoot : quint32 {
    CurrentUser = 0x80000001u,
    LocalMachine = 0x80000002u,
};

namespace RegistryType {
inline constexpr quint32 kString = 1;       // REG_SZ
inline constexpr quint32 kExpandString = 2; // REG_EXPAND_SZ
inline constexpr quint32 kBinary = 3;       // REG_BINARY
inline constexpr quint32 kDword = 4;        // REG_DWORD
inline constexpr quint32 kMultiString = 7;  // REG_MULTI_SZ
} // namespace RegistryType

struct RegistryValue {
    quint32 type = RegistryType::kString;
    QString text;      // kString, kExpandString; kMultiString: entries joined by NUL
    quint32 dword = 0; // kDword
    QByteArray binary; // any other type
};

class Registry {
public:
    static constexpr const char* kSeamName = "Registry";
    virtual ~Registry() = default;
    virtual bool KeyExists(RegistryRoot root, const QString& subKey) = 0;
    virtual std::optional<RegistryValue> ReadValue(RegistryRoot root, const QString& subKey,
                                                   const QString& name) = 0;
    // Creates the key path when missing.
    virtual bool WriteValue(RegistryRoot root, const QString& subKey, const QString& name,
                            const RegistryValue& value) = 0;
    virtual bool DeleteValue(RegistryRoot root, const QString& subKey, const QString& name) = 0;
};

class FileRegistry final : public Registry {
public:
    // Both roots in `folder`; the default folders when empty.
    explicit FileRegistry(QString folder = {});
    bool KeyExists(RegistryRoot root, const QString& subKey) override;
    std::optional<RegistryValue> ReadValue(RegistryRoot root, const QString& subKey,
                                           const QString& name) override;
    bool WriteValue(RegistryRoot root, const QString& subKey, const QString& name,
                    const RegistryValue& value) override;
    bool DeleteValue(RegistryRoot root, const QString& subKey, const QString& name) override;
    [[nodiscard]] QString HiveFile(RegistryRoot root) const;

private:
    QString folder_;
};

template <>
Registry* DefaultService<Registry>();

[[nodiscard]] bool RegKeyExists(RegistryRoot root, const QString& subKey);
[[nodiscard]] bool RegValueExists(RegistryRoot root, const QString& subKey, const QString& name);
// The value's text; "" when key or value is missing. Non-text values come back
// as their raw bytes, one character per byte.
[[nodiscard]] QString RegReadString(RegistryRoot root, const QString& subKey, const QString& name);
// The 32-bit value; 0 when it could not be read (missing, or longer than four
// bytes).
[[nodiscard]] quint32 RegReadDword(RegistryRoot root, const QString& subKey, const QString& name);
bool RegWriteValue(RegistryRoot root, const QString& subKey, const QString& name,
                   const QString& data, quint32 type);
bool RegWriteDword(RegistryRoot root, const QString& subKey, const QString& name, quint32 value);
bool RegDeleteValue(RegistryRoot root, const QString& subKey, const QString& name);

} // namespace marelkon
