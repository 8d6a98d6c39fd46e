// A settings file as anyone may have written it, read through the settings
// store and the unscrambling of private values. Properties: reading never
// fails; a value saved into any file reads back unchanged, as does a
// scrambled one through ScrambleText.
#include "marelkon/Scrambler.h"
#include "marelkon/SettingsStore.h"
#include "marelkon/fuzzing/FuzzInput.h"

#include <QFile>
#include <QTemporaryDir>

using marelkon::fuzzing::FuzzInput;

namespace {

QTemporaryDir& Folder() {
    static auto* folder = new QTemporaryDir();
    return *folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    // The value to save first, the file after.
    const QString saved = QString::fromUtf8(input.Piece('\n'));
    const QByteArray file = input.Rest();

    // A new file name each run: QSettings keeps what it read of a file by
    // its name and would not notice a rewrite within the same second.
    static quint64 run = 0;
    const QString section = QStringLiteral("Fuzz%1").arg(++run);
    marelkon::IniSettingsStore store(Folder().path());
    {
        QFile out(store.FilePath(section));
        FUZZ_CHECK(out.open(QIODevice::WriteOnly));
        out.write(file);
    }
    for (const QString& key : {QStringLiteral("Server"), QStringLiteral("PASS"),
                               QStringLiteral("_Top"), QStringLiteral("General/Server")}) {
        const QString text = store.Get(section, key, QStringLiteral("?"));
        // Private values are unscrambled from whatever the file holds.
        (void)marelkon::ScrambleText(text, false);
    }

    store.Save(section, QStringLiteral("Wert"), saved);
    FUZZ_CHECK(store.Get(section, QStringLiteral("Wert"), QString()) == saved);
    const QString scrambled = marelkon::ScrambleText(saved, true);
    if (!scrambled.isNull()) {
        store.Save(section, QStringLiteral("PASS"), scrambled);
        FUZZ_CHECK(marelkon::ScrambleText(store.Get(section, QStringLiteral("PASS"), QString()),
                                          false) == saved);
    }
    QFile::remove(store.FilePath(section));
    return 0;
}
