// Help lookup, the maker's links, and the path routines under them.
#include "marelkon/HelpAndLinks.h"
#include "marelkon/ProgramPaths.h"
#include "marelkon/testing/FakeDialogs.h"
#include "marelkon/testing/FakeOsVersion.h"
#include "marelkon/testing/FakeShell.h"
#include "marelkon/testing/TestSandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace marelkon;

namespace {

// Makes the parent folders and then an empty file. A failing QVERIFY only leaves this helper, so
// the calling test records the failure and carries on.
void Touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

} // namespace

class HelpAndPathsTest : public QObject {
    Q_OBJECT
private slots:
    // The rows fit this search order: index.htm, index.html, hilfe.htm, hilfe.html, first in the
    // program folder and then in "hilfe/". That makes "hilfe/hilfe.html" the eighth and last
    // candidate.
    void helpCandidatesInOrder_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("expected");
        QTest::newRow("program folder wins over sub-folder")
            << QStringList{"index.htm", "hilfe/index.htm"} << "index.htm";
        QTest::newRow("only the eighth candidate")
            << QStringList{"hilfe/hilfe.html"} << "hilfe/hilfe.html";
        QTest::newRow("htm before html") << QStringList{"hilfe.html", "hilfe.htm"} << "hilfe.htm";
        QTest::newRow("index before hilfe")
            << QStringList{"hilfe/hilfe.htm", "hilfe/index.html"} << "hilfe/index.html";
        QTest::newRow("none") << QStringList{"readme.txt"} << "";
    }
    void helpCandidatesInOrder() {
        QFETCH(QStringList, files);
        QFETCH(QString, expected);
        QTemporaryDir folder;
        for (const QString& file : files) {
            Touch(folder.filePath(file));
        }
        // FindHelpFile gets the folder with a trailing separator and returns that folder plus the
        // matching relative name, or an empty string when no candidate exists.
        const QString programFolder = WithBackslash(folder.path());
        QCOMPARE(FindHelpFile(programFolder),
                 expected.isEmpty() ? QString() : programFolder + expected);
    }

    // A directory named "index.htm" is skipped, and the search goes on to "hilfe/index.htm".
    void aFolderIsNoHelpPage() {
        QTemporaryDir folder;
        QDir().mkpath(folder.filePath(QStringLiteral("index.htm")));
        Touch(folder.filePath(QStringLiteral("hilfe/index.htm")));
        QCOMPARE(FindHelpFile(WithBackslash(folder.path())),
                 WithBackslash(folder.path()) + QStringLiteral("hilfe/index.htm"));
    }

    void missingHelpIsReported() {
        testing::FakeDialogs dialogs;
        testing::FakeShell shell;
        ScopedService<Dialogs> dialogScope(dialogs);
        ScopedService<Shell> shellScope(shell);
        // Both services are faked, so the missing help is reported through the Dialogs service and
        // nothing reaches the shell.
        ShowHelp(); // the test binary's folder has no help pages
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].text,
                 QStringLiteral("Die Online-Hilfe konnte leider nicht gefunden werden ..."));
        // The test expects message style 64.
        QCOMPARE(dialogs.messages[0].style, 64);
        QVERIFY(shell.opened.isEmpty());
    }

    void makerLinks() {
        testing::FakeShell shell;
        testing::FakeOsVersion os;
        ScopedService<Shell> shellScope(shell);
        ScopedService<OsVersion> osScope(os);
        // This sandbox sets an identity whose second and third fields are empty. Its destructor
        // later restores whatever identity was current before, including after the
        // SetProgramIdentity call further down.
        testing::TestSandbox sandbox(
            {QStringLiteral("Funkstille"), QString(), QString(), {1, 0, 112}});
        CheckForUpdate();
        // The update link puts the program name in lower case and the full version, including the
        // build, and adds the Windows version reported by the fake OS version.
        QCOMPARE(shell.opened.last().target,
                 MakerWebHost() +
                     QStringLiteral("/?find_update&app=funkstille&ver=1.0.112&win=5.1.2600"));
        QCOMPARE(shell.opened.last().showCommand, 1);
        SetProgramIdentity({QStringLiteral("TarnP@st"), QString(), QString(), {3, 2, 37}});
        MailToMaker();
        // The mail subject shows only "V3.2" for version 3.2.37 and names the Windows version.
        QCOMPARE(
            shell.opened.last().target,
            QStringLiteral("mailto:") + MakerSupportAddress() +
                QStringLiteral("?subject=Ihre Software TarnP@st (V3.2) unter Windows 5.1.2600"));
        OpenMakerSite();
        QCOMPARE(shell.opened.last().target, MakerWebHost());
        // Opening the site uses show command 3, where the update link used 1.
        QCOMPARE(shell.opened.last().showCommand, 3);
        QVERIFY(MakerWebHost().endsWith(QStringLiteral(".example")));
    }

    // A wildcard pattern counts when it matches a file. Folders and hidden files do not count, and
    // a path through a missing folder gives false.
    void fileExists_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("exists");
        QTest::newRow("plain file") << "a.txt" << true;
        QTest::newRow("wildcard") << "*.txt" << true;
        QTest::newRow("folder") << "ordner" << false;
        QTest::newRow("hidden file") << ".versteckt" << false;
        QTest::newRow("missing") << "b.txt" << false;
        QTest::newRow("missing folder") << "nix/a.txt" << false;
    }
    void fileExists() {
        QFETCH(QString, pattern);
        QFETCH(bool, exists);
        QTemporaryDir folder;
        Touch(folder.filePath(QStringLiteral("a.txt")));
        Touch(folder.filePath(QStringLiteral(".versteckt")));
        QDir().mkpath(folder.filePath(QStringLiteral("ordner")));
        QCOMPARE(FileExists(folder.filePath(pattern)), exists);
        // An empty path is never reported as an existing file.
        QVERIFY(!FileExists(QString()));
    }

    void programPaths() {
        // An empty string gives "/"; a path that already ends in "/" is left unchanged.
        QCOMPARE(WithBackslash(QString()), QStringLiteral("/"));
        QCOMPARE(WithBackslash(QStringLiteral("/opt")), QStringLiteral("/opt/"));
        QCOMPARE(WithBackslash(QStringLiteral("/opt/")), QStringLiteral("/opt/"));
        QVERIFY(AppPath().endsWith(u'/'));
        QCOMPARE(ExePath(), QCoreApplication::applicationFilePath());
        // ExePath is Qt's application file path, and AppPath is its folder with a trailing "/", so
        // one is a prefix of the other.
        QVERIFY(!ExePath().endsWith(QStringLiteral(".exe")));
        QVERIFY(ExePath().startsWith(AppPath()));
    }
};

QTEST_GUILESS_MAIN(HelpAndPathsTest)
#include "tst_help_and_paths.moc"
