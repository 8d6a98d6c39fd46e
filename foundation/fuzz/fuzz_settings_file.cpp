// A settings file as anyone may have written it, read through the settings
// store and the unscrambling of private values. Properties: reading never
// fails; a value saved into any file, plain or scrambled, reads back
// unchanged; scrambling any text and unscrambling it gives the text again.
#include "marelkon/Scrambler.h"
#include "marelkon/SettingsStore.h"
#include "marelkon/fuzzing/FuzzInput.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using marelkon::fuzzing::FuzzInput;

namespace {

// The files live in memory where the system has a memory file system: every
// save asks for the file to be synced to disk, which on a disk costs more
// than everything else in a run together.
QTemporaryDir& Folder() {
    static QTemporaryDir folder(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                    ? QStringLiteral("/dev/shm/marelkon-fuzz-XXXXXX")
                                    : QString());
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    // QSettings reads file times in local time: a fixed zone spares the C
    // library a look at /etc/localtime on every read.
    qputenv("TZ", "UTC");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    // One choice, the value to save, then the file.
    const std::uint8_t choice = input.Byte();
    const QString saved = QString::fromUtf8(input.Piece('\n'));
    const QByteArray file = input.Rest();

    // Scrambling needs no file: checked on every input.
    const QString scrambled = marelkon::ScrambleText(saved, true);
    FUZZ_CHECK(scrambled.isNull() || marelkon::ScrambleText(scrambled, false) == saved);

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

    // One save per run (each costs a lock file and a rewrite): plain or
    // scrambled, under a plain key or the one private values use.
    const bool scramble = (choice & 1) != 0 && !scrambled.isNull();
    const QString key = (choice & 2) != 0 ? QStringLiteral("PASS") : QStringLiteral("Wert");
    store.Save(section, key, scramble ? scrambled : saved);
    const QString read = store.Get(section, key, QString());
    FUZZ_CHECK((scramble ? marelkon::ScrambleText(read, false) : read) == saved);
    QFile::remove(store.FilePath(section));
    return 0;
}
