// One Tarnpost main window for a test: on the offscreen platform, talking to
// the scripted local service through the real HTTP transfer, with settings,
// registry and autostart in a sandbox, scripted dialogs, and recording
// clipboard, shell, connection state, program start and tray icon. Nothing
// of the user's files, clipboard or processes is touched.
//
//   WindowRig rig;
//   QVERIFY(rig.Start());            // Form_Load with the given command line
//   rig.LogOn();                     // main address and password typed in
//   rig.server.QueueFields(kAuthOk);
//   rig.ClickTab(Tab::kAccount);
//   QVERIFY(rig.WaitUntilIdle());
#pragma once

#include "marelkon/AboutBox.h"
#include "marelkon/SettingsStore.h"
#include "marelkon/testing/FakeClipboard.h"
#include "marelkon/testing/FakeDialogs.h"
#include "marelkon/testing/FakeNetState.h"
#include "marelkon/testing/FakeShell.h"
#include "marelkon/testing/TestSandbox.h"
#include "tarnpost/app/CommandTabBar.h"
#include "tarnpost/app/MainWindow.h"
#include "tarnpost/app/ProgramStarter.h"
#include "tarnpost/app/TrayIcon.h"
#include "tarnpost/protocol/CurlHttpTransfer.h"
#include "tarnpost/testing/ScriptedServiceServer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>

#include <memory>

namespace tarnpost::testing {

// A reply to "auth": Silber, 10 free and 3 active addresses, version 3.2.
inline const QString kAuthOk = QStringLiteral("0:x:250:10:3:3.2\nNeuigkeiten");
inline const QString kMainAddress = QStringLiteral("ich@example.org");
inline const QString kPassword = QStringLiteral("geheim");

class FakeTrayIcon final : public TrayIcon {
public:
    bool available = true;
    int adds = 0;
    int removes = 0;
    QIcon icon;
    QString toolTip;
    QStringList messages; // ShowMessage

    bool IsAvailable() const override { return available; }
    void Add(const QIcon& newIcon, const QString& newToolTip) override {
        ++adds;
        icon = newIcon;
        toolTip = newToolTip;
    }
    void Remove() override { ++removes; }
    void ShowMessage(const QString& text) override { messages.append(text); }
    void PressLeft() { emit leftPressed(); }
    void PressRight() { emit rightPressed(); }
    void Appear() {
        available = true;
        emit availabilityChanged(true);
    }
};

class FakeProgramStarter final : public ProgramStarter {
public:
    bool succeeds = true;
    QList<QStringList> started; // program, then its arguments

    bool StartDetached(const QString& program, const QStringList& arguments) override {
        started.append(QStringList{program} + arguments);
        return succeeds;
    }
};

struct WindowRig {
    marelkon::testing::TestSandbox sandbox;
    marelkon::testing::FakeDialogs dialogs;
    marelkon::ScopedService<marelkon::Dialogs> dialogsScope{dialogs};
    marelkon::testing::FakeClipboard clipboard;
    marelkon::ScopedService<marelkon::Clipboard> clipboardScope{clipboard};
    marelkon::testing::FakeShell shell;
    marelkon::ScopedService<marelkon::Shell> shellScope{shell};
    marelkon::testing::FakeNetState net;
    marelkon::ScopedService<marelkon::NetState> netScope{net};
    FakeProgramStarter starter;
    marelkon::ScopedService<ProgramStarter> starterScope{starter};
    ScriptedServiceServer server;
    CurlHttpTransfer http;
    FakeTrayIcon tray;
    std::unique_ptr<MainWindow> window;
    int ended = 0; // programEnded

    WindowRig() = default;
    WindowRig(const WindowRig&) = delete;
    WindowRig& operator=(const WindowRig&) = delete;
    ~WindowRig() {
        marelkon::CloseAboutBox();
        window.reset();
    }

    // Form_Load with `commandLine`; the window is active when shown.
    bool Start(const QString& commandLine = {}) {
        if (!server.Listen()) {
            return false;
        }
        window = std::make_unique<MainWindow>(http, tray, server.Settings(), commandLine);
        QObject::connect(window.get(), &MainWindow::programEnded, [this] { ++ended; });
        window->Form_Load();
        if (window->isVisible() && !window->isMinimized()) {
            window->activateWindow();
            return QTest::qWaitForWindowActive(window.get());
        }
        return true;
    }

    template <class Widget = QWidget>
    Widget* Child(const QString& name) const {
        auto* child = window->findChild<Widget*>(name);
        if (child == nullptr) {
            qFatal("no control %s", qPrintable(name));
        }
        return child;
    }
    QString Text(const QString& lineEdit) const { return Child<QLineEdit>(lineEdit)->text(); }
    CommandTabBar* Tabs() const { return Child<CommandTabBar>(QStringLiteral("MyTabStrip")); }
    // The shown page, 0 to 5.
    int Layer() const { return Child<QStackedWidget>(QStringLiteral("Layers"))->currentIndex(); }
    QString Status() const { return Child<QLabel>(QStringLiteral("StatusPanel"))->text(); }

    // The user clicks tab 1..10.
    void ClickTab(int tab) const {
        QTest::mouseClick(Tabs(), Qt::LeftButton, {}, Tabs()->tabRect(tab - 1).center());
    }
    void ClickButton(int index) const {
        QTest::mouseClick(Child<QPushButton>(QStringLiteral("Btn") + QString::number(index)),
                          Qt::LeftButton);
    }
    // The user types the account's main address and password.
    void LogOn() const {
        Child<QLineEdit>(QStringLiteral("TPUserTB"))->setText(kMainAddress);
        Child<QLineEdit>(QStringLiteral("TPPassTB"))->setText(kPassword);
    }

    // Processes events until no request runs or waits to be read (bounded).
    [[nodiscard]] bool WaitUntilIdle() const {
        return QTest::qWaitFor([this] { return !window->Client().Transfer().IsActive(); }, 10000);
    }
    // The command words the service received, in order.
    QStringList CommandWords() const {
        QStringList words;
        for (const QStringList& command : server.Commands()) {
            words.append(command.value(0));
        }
        return words;
    }
    static QString Stored(const QString& key) {
        return marelkon::GetAppSetting(key, QStringLiteral("<none>"));
    }
};

} // namespace tarnpost::testing
