/*
 * Steers the main window's tab strip and its closing through a host interface. Before an account
 * page needs the service it dials a modem connection, and later it offers to hang up. Tabs from
 * kHelp onward are commands that put the strip back on the current page, and page tabs are refused
 * while a request is busy. Account pages send a log-on request whose reply shows the page. Once
 * any account page was used, hiding or quitting first requests the menu list, and the quit then
 * waits for that reply.
 */
#include "tarnpost/app/WindowFlow.h"

#include "marelkon/Dialogs.h"
#include "marelkon/NetState.h"

namespace tarnpost {

namespace {

// DialInternet's flag: force the online state.
constexpr quint32 kForceOnline = marelkon::AutodialFlag::kForceOnline;

} // namespace

WindowFlow::WindowFlow(WindowFlowHost& host)
    : host_(host) {}

void WindowFlow::MyTabStrip_Click(int tab) {
    if (tab < Tab::kStart || tab > Tab::kCount) {
        return;
    }
    if (tab >= Tab::kHelp) {
        // The tab strip never stays on a command.
        host_.SelectTab(currentTab_);
        switch (tab) {
        case Tab::kHelp:
            host_.ShowHelp();
            break;
        case Tab::kInfo:
            host_.ShowAboutBox();
            break;
        case Tab::kEnd:
            if (!host_.IsRequestBusy()) {
                HideOrQuit(true);
            }
            break;
        default: // Tab::kHide
            if (!host_.IsRequestBusy()) {
                host_.HideWindow();
                HideOrQuit(false);
            }
            break;
        }
        return;
    }
    if (host_.IsRequestBusy()) {
        host_.SelectTab(currentTab_);
        return;
    }
    PageTab(tab);
}

void WindowFlow::PageTab(int tab) {
    requestedTab_ = tab;
    // Only the start and options pages work offline; every other page needs the service.
    const bool accountPage = tab != Tab::kStart && tab != Tab::kOptions;
    if (accountPage && !EnsureOnline()) {
        host_.SelectTab(currentTab_);
        return;
    }
    // currentTab_ changes only after the connection is settled, so a failed dial leaves the strip
    // on the old page.
    currentTab_ = tab;
    host_.ForgetRememberedRow();
    if (!accountPage) {
        host_.ShowPage(tab);
        return;
    }
    // The reply shows the page asked for, or "Konto" when the log-on fails.
    accountPageUsed_ = true;
    host_.RequestAuth();
}

void WindowFlow::CloseBox() {
    if (!host_.IsRequestBusy()) {
        host_.HideWindow();
        HideOrQuit(false);
    }
}

void WindowFlow::HideOrQuit(bool quit) {
    quitRequested_ = quit;
    // No dialling is needed when the connection is already online or does not go through a modem.
    // Only then is the menu list fetched before leaving.
    const bool noDialling = marelkon::IsNetConnectOnline() || !marelkon::IsNetConnectViaModem();
    if (noDialling && accountPageUsed_) {
        // The kind-500 reply ends the program when quitRequested_ is set.
        accountPageUsed_ = false;
        host_.RequestMenuList();
    } else if (quit) {
        host_.QuitApplication();
    }
}

bool WindowFlow::EnsureOnline() {
    if (marelkon::IsNetConnectOnline() || !marelkon::IsNetConnectViaModem()) {
        return true;
    }
    if (marelkon::DialInternet(kForceOnline, true)) {
        // Remembers that this program dialled, so OfferHangUp only asks about a connection it
        // opened itself.
        dialledHere_ = true;
        return true;
    }
    marelkon::MessageBox(QStringLiteral("Abbruch, da keine Verbindung ins Internet!"),
                         marelkon::MessageStyle::kCritical);
    dialledHere_ = false;
    return false;
}

void WindowFlow::OfferHangUp() {
    if (!(marelkon::IsNetConnectOnline() && marelkon::IsNetConnectViaModem() && dialledHere_)) {
        return;
    }
    const int answer = marelkon::MessageBox(
        QStringLiteral("Soll die Internetverbindung jetzt wieder unterbrochen werden?"),
        marelkon::MessageStyle::kQuestion | marelkon::MessageStyle::kYesNo);
    if (answer == marelkon::MessageAnswer::kYes) {
        marelkon::HangUpInternet();
        dialledHere_ = false;
    }
}

} // namespace tarnpost
