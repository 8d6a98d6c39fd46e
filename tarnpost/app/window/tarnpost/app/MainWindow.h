// Tarnpost's main window Form1 "TarnP@st": the banner, the tab strip with six
// pages and four commands, the pages (Layer 0 to 5), the status bar, the
// one-second Ticker, and the tray icon with the address menu.
//
// Life: construct, then Form_Load (start-up in its thirteen steps; nothing
// is stored before its end). The close box hides the window; the program
// ends through QuitApplication (with its close handling: the question during
// a transfer, CancelRequest, CloseDown) or EndProgram (at once), and then
// emits programEnded for main() to leave the event loop.
//
// The window is thin: the pages are built by their own classes, the tab
// decisions live in WindowFlow, the protocol reaches the window through
// WindowProtocolHost, and the service's requests through ServiceClient.
#pragma once

#include "tarnpost/app/AddressLists.h"
#include "tarnpost/app/AddressPopupMenu.h"
#include "tarnpost/app/ButtonArray.h"
#include "tarnpost/app/MailDomains.h"
#include "tarnpost/app/PurposeNotes.h"
#include "tarnpost/app/SettingsFields.h"
#include "tarnpost/app/SpokenStatus.h"
#include "tarnpost/app/WindowFlow.h"
#include "tarnpost/app/WindowProtocolHost.h"
#include "tarnpost/protocol/HttpTransfer.h"
#include "tarnpost/protocol/ServiceClient.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPoint>
#include <QTimer>

class QStackedWidget;

namespace tarnpost {

class AccountPage;
class AddressPickerDialog;
class ChangePage;
class CommandTabBar;
class DeletePage;
class NewAddressPage;
class OptionsPage;
class StatusPanels;
class TrayIcon;
class WelcomePage;

class MainWindow final : public QMainWindow, private WindowFlowHost, private AddressListHost {
    Q_OBJECT
public:
    // `http` and `tray` must outlive the window. `commandLine` is the
    // program's arguments as one text (CommandLineText).
    MainWindow(HttpTransfer& http, TrayIcon& tray, ServiceSettings settings, QString commandLine,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    void Form_Load();

    // Selects tab 1..6, runs the page's entry action and shows the page.
    void ShowPage(int tab) override;
    // Makes Layer 0..5 visible and the other five invisible.
    void ShowLayer(int layer);
    void SetStatusText(const QString& text) override;
    // The user stops waiting for the running request (Esc, or the status
    // bar's "Abbrechen").
    void CancelWaitingRequest();
    // The one-second tick: status-line aging, watchdog, clock.
    void Ticker_Timer();

    // The tray icon's left press: the address menu at the mouse. A list too
    // long for the menu on the screen opens the searchable picker instead.
    void ShowAddressMenu();
    // The same from the window (its command, Ctrl+M): below the tab strip.
    void ShowAddressMenuFromWindow();
    // A later start of Tarnpost handed its command line over: "--menu" opens
    // the address menu, "/AUTOSTART" changes nothing, anything else brings
    // the window forward. `activationToken` is the later start's leave to
    // take the focus on Wayland (empty where the compositor gives none).
    void CommandLineHandedOver(const QString& commandLine, const QString& activationToken = {});
    // The tray icon's right press: hide when visible, otherwise show.
    void ToggleMainWindow();
    // Shows the window, not modal (also "&Öffnen" of the menu).
    void ShowMainWindow();
    // The address menu is built and laid out before the tray is pressed
    // (thousands of entries take longer than a press may): the stored list,
    // the mode or the notes changed, so it is prepared again when idle.
    void AddressMenuSourceChanged();
    // Tells that `address` is on the clipboard: in the status line, or at
    // the tray icon while the window is hidden.
    void TellOnClipboard(const QString& address);

    void QuitApplication() override;
    // Hang-up offer, tray icon removal, window position; once.
    void CloseDown();
    // Ends the program at once, without the close handling.
    void EndProgram();

    [[nodiscard]] ServiceClient& Client() { return client_; }
    [[nodiscard]] const WindowFlow& Flow() const { return flow_; }
    [[nodiscard]] AddressLists& Lists() { return lists_; }
    [[nodiscard]] AddressPopupMenu& Popup() { return popup_; }
    // The picker, once a list has needed it; nullptr before.
    [[nodiscard]] AddressPickerDialog* Picker() const { return picker_; }

signals:
    // The program has ended: leave the event loop.
    void programEnded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    friend class WindowProtocolHost;

    void BuildControls(const MailDomains& domains);
    QWidget* BuildBanner();
    void BuildTabStrip();
    QWidget* BuildPages(const MailDomains& domains);
    void ArrangeWindow();
    void LoadSettings();
    void NoteIfPasswordsOnlyScrambled();
    void Btn_Click(int index);
    void ProxySwitched(const RestartCommand& restart);
    void PrepareAddressMenu();
    // Shows "Abbrechen" exactly while a request runs, checked once the
    // current event is done (a request starts and ends inside one).
    void QueueCancelButtonUpdate();
    void AddressMenuHiding();
    // `fromOutside`: asked for by the tray's host or a later start, not by
    // an input event in this window.
    void OpenAddressMenuAt(const QPoint& position, bool fromOutside);

    // WindowFlowHost
    bool IsRequestBusy() override;
    void SelectTab(int tab) override;
    void ShowHelp() override;
    void ShowAboutBox() override;
    void HideWindow() override;
    void ForgetRememberedRow() override;
    void RequestAuth() override;
    void RequestMenuList() override;
    // AddressListHost
    void SetChangeButtonsEnabled(bool enabled) override;
    void ShowRowNote(const QString& text) override;

    TrayIcon& tray_;
    const QString commandLine_;
    SettingsFields fields_;
    PurposeNotes notes_;
    AddressLists lists_;
    WindowFlow flow_;
    ButtonArray buttons_;
    AddressPopupMenu popup_;
    WindowProtocolHost protocolHost_;
    ServiceClient client_;
    QTimer ticker_;

    StatusPanels* status_ = nullptr;
    CommandTabBar* tabs_ = nullptr;
    QStackedWidget* layers_ = nullptr;
    WelcomePage* welcomePage_ = nullptr;
    NewAddressPage* newPage_ = nullptr;
    ChangePage* changePage_ = nullptr;
    DeletePage* deletePage_ = nullptr;
    AccountPage* accountPage_ = nullptr;
    OptionsPage* optionsPage_ = nullptr;

    AddressPickerDialog* picker_ = nullptr;
    bool pickerNeeded_ = false; // the list is too long for the menu
    // Wayland gives a popup menu only to a window the user has just clicked
    // or typed in: asked for from outside, the addresses come in the picker,
    // a window of its own.
    const bool pickerFromOutside_;
    bool menuReady_ = false;
    QPoint menuPressPosition_;
    QElapsedTimer menuShownAt_; // invalid once the menu has closed
    bool menuPreparationQueued_ = false;
    bool cancelButtonUpdateQueued_ = false;
    SpokenResults spokenResults_; // said once the running requests have ended
    bool toldNoTray_ = false;     // once per run: the window can only be minimised
    bool unloading_ = false;
    bool closedDown_ = false;
};

} // namespace tarnpost
