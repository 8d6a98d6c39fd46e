/*
 * Manages entries that start a program at login through the `Autostart` service. On Windows it
 * writes registry values under Run or RunOnce; elsewhere it writes XDG `.desktop` files. The
 * platform's backend is chosen at compile time, and the free functions reach it through
 * `Service<Autostart>()`. `InitAutostartBox` must run before `ApplyAutostartBox`. It moves an old
 * Startup-folder shortcut over to the new mechanism and sets the checkbox tag. `ApplyAutostartBox`
 * writes or deletes the current user's Run entry only once that tag is set.
 */
#include "marelkon/Autostart.h"

#include "BackslashEscape.h"
#include "marelkon/Dialogs.h"
#include "marelkon/ProgramIdentity.h"
#include "marelkon/ProgramPaths.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace marelkon {

namespace {

// Ends in a backslash so that "Run", "RunOnce" and "Explorer\Shell Folders" can be appended
// directly.
const QString kVersionKey = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\");

// Escapes a text for a string value of a desktop entry.
QString DesktopEntryString(const QString& text) {
    // Line breaks and tabs are escaped so that a name or command cannot start a new key line in
    // the entry.
    return BackslashEscaped(text, u"\n\r\t");
}

} // namespace

RegistryRoot AutostartRoot(bool allUsers) {
    return allUsers ? RegistryRoot::LocalMachine : RegistryRoot::CurrentUser;
}

QString AutostartKeyPath(bool once) {
    return kVersionKey + (once ? QStringLiteral("RunOnce") : QStringLiteral("Run"));
}

bool RegistryAutostart::SetEntry(const QString& name, const QString& command, bool allUsers,
                                 bool once) {
    return RegWriteValue(AutostartRoot(allUsers), AutostartKeyPath(once), name, command,
                         RegistryType::kString);
}

bool RegistryAutostart::DeleteEntry(const QString& name, bool allUsers, bool once) {
    return RegDeleteValue(AutostartRoot(allUsers), AutostartKeyPath(once), name);
}

bool RegistryAutostart::EntryExists(const QString& name, bool allUsers, bool once) {
    return RegValueExists(AutostartRoot(allUsers), AutostartKeyPath(once), name);
}

// The folder comes from the first non-empty source, in this order: the argument, the environment
// variable, then the generic config location with "/autostart" appended.
XdgAutostart::XdgAutostart(QString userFolder)
    : userFolder_(std::move(userFolder)) {
    if (userFolder_.isEmpty()) {
        userFolder_ = qEnvironmentVariable("MARELKON_AUTOSTART_DIR");
    }
    if (userFolder_.isEmpty()) {
        userFolder_ = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                      QStringLiteral("/autostart");
    }
}

QString XdgAutostart::EntryFile(const QString& name, bool allUsers, bool once) const {
    // An all-users entry ignores `userFolder_`. A one-time entry gets a suffix, so name "Tool"
    // with `once` becomes ".../Tool-once.desktop".
    const QString folder = allUsers ? QStringLiteral("/etc/xdg/autostart") : userFolder_;
    return folder + u'/' + name + (once ? QStringLiteral("-once") : QString()) +
           QStringLiteral(".desktop");
}

bool XdgAutostart::SetEntry(const QString& name, const QString& command, bool allUsers, bool once) {
    const QString path = EntryFile(name, allUsers, once);
    // The parent folder is created first; `mkpath` also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return false;
    }
    // `QSaveFile` writes to a temporary file and replaces the target only on `commit()`, so a
    // failed write leaves any earlier entry intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=%1\n"
                                         "Exec=%2\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(DesktopEntryString(name), DesktopEntryString(command));
    file.write(entry.toUtf8());
    return file.commit();
}

bool XdgAutostart::DeleteEntry(const QString& name, bool allUsers, bool once) {
    const QString path = EntryFile(name, allUsers, once);
    // A missing file counts as successfully deleted.
    return !QFile::exists(path) || QFile::remove(path);
}

bool XdgAutostart::EntryExists(const QString& name, bool allUsers, bool once) {
    return QFileInfo(EntryFile(name, allUsers, once)).isFile();
}

// There is one backend instance per process, and the platform decides its type at compile time.
template <>
Autostart* DefaultService<Autostart>() {
#ifdef Q_OS_WIN
    static RegistryAutostart instance;
#else
    static XdgAutostart instance;
#endif
    return &instance;
}

bool SetAutostartEntry(const QString& name, const QString& command, bool allUsers, bool once) {
    return Service<Autostart>().SetEntry(name, command, allUsers, once);
}

bool DeleteAutostartEntry(const QString& name, bool allUsers, bool once) {
    return Service<Autostart>().DeleteEntry(name, allUsers, once);
}

bool AutostartEntryExists(const QString& name, bool allUsers, bool once) {
    return Service<Autostart>().EntryExists(name, allUsers, once);
}

QString AutostartCommand() {
    // Quoted: an unquoted path with blanks would run another program on
    // Windows and is an invalid Exec line in a desktop entry.
    return QuotedCommandArgument(ExePath()) + QStringLiteral(" /AUTOSTART");
}

// The Startup folder path is read from the current user's Shell Folders key. If a shortcut named
// after the program is found there, it is deleted. The box is then checked so that the following
// click writes the new-style entry. A failure to change permissions or to delete the file is only
// reported; the box is checked either way.
void InitAutostartBox(AutostartCheckBox& checkBox) {
    const QString name = CurrentProgram().displayName;
    const QString folder = RegReadString(RegistryRoot::CurrentUser,
                                         kVersionKey + QStringLiteral("Explorer\\Shell Folders"),
                                         QStringLiteral("Startup"));
    const QString shortcut = WithBackslash(folder) + name + QStringLiteral(".lnk");
    if (!folder.isEmpty() && FileExists(shortcut)) {
        QFile file(QDir::fromNativeSeparators(shortcut));
        // Clearing read-only: here, giving the owner read and write access.
        if (!file.setPermissions(file.permissions() | QFileDevice::ReadOwner |
                                 QFileDevice::WriteOwner)) {
            MessageBox(QStringLiteral("Attribute nicht löschbar: ") + shortcut,
                       MessageStyle::kInformation);
        }
        if (!file.remove()) {
            MessageBox(QStringLiteral("Datei nicht löschbar: ") + shortcut,
                       MessageStyle::kInformation);
        }
        // Tag first: the click that follows the value change writes the entry.
        checkBox.SetTag(QStringLiteral("OK"));
        checkBox.SetValue(1);
        return;
    }
    // Here the value is set before the tag. If setting it reaches `ApplyAutostartBox`, the
    // still-empty tag makes that call write nothing.
    checkBox.SetValue(AutostartEntryExists(name, false, false) ? 1 : 0);
    checkBox.SetTag(QStringLiteral("OK"));
}

void ApplyAutostartBox(AutostartCheckBox& checkBox) {
    // An empty tag means `InitAutostartBox` has not finished, so nothing is written.
    if (checkBox.Tag().isEmpty()) {
        return;
    }
    const QString name = CurrentProgram().displayName;
    // Only the current user's permanent Run entry is touched, never the all-users or one-time
    // entry.
    if (checkBox.Value() != 0) {
        SetAutostartEntry(name, AutostartCommand(), false, false);
    } else {
        DeleteAutostartEntry(name, false, false);
    }
}

} // namespace marelkon
