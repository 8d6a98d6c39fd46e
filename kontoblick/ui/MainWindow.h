// Kontoblick's main window (Form1), a QMainWindow so that screen readers
// announce it as a window: message list, protocol log, buttons, time-out bar
// and status bar (status text, the connection's security, time
// and date). It hosts the POP3 engine (SessionHost), owns
// the socket, the list and the one-second tick, and forwards the user's
// events to the engine and the list. Widgets only: behaviour lives in the
// engine, the list and the layout rules.
#pragma once

#include "AccountLogOn.h"
#include "MessageList.h"
#include "OAuthNetwork.h"
#include "Pop3Engine.h"
#include "PreviewWindow.h"
#include "ProportionalLayout.h"
#include "SessionHost.h"
#include "TcpPop3Socket.h"
#include "marelkon/Twips.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTimer;

namespace kontoblick {

class MessageListView;
class ProtocolLogView;
class WidgetLayoutSurface;

class MainWindow final : public QMainWindow, public SessionHost {
    Q_OBJECT
public:
    // New rows reach the list view at most this often while reading.
    static constexpr int kRowsIntervalMs = 40;
    static constexpr int kTextIntervalMs = 250;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Start: position, layout record, caption, second banner, time-out bar,
    // then the command line (`arguments` without the program's name).
    void Load(const QStringList& arguments);
    // True once the window has run its exit (e.g. started with "/hangup").
    [[nodiscard]] bool HasExited() const { return exited_; }

    [[nodiscard]] Pop3Engine& Engine() { return engine_; }
    [[nodiscard]] MessageList& List() { return list_; }
    [[nodiscard]] MessageListView* ListView() const { return listView_; }
    [[nodiscard]] PreviewWindow* Preview() const { return preview_; }
    [[nodiscard]] QPushButton* Button(int index) const;
    [[nodiscard]] bool CommandLineMode() const { return commandLineMode_; }
    [[nodiscard]] AccountLogOn& AccountSession() { return accountLogOn_; }

    // SessionHost
    void SetCaption(const QString& caption) override;
    void SetLogOnEnabled(bool enabled) override;
    void SetDeleteEnabled(bool enabled) override;
    void SetListFrameCaption(const QString& caption) override;
    void ShowPreview(const QString& caption, const QString& text) override;
    void SetStatusText(const QString& text) override;
    void ShowProgress(const QString& text) override;
    void ShowSecurity(ConnectionSecurity security, const QString& text,
                      const QString& details) override;
    void AppendLogText(const QString& text, LogColour colour) override;
    void ReplaceLogStart(const QString& removed, const QString& notice) override;
    void ListCompleted() override;
    void AccessTokenRefused() override;
    void SetTickRunning(bool running) override;
    void SetTimeoutProgress(int seconds) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    QPushButton* AddButton(int index, const QString& caption, QWidget* container,
                           const marelkon::TwipsRect& rect);
    void ButtonClicked(int index);
    void ShowLogOnDialog();
    void ConfirmAndDelete();
    void ColumnClicked(int column);
    void ListDoubleClicked();
    void RunCommandLine(const QStringList& arguments);
    void ReportCommandLineError(const QString& text);
    void Unload();
    void UpdateClock();
    void FitColumns();
    // The list frame's caption and the progress text change at most every
    // kTextIntervalMs: the first change at once, the latest one at the end
    // of the interval.
    void ShowTextsWhenDue();
    void ShowWaitingTexts();

    MessageList list_;
    TcpPop3Socket socket_;
    Pop3Engine engine_;
    OAuthNetwork oauthNetwork_;
    AccountLogOn accountLogOn_;
    ProportionalLayout layout_;
    std::unique_ptr<WidgetLayoutSurface> surface_;

    QGroupBox* frame2_ = nullptr;
    QGroupBox* frame3_ = nullptr;
    QWidget* frame4_ = nullptr;
    QWidget* frame5_ = nullptr;
    QWidget* frame6_ = nullptr;
    MessageListView* listView_ = nullptr;
    ProtocolLogView* log_ = nullptr;
    QProgressBar* tickBar_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QLabel* statusText_ = nullptr;
    QLabel* securityPanel_ = nullptr;
    QLabel* statusTime_ = nullptr;
    QLabel* statusDate_ = nullptr;
    QTimer* tick_ = nullptr;
    QTimer* clock_ = nullptr;
    QTimer* rowsTimer_ = nullptr;
    // Digits of the highest row number the columns were last fitted to.
    int fittedDigits_ = 1;
    QTimer* textTimer_ = nullptr;
    std::optional<QString> waitingFrameCaption_;
    std::optional<QString> waitingProgress_;
    QPointer<PreviewWindow> preview_;
    std::map<int, QPushButton*> buttons_;

    bool commandLineMode_ = false;
    bool hangupRequested_ = false;
    bool exited_ = false;
};

} // namespace kontoblick
