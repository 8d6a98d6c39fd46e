// The file-backed registry: keys, values, types and refused writes.
#include "marelkon/Registry.h"
#include "marelkon/testing/TestSandbox.h"

#include <QFile>
#include <QTest>

using namespace marelkon;

namespace {

// A key path with backslash separators, as the registry calls take them.
const QString kMessenger = QStringLiteral("SYSTEM\\CurrentControlSet\\Services\\Messenger");
constexpr auto kHklm = RegistryRoot::LocalMachine;
constexpr auto kHkcu = RegistryRoot::CurrentUser;

// Writes the given bytes as a hive file, replacing any content it had.
void WriteHive(const QString& path, const QByteArray& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

class RegistryTest : public QObject {
    Q_OBJECT
private slots:
    // In an empty sandbox, reads of a missing key give an empty text and 0, and deleting a missing
    // value returns false.
    void missingKeyAndValue() {
        testing::TestSandbox sandbox;
        QVERIFY(!RegKeyExists(kHklm, kMessenger));
        QVERIFY(!RegValueExists(kHklm, kMessenger, QStringLiteral("Start")));
        QCOMPARE(RegReadString(kHklm, kMessenger, QStringLiteral("Start")), QString());
        QCOMPARE(RegReadDword(kHklm, kMessenger, QStringLiteral("Start")), 0u);
        QVERIFY(!RegDeleteValue(kHklm, kMessenger, QStringLiteral("Start")));
    }

    // Writing a value creates every key on its path. Key paths and value names compare
    // case-insensitively, each root has its own hive, and a second write replaces the value.
    void dwordWriteCreatesTheKeyPath() {
        testing::TestSandbox sandbox;
        QVERIFY(RegWriteDword(kHklm, kMessenger, QStringLiteral("Start"), 4));
        QVERIFY(RegKeyExists(kHklm, kMessenger));
        QVERIFY(RegKeyExists(kHklm, QStringLiteral("SYSTEM\\CurrentControlSet")));
        QVERIFY(
            RegKeyExists(kHklm, QStringLiteral("system\\currentcontrolset\\services\\MESSENGER")));
        QCOMPARE(RegReadDword(kHklm, kMessenger, QStringLiteral("start")), 4u);
        QVERIFY(!RegKeyExists(kHkcu, kMessenger)); // roots are separate
        QVERIFY(RegWriteDword(kHklm, kMessenger, QStringLiteral("Start"), 2));
        QCOMPARE(RegReadDword(kHklm, kMessenger, QStringLiteral("Start")), 2u);
    }

    // Quotes, a semicolon, non-ASCII characters and a trailing newline all round-trip.
    // Multi-string text keeps its embedded NULs, for a length of 4. An empty value name addresses
    // the key's default value, and deleting a value keeps its key.
    void stringsOfEveryKindSurvive() {
        testing::TestSandbox sandbox;
        const QString key = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");
        const QString command = QStringLiteral("\"/opt/Mein Ordner/tarnpost\" /AUTOSTART; ä €\n");
        QVERIFY(
            RegWriteValue(kHkcu, key, QStringLiteral("TarnP@st"), command, RegistryType::kString));
        QCOMPARE(RegReadString(kHkcu, key, QStringLiteral("TarnP@st")), command);
        QVERIFY(RegWriteValue(kHkcu, key, QStringLiteral("Liste"), QString::fromUtf16(u"a\0b\0", 4),
                              RegistryType::kMultiString));
        QCOMPARE(RegReadString(kHkcu, key, QStringLiteral("Liste")),
                 QString::fromUtf16(u"a\0b\0", 4));
        QVERIFY(RegWriteValue(kHkcu, key, QString(), QStringLiteral("%HOME%"),
                              RegistryType::kExpandString));
        QCOMPARE(RegReadString(kHkcu, key, QString()), QStringLiteral("%HOME%"));
        QVERIFY(RegDeleteValue(kHkcu, key, QStringLiteral("tarnp@st")));
        QVERIFY(!RegValueExists(kHkcu, key, QStringLiteral("TarnP@st")));
        QVERIFY(RegKeyExists(kHkcu, key));
    }

    // Reads across types reinterpret the bytes. Dword 0x00FC0041 has the little-endian bytes 41 00
    // FC 00, and each byte read as one character gives "A", NUL, "ü", NUL. The string "4" read as
    // a dword gives its character code 0x34, and the nine-byte text reads as 0.
    void mixedTypesReadAsTheAnsiCallsWould() {
        testing::TestSandbox sandbox;
        RegWriteDword(kHkcu, QStringLiteral("K"), QStringLiteral("D"), 0x00FC0041);
        QCOMPARE(RegReadString(kHkcu, QStringLiteral("K"), QStringLiteral("D")),
                 QString::fromUtf16(u"A\0ü\0", 4));
        RegWriteValue(kHkcu, QStringLiteral("K"), QStringLiteral("S"), QStringLiteral("4"),
                      RegistryType::kString);
        QCOMPARE(RegReadDword(kHkcu, QStringLiteral("K"), QStringLiteral("S")), 0x34u);
        RegWriteValue(kHkcu, QStringLiteral("K"), QStringLiteral("L"), QStringLiteral("long text"),
                      RegistryType::kString);
        QCOMPARE(RegReadDword(kHkcu, QStringLiteral("K"), QStringLiteral("L")), 0u);
    }

    // The hive text format uses ';' comments, [key] sections, "name"=dword:hex, quoted strings
    // with backslash escapes, and hex: byte lists read one character per byte, so 01,ff gives
    // "\x01ÿ". An unrecognized line is skipped, and an empty section still makes a key. The
    // registry folder is created first so that WriteHive can open the file.
    void handWrittenHiveIsRead() {
        testing::TestSandbox sandbox;
        QDir().mkpath(sandbox.Path(QStringLiteral("registry")));
        WriteHive(sandbox.RegistryFiles().HiveFile(kHklm),
                  "; prepared by hand\n"
                  "[SYSTEM\\CurrentControlSet\\Services\\Messenger]\n"
                  "\"Start\"=dword:00000003\n"
                  "\"DisplayName\"=\"Nachrichtendienst \\\"Messenger\\\"\"\n"
                  "garbage line\n"
                  "\"Blob\"=hex:01,ff\n"
                  "[Leer]\n");
        QCOMPARE(RegReadDword(kHklm, kMessenger, QStringLiteral("Start")), 3u);
        QCOMPARE(RegReadString(kHklm, kMessenger, QStringLiteral("DisplayName")),
                 QStringLiteral("Nachrichtendienst \"Messenger\""));
        QCOMPARE(RegReadString(kHklm, kMessenger, QStringLiteral("Blob")), QStringLiteral("\x01ÿ"));
        QVERIFY(RegKeyExists(kHklm, QStringLiteral("Leer")));
        QVERIFY(!RegValueExists(kHklm, QStringLiteral("Leer"), QStringLiteral("Start")));
        // A write keeps what was there.
        QVERIFY(RegWriteDword(kHklm, kMessenger, QStringLiteral("Start"), 4));
        // Rewriting the hive keeps the other key and the other value.
        QVERIFY(RegKeyExists(kHklm, QStringLiteral("Leer")));
        QCOMPARE(RegReadString(kHklm, kMessenger, QStringLiteral("DisplayName")),
                 QStringLiteral("Nachrichtendienst \"Messenger\""));
    }

    // Once the hive is read-only, writes and deletes fail and the value stays 2. The other root
    // lives in its own file.
    void readOnlyHiveRefusesWrites() {
        testing::TestSandbox sandbox;
        QVERIFY(RegWriteDword(kHklm, kMessenger, QStringLiteral("Start"), 2));
        const QString hive = sandbox.RegistryFiles().HiveFile(kHklm);
        QVERIFY(
            QFile::setPermissions(hive, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        QVERIFY(!RegWriteDword(kHklm, kMessenger, QStringLiteral("Start"), 4));
        QVERIFY(!RegDeleteValue(kHklm, kMessenger, QStringLiteral("Start")));
        QCOMPARE(RegReadDword(kHklm, kMessenger, QStringLiteral("Start")), 2u);
        // The other root is unaffected.
        QVERIFY(RegWriteDword(kHkcu, kMessenger, QStringLiteral("Start"), 4));
    }

    // Without write permission on the folder, no new hive can be made, so the write fails and
    // leaves no key. Write permission is given back at the end so the folder can be removed
    // afterwards.
    void readOnlyFolderRefusesNewHives() {
        testing::TestSandbox sandbox;
        const QString folder = sandbox.Path(QStringLiteral("registry"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        QVERIFY(!RegWriteDword(kHklm, kMessenger, QStringLiteral("Start"), 4));
        QVERIFY(!RegKeyExists(kHklm, kMessenger));
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // MARELKON_REGISTRY_DIR overrides the hive folder, so it is unset to get the default paths.
    // Its earlier value is kept in a second variable and put back at the end. The machine hive
    // lies under /var/lib, and the user hive lies elsewhere.
    void systemHiveIsRootOnlyByDefault() {
        if (qEnvironmentVariableIsSet("MARELKON_REGISTRY_DIR")) {
            qputenv("MARELKON_REGISTRY_DIR_SAVED", qgetenv("MARELKON_REGISTRY_DIR"));
        }
        qunsetenv("MARELKON_REGISTRY_DIR");
        const FileRegistry registry;
        QCOMPARE(registry.HiveFile(kHklm),
                 QStringLiteral("/var/lib/marelkon/registry/HKEY_LOCAL_MACHINE.reg"));
        QVERIFY(!registry.HiveFile(kHkcu).startsWith(QStringLiteral("/var/lib")));
        qputenv("MARELKON_REGISTRY_DIR", qgetenv("MARELKON_REGISTRY_DIR_SAVED"));
    }
};

QTEST_GUILESS_MAIN(RegistryTest)
#include "tst_registry.moc"
