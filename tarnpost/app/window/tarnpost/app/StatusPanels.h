// The main window's status bar Sbar: the status line (first panel) that
// returns to "Bereit" five ticks after its last text, the request's progress
// strip (second panel), then the time and the date.
#pragma once

#include "tarnpost/protocol/ProgressRow.h"
#include "tarnpost/protocol/StatusLineAging.h"

#include <QStatusBar>

class QDateTime;
class QLabel;
class QToolButton;

namespace tarnpost {

class AnnouncingLabel;

class StatusPanels final : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusPanels(QWidget* parent = nullptr);

    // SetStatusText: first panel := text, spoken by screen readers; the tick
    // counter restarts.
    void SetStatusText(const QString& text);
    // The same, not spoken (a text the screen reader has just read elsewhere).
    void SetQuietStatusText(const QString& text);
    // Speaks `spoken` as the status line's news; the text shown stays.
    void Speak(const QString& spoken);
    // One tick of the aging: true when the line has just turned to "Bereit".
    bool AgeStatusLine();
    // Paints the 30-pixel row (stretched to the panel's height).
    void ShowProgressRow(const ProgressRow& row);
    // The time and date panels, in the system's short formats.
    void ShowClock(const QDateTime& now);

    // The button "Abbrechen" beside the strip: shown while a request runs.
    void ShowCancelButton(bool shown);
    [[nodiscard]] QToolButton* CancelButton() const { return cancelButton_; }

    [[nodiscard]] QString StatusText() const;
    [[nodiscard]] int StatusTicks() const { return ticks_.StatusTicks(); }
    [[nodiscard]] const ProgressRow& Progress() const { return progress_; }

private:
    AnnouncingLabel* statusLabel_;
    QLabel* progressLabel_;
    QToolButton* cancelButton_;
    QLabel* timeLabel_;
    QLabel* dateLabel_;
    StatusTickCounter ticks_;
    ProgressRow progress_;
};

} // namespace tarnpost
