// Autostart entries, the check-box guard and the migration of an old shortcut.
#include "marelkon/Autostart.h"
#include "marelkon/ProgramPaths.h"
#include "marelkon/testing/FakeDialogs.h"
#include "marelkon/testing/TestSandbox.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace marelkon;

namespace {

// The shell-folders key in the sandbox registry. The migration tests store a "Startup" value there
// that points at a folder inside the temporary directory.
const QString kShellFolders =
    QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");

// A check box whose value change runs the click handler, as the real one does.
class FakeCheckBox final : public AutostartCheckBox {
public:
    // 0 means unchecked and 1 means checked, as read by the autostart code through Value().
    int value = 0;
    QString tag;
    // Counts only real changes of value, so a test can tell whether InitAutostartBox changed the
    // box and so ran the click handler.
    int clicks = 0;
    int Value() const override { return value; }
    // Setting the value it already has does nothing, so only real changes run ApplyAutostartBox,
    // just as a real check box only reports changes.
    void SetValue(int newValue) override {
        if (newValue != value) {
            value = newValue;
            ++clicks;
            ApplyAutostartBox(*this);
        }
    }
    // The autostart code keeps its own state in the tag; after InitAutostartBox the tests expect
    // "OK".
    QString Tag() const override { return tag; }
    void SetTag(const QString& newTag) override { tag = newTag; }
};

// A file that cannot be opened reads as an empty string, so the contains() checks that follow fail
// instead of stopping the test.
QString ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class AutostartTest : public QObject {
    Q_OBJECT
private slots:
    // With the first argument set, the key path switches from Run to RunOnce, and
    // AutostartRoot(true) picks LocalMachine instead of CurrentUser.
    void registryForm() {
        QCOMPARE(AutostartKeyPath(false),
                 QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"));
        QCOMPARE(AutostartKeyPath(true),
                 QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce"));
        QCOMPARE(AutostartRoot(true), RegistryRoot::LocalMachine);
        QCOMPARE(AutostartRoot(false), RegistryRoot::CurrentUser);
        testing::TestSandbox sandbox;
        // The registry-based autostart is put on top of the sandbox's folder-based one for this
        // test only, so the entry lands in the sandbox registry. From there RegReadString can read
        // it back under CurrentUser.
        RegistryAutostart registryAutostart;
        ScopedService<Autostart> scope(registryAutostart);
        QVERIFY(SetAutostartEntry(QStringLiteral("TarnP@st"), QStringLiteral("x /AUTOSTART"), false,
                                  false));
        QCOMPARE(RegReadString(RegistryRoot::CurrentUser, AutostartKeyPath(false),
                               QStringLiteral("TarnP@st")),
                 QStringLiteral("x /AUTOSTART"));
        QVERIFY(AutostartEntryExists(QStringLiteral("TarnP@st"), false, false));
        // An entry written with both flags false is found only when it is looked up with the same
        // flags.
        QVERIFY(!AutostartEntryExists(QStringLiteral("TarnP@st"), false, true));
        QVERIFY(DeleteAutostartEntry(QStringLiteral("TarnP@st"), false, false));
        QVERIFY(!AutostartEntryExists(QStringLiteral("TarnP@st"), false, false));
    }

    void desktopEntryQuotesThePath() {
        testing::TestSandbox sandbox;
        // The path contains a blank, so it gets quoted; the argument after it stays outside the
        // quotes.
        const QString command = QuotedCommandArgument(QStringLiteral("/opt/Mein Ordner/tarnpost")) +
                                QStringLiteral(" /AUTOSTART");
        QCOMPARE(command, QStringLiteral("\"/opt/Mein Ordner/tarnpost\" /AUTOSTART"));
        QVERIFY(SetAutostartEntry(QStringLiteral("TarnP@st"), command, false, false));
        // The folder-based backend writes a desktop entry file, and its Exec line carries the
        // command unchanged.
        const QString entry =
            ReadFile(sandbox.AutostartFolder().EntryFile(QStringLiteral("TarnP@st"), false, false));
        QVERIFY(entry.startsWith(QStringLiteral("[Desktop Entry]\n")));
        QVERIFY(
            entry.contains(QStringLiteral("\nExec=\"/opt/Mein Ordner/tarnpost\" /AUTOSTART\n")));
        QVERIFY(entry.contains(QStringLiteral("\nName=TarnP@st\n")));
        QVERIFY(DeleteAutostartEntry(QStringLiteral("TarnP@st"), false, false));
        QVERIFY(
            DeleteAutostartEntry(QStringLiteral("TarnP@st"), false, false)); // silent when absent
        QVERIFY(!AutostartEntryExists(QStringLiteral("TarnP@st"), false, false));
    }

    void quoting_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "/usr/bin/tarnpost"
                               << "/usr/bin/tarnpost";
        QTest::newRow("blank") << "/a b/t"
                               << "\"/a b/t\"";
        QTest::newRow("dollar and quote") << "/a$b\"c"
                                          << "\"/a\\$b\\\"c\"";
        QTest::newRow("backslash") << "C:\\Pro gramme\\t.exe"
                                   << "\"C:\\\\Pro gramme\\\\t.exe\"";
    }
    void quoting() {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(QuotedCommandArgument(path), expected);
    }

    void boxMirrorsTheEntryWithoutWriting() {
        testing::TestSandbox sandbox;
        SetAutostartEntry(QStringLiteral("TarnP@st"), QStringLiteral("old command"), false, false);
        // The fake box starts at 0, so finding the existing entry is a change from 0 to 1 and runs
        // the click handler once.
        FakeCheckBox box;
        InitAutostartBox(box);
        QCOMPARE(box.value, 1);
        QCOMPARE(box.tag, QStringLiteral("OK"));
        // Loading the options never rewrites an existing entry.
        QVERIFY(
            ReadFile(sandbox.AutostartFolder().EntryFile(QStringLiteral("TarnP@st"), false, false))
                .contains(QStringLiteral("Exec=old command")));
    }

    void clicksWriteAndDeleteOnlyOnceSet() {
        testing::TestSandbox sandbox;
        FakeCheckBox box;
        // The tag is still empty at this point, so the click handler writes nothing.
        box.SetValue(1); // before the box was set from the system: ignored
        QVERIFY(!AutostartEntryExists(QStringLiteral("TarnP@st"), false, false));
        // This puts the fake back to 0 (also ignored), so InitAutostartBox finds no entry, changes
        // nothing, and the later SetValue(1) counts as a real click.
        box.SetValue(0);
        InitAutostartBox(box);
        QCOMPARE(box.value, 0);
        // After initialisation a click writes an entry whose Exec line is the program's own
        // AutostartCommand(), and unchecking deletes it again.
        box.SetValue(1);
        QVERIFY(
            ReadFile(sandbox.AutostartFolder().EntryFile(QStringLiteral("TarnP@st"), false, false))
                .contains(QStringLiteral("Exec=") + AutostartCommand()));
        QVERIFY(AutostartCommand().endsWith(QStringLiteral(" /AUTOSTART")));
        box.SetValue(0);
        QVERIFY(!AutostartEntryExists(QStringLiteral("TarnP@st"), false, false));
    }

    // The shortcut is either a plain empty file or one with only owner-read permission; both must
    // be migrated the same way.
    void oldShortcutIsReplacedByTheEntry_data() {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("plain shortcut") << false;
        QTest::newRow("read-only shortcut") << true;
    }
    // InitAutostartBox is expected to find an old "<name>.lnk" in the Startup folder recorded in
    // the sandbox registry and delete it. It then checks the box through exactly one click, which
    // creates the new entry, and shows no message.
    void oldShortcutIsReplacedByTheEntry() {
        QFETCH(bool, readOnly);
        testing::TestSandbox sandbox;
        testing::FakeDialogs dialogs;
        ScopedService<Dialogs> dialogScope(dialogs);
        const QString startup = sandbox.Path(QStringLiteral("Startup"));
        QDir().mkpath(startup);
        const QString shortcut = startup + QStringLiteral("/TarnP@st.lnk");
        QFile file(shortcut);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        if (readOnly) {
            // Read-only permission must neither keep the shortcut from being removed nor raise a
            // message.
            QFile::setPermissions(shortcut, QFile::ReadOwner);
        }
        RegWriteValue(RegistryRoot::CurrentUser, kShellFolders, QStringLiteral("Startup"), startup,
                      RegistryType::kString);
        FakeCheckBox box;
        InitAutostartBox(box);
        QVERIFY(!QFile::exists(shortcut));
        QCOMPARE(box.value, 1);
        QCOMPARE(box.clicks, 1);
        QVERIFY(AutostartEntryExists(QStringLiteral("TarnP@st"), false, false));
        QVERIFY(dialogs.messages.isEmpty());
    }

    // A directory with the shortcut's name is not treated as a shortcut: it stays in place, the
    // box stays at 0, and no message appears.
    void aFolderNamedLikeTheShortcutIsNoShortcut() {
        testing::TestSandbox sandbox;
        testing::FakeDialogs dialogs;
        ScopedService<Dialogs> dialogScope(dialogs);
        const QString startup = sandbox.Path(QStringLiteral("Startup"));
        QDir().mkpath(startup + QStringLiteral("/TarnP@st.lnk"));
        RegWriteValue(RegistryRoot::CurrentUser, kShellFolders, QStringLiteral("Startup"), startup,
                      RegistryType::kString);
        FakeCheckBox box;
        InitAutostartBox(box);
        QVERIFY(dialogs.messages.isEmpty());
        QCOMPARE(box.value, 0);
        QVERIFY(QDir(startup + QStringLiteral("/TarnP@st.lnk")).exists());
    }

    // With no Startup value in the registry there is nothing to migrate; the box is not clicked,
    // but its tag is still set to "OK".
    void noStartupFolderValue() {
        testing::TestSandbox sandbox;
        FakeCheckBox box;
        InitAutostartBox(box);
        QCOMPARE(box.value, 0);
        QCOMPARE(box.clicks, 0);
        QCOMPARE(box.tag, QStringLiteral("OK"));
    }
};

// A QCoreApplication is enough here, since the check box is a fake and no widgets are built.
QTEST_GUILESS_MAIN(AutostartTest)
#include "tst_autostart.moc"
