// What the POP3 engine needs from the window around it: the caption, the two
// buttons it switches, the list frame's caption, the preview window, the
// status line, the connection's security, the protocol log, the time-out
// timer and its progress bar. The main window implements it for real; tests
// record the calls.
#pragma once

#include <QString>

namespace kontoblick {

enum class LogColour {
    Black, // status lines, separators
    Red,   // sent commands and the connect line
    Blue,  // received data
};

enum class ConnectionSecurity {
    Unknown,     // no connection, or not known yet
    Encrypted,   // TLS
    Unencrypted, // the user agreed to log on without encryption
};

class SessionHost {
public:
    virtual ~SessionHost() = default;
    SessionHost() = default;
    SessionHost(const SessionHost&) = delete;
    SessionHost& operator=(const SessionHost&) = delete;

    virtual void SetCaption(const QString& caption) = 0;
    virtual void SetLogOnEnabled(bool enabled) = 0;  // Btn 0
    virtual void SetDeleteEnabled(bool enabled) = 0; // Btn 1
    virtual void SetListFrameCaption(const QString& caption) = 0;
    // Shows the preview window (one instance, not modal) with this content.
    virtual void ShowPreview(const QString& caption, const QString& text) = 0;
    // The first panel of the status bar.
    virtual void SetStatusText(const QString& text) = 0;
    // A progress text for the first panel while the mailbox is read. It may
    // show late, or not at all when a newer text follows soon; SetStatusText
    // replaces it at once.
    virtual void ShowProgress(const QString& text) = 0;
    // The security of the connection: a short text for the status bar and
    // its details (lines separated by LF); both empty with Unknown.
    virtual void ShowSecurity(ConnectionSecurity security, const QString& text,
                              const QString& details) = 0;

    // The protocol log: append at the end in a colour; replace the first
    // characters (`removed`, exactly as appended earlier) by `notice`.
    virtual void AppendLogText(const QString& text, LogColour colour) = 0;
    virtual void ReplaceLogStart(const QString& removed, const QString& notice) = 0;

    // The mailbox has been read to its end (the rows are complete).
    virtual void ListCompleted() {}

    // The server refused the OAuth2 access token (LogOnMethod::OAuth2). The
    // session has ended; the window may refresh the token and log on again.
    virtual void AccessTokenRefused() {}

    // The one-second tick that drives Pop3Engine::Tick, and its progress bar.
    virtual void SetTickRunning(bool running) = 0;
    virtual void SetTimeoutProgress(int seconds) = 0;
};

} // namespace kontoblick
