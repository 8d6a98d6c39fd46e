/*
 * Connects the protocol's host interface to marelkon services for message boxes, input boxes,
 * beeps, the clipboard and opening an address in the shell. PasswordReady always answers true and
 * AddressCreated ignores its argument. ProcessPendingEvents runs the Qt event loop once, so
 * callers that wait in a loop still get timer, socket and click events delivered.
 */
#include "tarnpost/protocol/ProtocolHost.h"

#include "marelkon/Clipboard.h"
#include "marelkon/Dialogs.h"
#include "marelkon/Shell.h"

#include <QCoreApplication>

namespace tarnpost {

int ProtocolHost::MessageBox(const QString& text, int style) {
    return marelkon::MessageBox(text, style);
}

std::optional<QString> ProtocolHost::InputBox(const QString& prompt, const QString& title,
                                              const QString& defaultText) {
    return marelkon::Service<marelkon::Dialogs>().InputBox(prompt, title, defaultText);
}

void ProtocolHost::Beep() {
    marelkon::Service<marelkon::Dialogs>().Beep();
}

void ProtocolHost::PutOnClipboard(const QString& text) {
    marelkon::PutOnClipboard(text);
}

void ProtocolHost::OpenInBrowser(const QString& address, int showCommand) {
    marelkon::ShellOpen(address, showCommand);
}

bool ProtocolHost::PasswordReady() {
    return true;
}

void ProtocolHost::AddressCreated(const QString& /*address*/) {}

// RequestTransfer's cancel and reply-reading loops call this repeatedly; without it the socket
// signals and queued reports they wait for would never arrive.
void ProtocolHost::ProcessPendingEvents() {
    QCoreApplication::processEvents();
}

} // namespace tarnpost
