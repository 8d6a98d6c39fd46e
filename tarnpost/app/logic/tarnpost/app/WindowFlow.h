// The main window's flow between its tabs and pages: the tab handler with the
// log-on before the account pages, hiding and ending with the refresh of the
// address menu's list, and dial-up before and hang-up after.
//
// Contract: the window forwards the user's tab selections (never its own,
// see WindowFlowHost::SelectTab) to MyTabStrip_Click, its close box to
// CloseBox, and tells PageShown whenever ShowPage has shown a page. The flow
// keeps the window state below and acts through WindowFlowHost; the
// connection state comes from the foundation's NetState seam.
#pragma once

namespace tarnpost {

// The tabs of MyTabStrip, in order: six pages, then four commands.
namespace Tab {
inline constexpr int kStart = 1;
inline constexpr int kNew = 2;
inline constexpr int kChange = 3;
inline constexpr int kDelete = 4;
inline constexpr int kAccount = 5;
inline constexpr int kOptions = 6;
inline constexpr int kHelp = 7;
inline constexpr int kInfo = 8;
inline constexpr int kEnd = 9;
inline constexpr int kHide = 10;
inline constexpr int kCount = 10;
} // namespace Tab

class WindowFlowHost {
public:
    virtual ~WindowFlowHost() = default;
    // The busy guard of the user's actions: true (after a beep and the busy
    // text) while a request runs.
    virtual bool IsRequestBusy() = 0;
    // Selects a tab as the program; the tab handler does not see it.
    virtual void SelectTab(int tab) = 0;
    // Selects the tab, runs the page's entry action and shows the page.
    virtual void ShowPage(int tab) = 0;
    virtual void ShowHelp() = 0;
    // The about box, not modal.
    virtual void ShowAboutBox() = 0;
    // Takes the window off the screen; the program goes on.
    virtual void HideWindow() = 0;
    // RememberedRow := 0.
    virtual void ForgetRememberedRow() = 0;
    virtual void RequestAuth() = 0;
    virtual void RequestMenuList() = 0;
    // Unloads the about box and the main window: the program ends.
    virtual void QuitApplication() = 0;
};

class WindowFlow {
public:
    explicit WindowFlow(WindowFlowHost& host);

    // MyTabStrip_Click: the user selected tab 1..10.
    void MyTabStrip_Click(int tab);
    // The close box, the window menu's close or Alt+F4: hide, never end.
    void CloseBox();
    // Leaving the window; with `quit` the program ends, after the menu list
    // has been refreshed when an account page was used.
    void HideOrQuit(bool quit);
    // Before an account page: true when online, or after dialling a modem
    // connection; otherwise the user is told and false.
    bool EnsureOnline();
    // At close-down: offers to hang up a connection this program dialled.
    void OfferHangUp();
    // "Status und News abfragen": the log-on's reply shows the account
    // report, whichever page was asked for before.
    void AccountStatusAsked() { requestedTab_ = Tab::kAccount; }
    // ShowPage has shown `tab`: the tab strip returns there from a command.
    void PageShown(int tab) { currentTab_ = tab; }

    [[nodiscard]] int CurrentTab() const { return currentTab_; }
    [[nodiscard]] int RequestedTab() const { return requestedTab_; }
    [[nodiscard]] bool AccountPageUsed() const { return accountPageUsed_; }
    [[nodiscard]] bool QuitRequested() const { return quitRequested_; }
    [[nodiscard]] bool DialledHere() const { return dialledHere_; }

private:
    void PageTab(int tab);

    WindowFlowHost& host_;
    int currentTab_ = Tab::kStart;
    int requestedTab_ = 0;
    bool accountPageUsed_ = false;
    bool quitRequested_ = false;
    bool dialledHere_ = false;
};

} // namespace tarnpost
