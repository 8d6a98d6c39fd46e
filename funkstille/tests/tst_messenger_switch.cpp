// The switch without a window: the states read from a prepared registry, the
// toggle's writes, the restart offer on closing and refused writes.
#include "MessengerSwitch.h"
#include "SwitchFixtures.h"
#include "marelkon/testing/FakeDialogs.h"
#include "marelkon/testing/FakeOsVersion.h"
#include "marelkon/testing/FakeSystemRestart.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

using namespace funkstille;
using namespace funkstille::testing;
using marelkon::RegistryRoot;
using marelkon::testing::FakeDialogs;
using marelkon::testing::FakeOsVersion;
using marelkon::testing::FakeSystemRestart;
using marelkon::testing::TestSandbox;

// Registers MessengerState so it can serve as a QTest data column and be checked with QTEST.
Q_DECLARE_METATYPE(funkstille::MessengerState)

namespace {

// What the window would show.
class RecordingHost final : public SwitchHost {
public:
    void SetToggleEnabled(bool enabled) override { toggleEnabled = enabled; }
    void SetToggleCaption(const QString& caption) override { toggleCaption = caption; }
    void SetStatusText(const QString& text) override { statusText = text; }

    // Starts true, so a row expecting a disabled toggle proves that the switch actually called
    // SetToggleEnabled(false).
    bool toggleEnabled = true;
    QString toggleCaption;
    QString statusText;
};

// One sandboxed run of the program's logic: registry files in a temporary
// folder (writes recorded), scripted dialogs, a restart that only records.
struct Run {
    // The hive is written in the body, after all members exist, so the sandbox is ready and the
    // switch has not yet read anything.
    explicit Run(const QByteArray& hive) { hivePath = PrepareMachineHive(sandbox, hive); }

    TestSandbox sandbox{FunkstilleIdentity()};
    // Wraps the sandbox's files, so the switch's registry calls go through the recorder, which
    // registryScope hands to the service lookup.
    RecordingRegistry registry{sandbox.RegistryFiles()};
    // Each scope is declared after the object it installs, so by the language's reverse
    // destruction order the scope goes before its object.
    marelkon::ScopedService<marelkon::Registry> registryScope{registry};
    FakeDialogs dialogs;
    marelkon::ScopedService<marelkon::Dialogs> dialogsScope{dialogs};
    FakeSystemRestart restart;
    marelkon::ScopedService<marelkon::SystemRestart> restartScope{restart};
    FakeOsVersion os;
    marelkon::ScopedService<marelkon::OsVersion> osScope{os};
    RecordingHost host;
    // Declared after every scope, so the switch is built with the fakes in place and destroyed
    // while they are still installed.
    MessengerSwitch messengerSwitch{host};
    QString hivePath;

    // Reads the sandbox's files directly rather than through the recorder. It returns nullopt when
    // Start is absent and otherwise its DWORD part.
    [[nodiscard]] std::optional<quint32> StoredStart() {
        const auto value = sandbox.RegistryFiles().ReadValue(
            RegistryRoot::LocalMachine, kMessengerKey, QStringLiteral("Start"));
        if (!value) {
            return std::nullopt;
        }
        return value->dword;
    }
};

} // namespace

class MessengerSwitchTest : public QObject {
    Q_OBJECT
private slots:
    // Rows without a Messenger key expect NotInstalled, a disabled toggle, the default disable
    // caption and next value 0. Every row with the key but no Start of 4 expects Enabled with next
    // value 4, including a missing or string-typed Start.
    void refreshShowsTheState_data() {
        QTest::addColumn<QByteArray>("hive");
        QTest::addColumn<MessengerState>("state");
        QTest::addColumn<bool>("toggleEnabled");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("nextStartValue");

        const auto notInstalled = MessengerState::NotInstalled;
        const auto enabled = MessengerState::Enabled;
        const auto disabled = MessengerState::Disabled;
        QTest::newRow("no hive") << QByteArray() << notInstalled << false << kDisableCaption
                                 << kGoodNewsText << 0;
        QTest::newRow("other services only")
            << QByteArray(
                   "[SYSTEM\\CurrentControlSet\\Services\\Alerter]\n\"Start\"=dword:00000004\n")
            << notInstalled << false << kDisableCaption << kGoodNewsText << 0;
        QTest::newRow("Start 2, automatic")
            << MessengerHive("\"Start\"=dword:00000002\n") << enabled << true << kDisableCaption
            << kWarningText << 4;
        QTest::newRow("Start 3, on demand")
            << MessengerHive("\"Start\"=dword:00000003\n") << enabled << true << kDisableCaption
            << kWarningText << 4;
        QTest::newRow("Start 4, disabled")
            << MessengerHive("\"Start\"=dword:00000004\n") << disabled << true << kEnableCaption
            << kNoticeText << 2;
        QTest::newRow("Start missing") << MessengerHive("\"Type\"=dword:00000020\n") << enabled
                                       << true << kDisableCaption << kWarningText << 4;
        QTest::newRow("Start unreadable as a number")
            << MessengerHive("\"Start\"=\"disabled\"\n") << enabled << true << kDisableCaption
            << kWarningText << 4;
        // Key and value names match regardless of case: an upper-case START of 4 under a
        // lower-case path still reads as Disabled.
        QTest::newRow("names in other case")
            << QByteArray(
                   "[system\\currentcontrolset\\services\\MESSENGER]\n\"START\"=dword:00000004\n")
            << disabled << true << kEnableCaption << kNoticeText << 2;
    }
    void refreshShowsTheState() {
        QFETCH(QByteArray, hive);
        Run run(hive);
        run.messengerSwitch.RefreshMessengerState();
        QTEST(run.messengerSwitch.State(), "state");
        QTEST(run.host.toggleEnabled, "toggleEnabled");
        QTEST(run.host.toggleCaption, "caption");
        QTEST(run.host.statusText, "status");
        QTEST(static_cast<int>(run.messengerSwitch.NextStartValue()), "nextStartValue");
        // A refresh alone must not write, show a box or count as a change.
        QVERIFY(!run.messengerSwitch.Changed());
        QVERIFY(run.registry.writes.isEmpty());
        QVERIFY(run.dialogs.messages.isEmpty());
    }

    void toggleWritesTheNextValue_data() {
        QTest::addColumn<QByteArray>("hive");
        QTest::addColumn<QList<int>>("writes");
        QTest::addColumn<MessengerState>("state");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("status");

        // Every row expects exactly one Start write. The same list feeds both the recorder check
        // and the StoredStart check.
        QTest::newRow("2 becomes 4") << MessengerHive("\"Start\"=dword:00000002\n") << QList<int>{4}
                                     << MessengerState::Disabled << kEnableCaption << kNoticeText;
        QTest::newRow("3 becomes 4") << MessengerHive("\"Start\"=dword:00000003\n") << QList<int>{4}
                                     << MessengerState::Disabled << kEnableCaption << kNoticeText;
        // From Start 4 the toggle writes 2, the fixed next value of the Disabled state. The value
        // is not taken from what the key held earlier.
        QTest::newRow("4 becomes 2, not the earlier 3")
            << MessengerHive("\"Start\"=dword:00000004\n") << QList<int>{2}
            << MessengerState::Enabled << kDisableCaption << kWarningText;
        // A key without Start reads as Enabled, so the toggle creates Start as DWORD 4.
        QTest::newRow("missing value is created as 4")
            << MessengerHive("\"Type\"=dword:00000020\n") << QList<int>{4}
            << MessengerState::Disabled << kEnableCaption << kNoticeText;
    }
    void toggleWritesTheNextValue() {
        QFETCH(QByteArray, hive);
        QFETCH(QList<int>, writes);
        Run run(hive);
        run.messengerSwitch.RefreshMessengerState();
        run.messengerSwitch.Toggle();
        QCOMPARE(run.registry.StartWrites(), writes);
        // The single write in each row is its last entry, so the stored value must equal what was
        // written.
        QCOMPARE(run.StoredStart(), std::optional<quint32>(writes.last()));
        QTEST(run.messengerSwitch.State(), "state");
        QTEST(run.host.toggleCaption, "caption");
        QTEST(run.host.statusText, "status");
        QVERIFY(run.host.toggleEnabled);
        QVERIFY(run.messengerSwitch.Changed());
        QVERIFY(run.dialogs.messages.isEmpty());
        // Other values of the key stay as they were.
        QFile file(run.hivePath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().contains("\"Type\"=dword:00000020"), hive.contains("\"Type\""));
    }

    // Without the key the toggle must not even create the hive file, and with no change, closing
    // asks nothing.
    void toggleWithoutTheServiceWritesNothing() {
        Run run({});
        run.messengerSwitch.RefreshMessengerState();
        run.messengerSwitch.Toggle();
        QVERIFY(run.registry.writes.isEmpty());
        QVERIFY(!QFileInfo::exists(run.hivePath));
        QCOMPARE(run.messengerSwitch.State(), MessengerState::NotInstalled);
        QVERIFY(!run.messengerSwitch.Changed());
        run.messengerSwitch.QueryUnload();
        QVERIFY(run.dialogs.messages.isEmpty());
    }

    void togglingTwiceReturnsToTheFirstDisplay() {
        Run run(MessengerHive("\"Start\"=dword:00000002\n"));
        run.messengerSwitch.RefreshMessengerState();
        const QString firstStatus = run.host.statusText;
        const QString firstCaption = run.host.toggleCaption;
        run.messengerSwitch.Toggle();
        run.messengerSwitch.Toggle();
        // Starting from Start 2, the first press writes 4 and its read-back makes the next value
        // 2, which the second press writes.
        QCOMPARE(run.registry.StartWrites(), (QList<int>{4, 2}));
        QCOMPARE(run.host.statusText, firstStatus);
        QCOMPARE(run.host.toggleCaption, firstCaption);
        // Back in the Enabled state, the next value is 4 again.
        QCOMPARE(run.messengerSwitch.NextStartValue(), 4);
        QVERIFY(run.messengerSwitch.Changed());
        // No leaves the recorded restart unused. The question is still asked once, because Changed
        // stays true even though Start is back at 2.
        run.dialogs.QueueAnswer(marelkon::MessageAnswer::kNo);
        run.messengerSwitch.QueryUnload();
        QCOMPARE(run.dialogs.messages.size(), 1);
    }

    // The unchanged row queues Yes to show that an answer alone triggers nothing. The Yes rows
    // expect the flag 2 to reach the restart. They expect one privilege request on the NT platform
    // and none on the 9x family, as RestartWindows only asks when IsWinNT holds.
    void closingOffersARestartOnlyAfterAChange_data() {
        QTest::addColumn<bool>("toggle");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("platform");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QList<int>>("exitCalls");
        QTest::addColumn<int>("privilegeRequests");

        using marelkon::MessageAnswer::kNo;
        using marelkon::MessageAnswer::kYes;
        using marelkon::PlatformId::kWindows9x;
        using marelkon::PlatformId::kWindowsNt;
        QTest::newRow("unchanged") << false << kYes << kWindowsNt << false << QList<int>{} << 0;
        QTest::newRow("changed, No") << true << kNo << kWindowsNt << true << QList<int>{} << 0;
        QTest::newRow("changed, Yes") << true << kYes << kWindowsNt << true << QList<int>{2} << 1;
        QTest::newRow("changed, Yes, no privilege to enable")
            << true << kYes << kWindows9x << true << QList<int>{2} << 0;
    }
    void closingOffersARestartOnlyAfterAChange() {
        QFETCH(bool, toggle);
        QFETCH(int, answer);
        QFETCH(int, platform);
        QFETCH(bool, asked);
        Run run(MessengerHive("\"Start\"=dword:00000004\n"));
        // Set before anything runs, so the restart path sees the row's platform.
        run.os.platform = platform;
        run.messengerSwitch.RefreshMessengerState();
        if (toggle) {
            run.messengerSwitch.Toggle();
        }
        // Queued even in the row where no question is expected, so only the change decides whether
        // a box appears.
        run.dialogs.QueueAnswer(answer);
        run.messengerSwitch.QueryUnload();
        if (asked) {
            QCOMPARE(run.dialogs.messages.size(), 1);
            QCOMPARE(run.dialogs.messages[0].text, kRestartQuestion);
            QCOMPARE(run.dialogs.messages[0].style, 68);
        } else {
            QVERIFY(run.dialogs.messages.isEmpty());
        }
        QTEST(run.restart.exitCalls, "exitCalls");
        QTEST(run.restart.privilegeRequests, "privilegeRequests");
    }

    // Two ways to refuse the write: either the hive file itself or the folder holding it is made
    // read-only.
    void refusedWriteIsReportedAndIsNoChange_data() {
        QTest::addColumn<bool>("lockFolder");
        QTest::newRow("read-only hive file") << false;
        QTest::newRow("read-only registry folder") << true;
    }
    void refusedWriteIsReportedAndIsNoChange() {
        QFETCH(bool, lockFolder);
        Run run(MessengerHive("\"Start\"=dword:00000002\n"));
        // locked is the hive's folder or the hive file, and writable keeps its permissions for
        // restoring later.
        const QString locked = lockFolder ? QFileInfo(run.hivePath).absolutePath() : run.hivePath;
        const auto writable = QFile::permissions(locked);
        QVERIFY(QFile::setPermissions(locked, writable & ~(QFile::WriteOwner | QFile::WriteUser |
                                                           QFile::WriteGroup | QFile::WriteOther)));
        // Restores the permissions even when a check fails and the function returns early.
        auto unlock = qScopeGuard([&] { QFile::setPermissions(locked, writable); });
        run.messengerSwitch.RefreshMessengerState();
        run.messengerSwitch.Toggle();

        QCOMPARE(run.dialogs.messages.size(), 1);
        QCOMPARE(run.dialogs.messages[0].text, kWriteRefusedText);
        // The refusal is reported with style 16, not the restart question's 68.
        QCOMPARE(run.dialogs.messages[0].style, 16);
        // The stored value and the display stay Enabled: the failed press is no change.
        QCOMPARE(run.StoredStart(), std::optional<quint32>(2));
        QCOMPARE(run.messengerSwitch.State(), MessengerState::Enabled);
        QCOMPARE(run.host.statusText, kWarningText);
        QCOMPARE(run.host.toggleCaption, kDisableCaption);
        QVERIFY(!run.messengerSwitch.Changed());
        run.messengerSwitch.QueryUnload();
        QCOMPARE(run.dialogs.messages.size(), 1); // no restart question
        QVERIFY(run.restart.exitCalls.isEmpty());

        // Once the right is there, the same press is a change.
        unlock.dismiss();
        QVERIFY(QFile::setPermissions(locked, writable));
        // The same press now writes 4, the value the failed press tried, since the refused write
        // left the next value as it was.
        run.messengerSwitch.Toggle();
        QCOMPARE(run.StoredStart(), std::optional<quint32>(4));
        QVERIFY(run.messengerSwitch.Changed());
        // Still only the refusal box: a successful write shows no message.
        QCOMPARE(run.dialogs.messages.size(), 1);
    }
};

// Runs without a QApplication; the switch needs only its host and the faked seams.
QTEST_APPLESS_MAIN(MessengerSwitchTest)
#include "tst_messenger_switch.moc"
