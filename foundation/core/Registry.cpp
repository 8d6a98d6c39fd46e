/*
 * Emulates registry access on top of one hive file per root: FileRegistry maps each root to a
 * ".reg" file, loads the whole hive for every read, and for every change loads, edits and stores
 * the whole file again. The Reg* free functions call whatever Registry the service lookup returns
 * (DefaultService supplies a FileRegistry) and convert between the typed RegistryValue and the
 * text or numbers callers pass, using Windows-1252 for byte data. Nothing is cached between calls,
 * so each call sees the file as it is on disk.
 */
#include "marelkon/Registry.h"

#include "RegistryHive.h"
#include "marelkon/Windows1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtEndian>

namespace marelkon {

namespace {

QString RootName(RegistryRoot root) {
    return root == RegistryRoot::LocalMachine ? QStringLiteral("HKEY_LOCAL_MACHINE")
                                              : QStringLiteral("HKEY_CURRENT_USER");
}

QString DefaultFolder(RegistryRoot root) {
    // The variable redirects both roots into one folder; their files still differ by root name.
    const QString redirected = qEnvironmentVariable("MARELKON_REGISTRY_DIR");
    if (!redirected.isEmpty()) {
        return redirected;
    }
    if (root == RegistryRoot::LocalMachine) {
        return QStringLiteral("/var/lib/marelkon/registry");
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/marelkon/registry");
}

RegistryHive LoadHive(const QString& path) {
    QFile file(path);
    // A missing or unreadable file yields an empty hive, so reads find nothing and a later write
    // starts a fresh file.
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return RegistryHive::Parse(QString::fromUtf8(file.readAll()));
}

bool OwnerMayWrite(const QString& path) {
    return QFileInfo(path).permissions().testFlag(QFileDevice::WriteOwner);
}

// Writes the hive unless the file system or the emulated access right (the
// owner's write bit of file and folder) refuses it.
bool StoreHive(const QString& path, const RegistryHive& hive) {
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath creates any missing folders; the folder's owner write bit then stands in for the
    // key's write access.
    if (!QDir().mkpath(folder) || !OwnerMayWrite(folder)) {
        return false;
    }
    // A file that does not exist yet needs only the folder check above.
    if (QFileInfo::exists(path) && !OwnerMayWrite(path)) {
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the hive only on commit, so a failed write
    // leaves the old file intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(hive.Serialize().toUtf8());
    return file.commit();
}

// The value's data as the ANSI registry calls hand it out.
QByteArray RawData(const RegistryValue& value) {
    switch (value.type) {
    case RegistryType::kString:
    case RegistryType::kExpandString:
        // Text that Windows-1252 cannot encode becomes empty, leaving only the terminating NUL.
        return ToWindows1252(value.text).value_or(QByteArray()) + '\0';
    case RegistryType::kMultiString:
        // The stored text holds NUL only between entries; two NULs end the last entry and the
        // list.
        return ToWindows1252(value.text).value_or(QByteArray()) + QByteArray(2, '\0');
    case RegistryType::kDword: {
        QByteArray bytes(4, '\0');
        // Four little-endian bytes: 0x12345678 becomes 78 56 34 12.
        qToLittleEndian(value.dword, bytes.data());
        return bytes;
    }
    default:
        return value.binary;
    }
}

} // namespace

FileRegistry::FileRegistry(QString folder)
    : folder_(std::move(folder)) {}

QString FileRegistry::HiveFile(RegistryRoot root) const {
    // With an empty folder_ the folder is worked out per root on every call, so a change of the
    // environment variable takes effect at once.
    const QString folder = folder_.isEmpty() ? DefaultFolder(root) : folder_;
    return folder + u'/' + RootName(root) + QStringLiteral(".reg");
}

bool FileRegistry::KeyExists(RegistryRoot root, const QString& subKey) {
    return QFileInfo::exists(HiveFile(root)) && LoadHive(HiveFile(root)).KeyExists(subKey);
}

std::optional<RegistryValue> FileRegistry::ReadValue(RegistryRoot root, const QString& subKey,
                                                     const QString& name) {
    return LoadHive(HiveFile(root)).Value(subKey, name);
}

bool FileRegistry::WriteValue(RegistryRoot root, const QString& subKey, const QString& name,
                              const RegistryValue& value) {
    const QString path = HiveFile(root);
    RegistryHive hive = LoadHive(path);
    hive.SetValue(subKey, name, value);
    return StoreHive(path, hive);
}

bool FileRegistry::DeleteValue(RegistryRoot root, const QString& subKey, const QString& name) {
    const QString path = HiveFile(root);
    RegistryHive hive = LoadHive(path);
    // Short-circuit: when the value was not there, nothing is written and false is returned.
    return hive.RemoveValue(subKey, name) && StoreHive(path, hive);
}

template <>
Registry* DefaultService<Registry>() {
    static FileRegistry instance;
    return &instance;
}

bool RegKeyExists(RegistryRoot root, const QString& subKey) {
    return Service<Registry>().KeyExists(root, subKey);
}

bool RegValueExists(RegistryRoot root, const QString& subKey, const QString& name) {
    return Service<Registry>().ReadValue(root, subKey, name).has_value();
}

QString RegReadString(RegistryRoot root, const QString& subKey, const QString& name) {
    const auto value = Service<Registry>().ReadValue(root, subKey, name);
    if (!value) {
        return {};
    }
    if (value->type == RegistryType::kString || value->type == RegistryType::kExpandString) {
        return value->text;
    }
    if (value->type == RegistryType::kMultiString) {
        // Entries are separated by NUL, so "a\0b" becomes "a\0b\0", the raw "a\0b\0\0" without its
        // last NUL.
        return value->text + QChar(u'\0'); // the data less its final NUL
    }
    // Dword and byte types come back as their raw bytes read as Windows-1252 characters.
    return FromWindows1252(RawData(*value));
}

quint32 RegReadDword(RegistryRoot root, const QString& subKey, const QString& name) {
    const auto value = Service<Registry>().ReadValue(root, subKey, name);
    if (!value) {
        return 0;
    }
    if (value->type == RegistryType::kDword) {
        return value->dword;
    }
    // Other types through a four-byte buffer: readable only when they fit.
    const QByteArray data = RawData(*value);
    // A short value is zero-padded: string "ab" gives the bytes 61 62 00, read as 0x00006261;
    // anything over four bytes reads as 0.
    if (data.size() > 4) {
        return 0;
    }
    QByteArray padded = data;
    padded.resize(4, '\0');
    return qFromLittleEndian<quint32>(padded.constData());
}

bool RegWriteValue(RegistryRoot root, const QString& subKey, const QString& name,
                   const QString& data, quint32 type) {
    RegistryValue value;
    // The type number is kept as given, so unknown types are stored as byte data under their own
    // number.
    value.type = type;
    switch (type) {
    case RegistryType::kString:
    case RegistryType::kExpandString:
        value.text = data;
        break;
    case RegistryType::kMultiString: {
        QString entries = data;
        // Trailing NULs are dropped because the stored text keeps NUL only between entries:
        // "a\0b\0\0" is stored as "a\0b".
        while (entries.endsWith(QChar(u'\0'))) {
            entries.chop(1);
        }
        value.text = entries;
        break;
    }
    case RegistryType::kDword: {
        // The first four Windows-1252 bytes of the text, zero-padded, read as little-endian: "AB"
        // gives 0x00004241; unencodable text gives 0.
        QByteArray bytes = ToWindows1252(data).value_or(QByteArray()).left(4);
        bytes.resize(4, '\0');
        value.dword = qFromLittleEndian<quint32>(bytes.constData());
        break;
    }
    default: {
        // For byte types the text's characters are the bytes; text that cannot be encoded writes
        // nothing and returns false.
        const auto bytes = ToWindows1252(data);
        if (!bytes) {
            return false;
        }
        value.binary = *bytes;
    }
    }
    return Service<Registry>().WriteValue(root, subKey, name, value);
}

bool RegWriteDword(RegistryRoot root, const QString& subKey, const QString& name, quint32 number) {
    RegistryValue value;
    value.type = RegistryType::kDword;
    value.dword = number;
    return Service<Registry>().WriteValue(root, subKey, name, value);
}

bool RegDeleteValue(RegistryRoot root, const QString& subKey, const QString& name) {
    return Service<Registry>().DeleteValue(root, subKey, name);
}

} // namespace marelkon
