// SessionHost for tests: keeps the state the window would show and the log
// as the view would hold it, and records the previews.
#pragma once

#include "SessionHost.h"

#include <QList>
#include <QString>

namespace kontoblick::testing {

// Each override only stores its arguments in the public field of the same concern, so a test
// drives a session and then reads these fields; nothing is drawn or forwarded.
class RecordingHost final : public SessionHost {
public:
    struct LogPiece {
        QString text;
        LogColour colour;
    };
    struct Preview {
        QString caption;
        QString text;
    };

    void SetCaption(const QString& text) override { caption = text; }
    void SetLogOnEnabled(bool enabled) override { logOnEnabled = enabled; }
    void SetDeleteEnabled(bool enabled) override { deleteEnabled = enabled; }
    void SetListFrameCaption(const QString& text) override { frameCaption = text; }
    void ShowPreview(const QString& previewCaption, const QString& text) override {
        previews.append({previewCaption, text});
    }
    void SetStatusText(const QString& text) override { status = text; }
    // Overwrites the same status as SetStatusText, but also counts the call, so a test can tell
    // progress texts apart from plain status texts.
    void ShowProgress(const QString& text) override {
        status = text;
        ++progressTexts;
    }
    void ShowSecurity(ConnectionSecurity shown, const QString& text,
                      const QString& details) override {
        security = shown;
        securityText = text;
        securityDetails = details;
    }
    // log holds all text joined into one string; pieces holds each call separately with its
    // colour.
    void AppendLogText(const QString& text, LogColour colour) override {
        log += text;
        pieces.append({text, colour});
    }
    // Only when the log begins with `removed` is that start swapped for `notice`: log "abcdef",
    // removed "abc", notice "…" gives "…def". Otherwise the whole log becomes a marker string, so
    // any comparison of the log then fails.
    void ReplaceLogStart(const QString& removed, const QString& notice) override {
        if (log.startsWith(removed)) {
            log.replace(0, removed.size(), notice);
        } else {
            log = QStringLiteral("<log out of step>");
        }
    }
    void AccessTokenRefused() override { ++accessTokenRefusals; }
    void SetTickRunning(bool running) override { tickRunning = running; }
    void SetTimeoutProgress(int seconds) override { progress = seconds; }

    QString caption;
    // These values hold until the session makes the matching call.
    bool logOnEnabled = true;
    bool deleteEnabled = false;
    QString frameCaption;
    QList<Preview> previews;
    QString status;
    int progressTexts = 0;
    ConnectionSecurity security = ConnectionSecurity::Unknown;
    QString securityText;
    QString securityDetails;
    QString log;
    QList<LogPiece> pieces;
    bool tickRunning = false;
    int progress = 0;
    int accessTokenRefusals = 0;
};

} // namespace kontoblick::testing
