// Shared by Funkstille's tests: the expected texts, the Messenger entry of a
// prepared HKEY_LOCAL_MACHINE hive, and a registry that records the writes.
#pragma once

#include "ProgramInfo.h"
#include "marelkon/Registry.h"
#include "marelkon/testing/TestSandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>

namespace funkstille::testing {

// The texts as the user sees them: "\n" already expanded to CR.
inline const QString kWarningText = QStringLiteral(
    "Warnung:\r\rAuf diesem Computer ist der für die Net-Popups zuständige Windows-Dienst "
    "installiert.\r\rZurzeit ist der Dienst auch aktiviert, so dass es mitunter zu lästigen "
    "Werbeeinblendungen kommen kann.");
// Each expected text equals its template in MessengerTexts.cpp with every "\\n" marker replaced by
// "\r". Changing one without the other makes the text comparisons fail.
inline const QString kNoticeText = QStringLiteral(
    "Hinweis:\r\rAuf diesem Computer ist der für die Net-Popups zuständige Windows-Dienst "
    "installiert.\r\rDer Dienst ist momentan jedoch deaktiviert, so dass keine "
    "Werbeeinblendungen erscheinen können.");
inline const QString kGoodNewsText = QStringLiteral(
    "Gute Nachrichten:\r\rAuf Ihrem Computer ist der für die Net-Popups zuständige "
    "Windows-Dienst gar nicht installiert.\r\rFolglich sollten auf Ihrem PC auch keine "
    "Werbeeinblendungen dieses Typs erscheinen.");
inline const QString kRestartQuestion = QStringLiteral(
    "Bitte beachten Sie:\r\rDie geänderten Systemeinstellungen greifen erst ab dem nächsten "
    "Neustart von Windows, weshalb jetzt ein Neustart angebracht wäre.\r\rMöchten Sie Windows "
    "jetzt neu starten?");
inline const QString kWriteRefusedText = QStringLiteral(
    "Die Einstellung konnte nicht geändert werden:\r\rDas System hat den Schreibzugriff auf die "
    "Dienst-Einstellungen (HKEY_LOCAL_MACHINE) verweigert. Dafür sind Administratorrechte "
    "nötig.\r\rEs wurde nichts verändert. Bitte starten Sie Funkstille mit Administratorrechten "
    "und versuchen Sie es erneut.");
// The captions contain no line-break markers, so they equal their templates unchanged.
inline const QString kDisableCaption = QStringLiteral("Net-Popups &deaktivieren");
inline const QString kEnableCaption = QStringLiteral("Net-Popups &aktivieren");

// The subkey under HKEY_LOCAL_MACHINE that StartWrites filters on. It must match the section
// header that MessengerHive writes, compared with case.
inline const QString kMessengerKey =
    QStringLiteral("SYSTEM\\CurrentControlSet\\Services\\Messenger");

// Hive texts for the table rows; an empty text leaves the hive file absent.
inline QByteArray MessengerHive(const QByteArray& values) {
    // Puts the key's section header before the given value lines. For example,
    // MessengerHive("\"Start\"=dword:00000004\n") gives a hive whose Messenger key holds only
    // Start 4.
    return "[SYSTEM\\CurrentControlSet\\Services\\Messenger]\n" + values;
}

// Writes the HKEY_LOCAL_MACHINE hive of the sandbox; returns its path.
inline QString PrepareMachineHive(marelkon::testing::TestSandbox& sandbox, const QByteArray& text) {
    const QString path = sandbox.RegistryFiles().HiveFile(marelkon::RegistryRoot::LocalMachine);
    // An empty text writes nothing, so the file stays absent; the tests expect NotInstalled for
    // such a run.
    if (!text.isEmpty()) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // A short write also counts as a failure, and qFatal stops the run rather than let a
        // half-written hive produce misleading results.
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
            qFatal("cannot prepare the hive %s", qPrintable(path));
        }
    }
    return path;
}

// Passes every call on to the sandbox's files and records the writes.
class RecordingRegistry final : public marelkon::Registry {
public:
    // One recorded WriteValue call. Only the type and the DWORD part of the value are kept, and
    // comparison is memberwise.
    struct Write {
        marelkon::RegistryRoot root;
        QString subKey;
        QString name;
        quint32 type;
        quint32 dword;
        bool operator==(const Write&) const = default;
    };

    explicit RecordingRegistry(marelkon::Registry& files)
        : files_(files) {}

    bool KeyExists(marelkon::RegistryRoot root, const QString& subKey) override {
        return files_.KeyExists(root, subKey);
    }
    std::optional<marelkon::RegistryValue>
    ReadValue(marelkon::RegistryRoot root, const QString& subKey, const QString& name) override {
        return files_.ReadValue(root, subKey, name);
    }
    bool WriteValue(marelkon::RegistryRoot root, const QString& subKey, const QString& name,
                    const marelkon::RegistryValue& value) override {
        // Recorded before forwarding, so writes the files refuse appear in the list as well.
        writes.append({root, subKey, name, value.type, value.dword});
        return files_.WriteValue(root, subKey, name, value);
    }
    bool DeleteValue(marelkon::RegistryRoot root, const QString& subKey,
                     const QString& name) override {
        return files_.DeleteValue(root, subKey, name);
    }

    // DWORD start values written to the Messenger key of HKEY_LOCAL_MACHINE;
    // -1 marks any other write.
    [[nodiscard]] QList<int> StartWrites() const {
        // A write yields its DWORD only when root, subkey, name and type all match exactly. For
        // example, Start 4 followed by a string write to Start gives {4, -1}.
        QList<int> values;
        for (const Write& write : writes) {
            const bool messengerStart = write.root == marelkon::RegistryRoot::LocalMachine &&
                                        write.subKey == kMessengerKey &&
                                        write.name == QStringLiteral("Start") &&
                                        write.type == marelkon::RegistryType::kDword;
            values.append(messengerStart ? static_cast<int>(write.dword) : -1);
        }
        return values;
    }

    // Public so tests can check it is empty or compare entries directly.
    QList<Write> writes;

private:
    // Not owned: the sandbox's registry files must outlive this recorder.
    marelkon::Registry& files_;
};

} // namespace funkstille::testing
