#include "marelkon/SettingsStore.h"

#include "marelkon/ProgramIdentity.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

namespace marelkon {

namespace {

const QString kRootName = QStringLiteral("Marelkon Software");

} // namespace

IniSettingsStore::IniSettingsStore(QString folder)
    : folder_(folder.isEmpty() ? DefaultFolder() : std::move(folder)) {}

QString IniSettingsStore::DefaultFolder() {
    const QString redirected = qEnvironmentVariable("MARELKON_SETTINGS_DIR");
    if (!redirected.isEmpty()) {
        return redirected;
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
           kRootName;
}

QString IniSettingsStore::FilePath(const QString& section) const {
    return folder_ + u'/' + section + QStringLiteral(".ini");
}

QString IniSettingsStore::Get(const QString& section, const QString& key,
                              const QString& defaultText) {
    if (!QFile::exists(FilePath(section))) {
        return defaultText; // reading never creates the file
    }
    const QSettings settings(FilePath(section), QSettings::IniFormat);
    const QVariant value = settings.value(key);
    if (!value.isValid()) {
        return defaultText;
    }
    // A value written by hand with commas and no quotes reads as a list.
    if (value.metaType() == QMetaType::fromType<QStringList>()) {
        return value.toStringList().join(u',');
    }
    return value.toString();
}

void IniSettingsStore::Save(const QString& section, const QString& key, const QString& value) {
    QDir().mkpath(folder_);
    const QString path = FilePath(section);
    constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
    // Scrambled values are kept here: the file is the owner's alone before
    // anything is written into it. QSettings replaces the file through a
    // temporary one that takes over the existing file's mode.
    if (!QFile::exists(path)) {
        QFile(path).open(QIODevice::WriteOnly, kOwnerOnly);
    }
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue(key, value);
        settings.sync();
    }
    QFile::setPermissions(path, kOwnerOnly); // a file from before this rule
}

void IniSettingsStore::Remove(const QString& section, const QString& key) {
    const QString path = FilePath(section);
    if (!QFile::exists(path)) {
        return;
    }
    QSettings settings(path, QSettings::IniFormat);
    if (settings.contains(key)) {
        settings.remove(key);
        settings.sync();
    }
}

template <>
SettingsStore* DefaultService<SettingsStore>() {
    static IniSettingsStore instance;
    return &instance;
}

QString GetAppSetting(const QString& key, const QString& defaultText) {
    return Service<SettingsStore>().Get(CurrentProgram().settingsSection, key, defaultText);
}

QString GetAppSetting(const QString& key, qint64 defaultNumber) {
    return GetAppSetting(key, QString::number(defaultNumber));
}

void SaveAppSetting(const QString& key, const QString& value) {
    Service<SettingsStore>().Save(CurrentProgram().settingsSection, key, value);
}

void SaveAppSetting(const QString& key, qint64 number) {
    SaveAppSetting(key, QString::number(number));
}

void RemoveAppSetting(const QString& key) {
    Service<SettingsStore>().Remove(CurrentProgram().settingsSection, key);
}

} // namespace marelkon
