/*
 * Builds the main window's widgets at their designed twips places and wires them to the POP3
 * engine, the message list and the account log-on. The constructor links the socket, the engine,
 * the OAuth network and the account log-on to one another. It then sets up four timers: the
 * engine's one-second tick, which runs only while SetTickRunning allows it; a one-second clock
 * that also drives the engine's idle tick; a single-shot timer that releases waiting list rows;
 * and a single-shot timer that throttles the frame caption and progress text. Load must follow
 * construction, because it records the layout of the built controls before the command line can
 * start a log-on or close the window. The engine reports back through the SessionHost methods, and
 * Unload does the closing work once.
 */
#include "MainWindow.h"

#include "CommandLine.h"
#include "ContentColumnWidths.h"
#include "LoginDialog.h"
#include "MainWindowDesign.h"
#include "MessageListView.h"
#include "PreviewWindow.h"
#include "ProtocolLogView.h"
#include "WidgetLayoutSurface.h"
#include "marelkon/AboutBox.h"
#include "marelkon/Dialogs.h"
#include "marelkon/HelpAndLinks.h"
#include "marelkon/MakerBanner.h"
#include "marelkon/NetState.h"
#include "marelkon/ProgramIdentity.h"
#include "marelkon/TextConstants.h"
#include "marelkon/TwipsGeometry.h"
#include "marelkon/WidgetPlacement.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

namespace kontoblick {

using marelkon::PlaceAtTwips;

// The initialiser order follows the member order in the header: list_ and socket_ exist before
// engine_ takes references to them, and engine_ and oauthNetwork_ exist before accountLogOn_. The
// timers are children of the window, so Qt deletes them with it.
MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , engine_(*this, socket_, list_)
    , accountLogOn_(engine_, oauthNetwork_)
    , tick_(new QTimer(this))
    , clock_(new QTimer(this))
    , rowsTimer_(new QTimer(this))
    , textTimer_(new QTimer(this)) {
    setObjectName(QStringLiteral("Form1"));
    // From here on the socket reports to the engine; the destructor breaks this link before
    // anything is torn down.
    socket_.SetEngine(&engine_);
    // The OAuth network works on the log-on's own flow and reads the time through
    // AccountLogOn::CurrentSeconds.
    oauthNetwork_.SetFlow(&accountLogOn_.Flow(), AccountLogOn::CurrentSeconds);
    // No session started: the user may try again.
    accountLogOn_.SetOnEnded([this] { SetLogOnEnabled(true); });
    BuildControls();

    // While a mailbox is read, the views catch up in batches.
    list_.SetBatchedInserts(true);
    // Each rowsWaiting signal starts the single-shot timer (qOverload<> picks QTimer's
    // argument-free start), and its timeout makes the list show the rows that are waiting.
    rowsTimer_->setSingleShot(true);
    rowsTimer_->setInterval(kRowsIntervalMs);
    connect(&list_, &MessageList::rowsWaiting, rowsTimer_, qOverload<>(&QTimer::start));
    connect(rowsTimer_, &QTimer::timeout, &list_, &MessageList::ShowWaitingRows);
    // While rows arrive the number column widens when the numbers gain a
    // digit: a handful of fittings per mailbox, none per row or batch.
    connect(&list_, &QAbstractItemModel::rowsInserted, this, [this] {
        // The number of digits in the row count: 99 rows give 2, and the 100th row gives 3, which
        // is more than the fitted 2 and so refits once.
        const auto digits = static_cast<int>(QString::number(list_.rowCount()).size());
        if (digits > fittedDigits_) {
            fittedDigits_ = digits;
            FitColumns();
        }
    });
    // After a reset the next mailbox starts again from one digit, so its first rows refit the
    // columns.
    connect(&list_, &QAbstractItemModel::modelReset, this, [this] { fittedDigits_ = 1; });
    textTimer_->setSingleShot(true);
    textTimer_->setInterval(kTextIntervalMs);
    // If a text arrived during the interval, it is shown and the interval starts again. If nothing
    // waited, the timer stays stopped, so ShowTextsWhenDue shows the next change at once.
    connect(textTimer_, &QTimer::timeout, this, [this] {
        if (waitingFrameCaption_ || waitingProgress_) {
            ShowWaitingTexts();
            textTimer_->start();
        }
    });

    // The engine's tick is only started and stopped by SetTickRunning; the clock below runs for
    // the window's whole life.
    tick_->setInterval(1000);
    connect(tick_, &QTimer::timeout, this, [this] { engine_.Tick(); });
    clock_->setInterval(1000);
    connect(clock_, &QTimer::timeout, this, &MainWindow::UpdateClock);
    connect(clock_, &QTimer::timeout, this, [this] { engine_.IdleTick(); });
    clock_->start();
    // The time and date are filled in at once rather than after the first second.
    UpdateClock();
}

MainWindow::~MainWindow() {
    // The socket must not report to an engine that is going away.
    socket_.SetEngine(nullptr);
    socket_.Close();
}

// Names the button "Btn<index>", sends its clicks to ButtonClicked with that index and records it
// in buttons_. Later code such as buttons_[0] and buttons_[1] relies on BuildControls having added
// those indices.
QPushButton* MainWindow::AddButton(int index, const QString& caption, QWidget* container,
                                   const marelkon::TwipsRect& rect) {
    auto* button = new QPushButton(caption, container);
    button->setObjectName(QStringLiteral("Btn%1").arg(index));
    PlaceAtTwips(button, rect);
    connect(button, &QPushButton::clicked, this, [this, index] { ButtonClicked(index); });
    buttons_[index] = button;
    return button;
}

void MainWindow::BuildControls() {
    // The designed client size is converted to pixels and also becomes the minimum, so the window
    // never shrinks below its design.
    resize(marelkon::TwipsToPixels(design::kMainWidth, design::kMainHeight));
    setMinimumSize(size());
    // The controls keep their designed places inside the client area.
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("Client"));
    setCentralWidget(client);

    frame2_ = new QGroupBox(QStringLiteral("Nachrichtenübersicht"), client);
    frame2_->setObjectName(QStringLiteral("Frame2"));
    PlaceAtTwips(frame2_, design::kFrame2);
    listView_ = new MessageListView(frame2_);
    listView_->setModel(&list_);
    PlaceAtTwips(listView_, design::kList);
    // This fitting runs before the layout has a record, so it only sets and stores the widths; the
    // layout is applied later, once a record exists.
    FitColumns();
    connect(listView_, &MessageListView::columnClicked, this, &MainWindow::ColumnClicked);
    connect(listView_, &MessageListView::doubleClickedAnywhere, this,
            &MainWindow::ListDoubleClicked);
    // Space or Enter in the view toggles the marks of the selected rows in the list.
    connect(listView_, &MessageListView::toggleMarksPressed, this,
            [this] { list_.ToggleMarks(*listView_->selectionModel()); });
    connect(listView_, &MessageListView::previewPressed, this, &MainWindow::ListDoubleClicked);
    // The Delete key acts only while the delete button is enabled, so the keyboard follows the
    // same rule as the button.
    connect(listView_, &MessageListView::deletePressed, this, [this] {
        if (buttons_[1]->isEnabled()) {
            ConfirmAndDelete();
        }
    });

    frame4_ = new QWidget(frame2_);
    frame4_->setObjectName(QStringLiteral("Frame4"));
    PlaceAtTwips(frame4_, design::kFrame4);
    QFont small(QStringLiteral("Arial"));
    small.setPointSizeF(7);
    // The selection buttons 2 to 6 have no case of their own in ButtonClicked; their index goes to
    // the list's ChangeSelection.
    for (const design::ButtonDesign& button : design::kSelectionButtons) {
        AddButton(button.index, QString::fromUtf8(button.caption), frame4_, button.rect)
            ->setFont(small);
    }

    frame3_ = new QGroupBox(QStringLiteral("Kommunikationsprotokoll"), client);
    frame3_->setObjectName(QStringLiteral("Frame3"));
    PlaceAtTwips(frame3_, design::kFrame3);
    log_ = new ProtocolLogView(frame3_);
    PlaceAtTwips(log_, design::kLog);

    frame6_ = new QWidget(client);
    frame6_->setObjectName(QStringLiteral("Frame6"));
    PlaceAtTwips(frame6_, design::kFrame6);
    tickBar_ = new QProgressBar(frame6_);
    tickBar_->setObjectName(QStringLiteral("TickBar"));
    tickBar_->setToolTip(QStringLiteral("Zeit bis Time-Out"));
    tickBar_->setAccessibleName(QStringLiteral("Zeit bis Time-Out"));
    tickBar_->setTextVisible(false);
    PlaceAtTwips(tickBar_, design::kTickBar);
    auto* banner =
        new marelkon::MakerBanner(marelkon::MakerBanner::Orientation::Horizontal, frame6_);
    PlaceAtTwips(banner, design::kImage1);

    frame5_ = new QWidget(client);
    frame5_->setObjectName(QStringLiteral("Frame5"));
    PlaceAtTwips(frame5_, design::kFrame5);
    for (const design::ButtonDesign& button : design::kMainButtons) {
        AddButton(button.index, QString::fromUtf8(button.caption), frame5_, button.rect);
    }
    // Deleting stays disabled until the engine calls SetDeleteEnabled.
    buttons_[1]->setEnabled(false);

    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("Sbar"));
    statusBar_->setSizeGripEnabled(true);
    statusText_ = new QLabel(statusBar_);
    statusText_->setObjectName(QStringLiteral("Panel1"));
    // The security panel stays hidden until ShowSecurity reports a known security.
    securityPanel_ = new QLabel(statusBar_);
    securityPanel_->setObjectName(QStringLiteral("SecurityPanel"));
    securityPanel_->setAccessibleName(QStringLiteral("Sicherheit der Verbindung"));
    securityPanel_->hide();
    statusTime_ = new QLabel(statusBar_);
    statusTime_->setObjectName(QStringLiteral("Panel2"));
    statusDate_ = new QLabel(statusBar_);
    statusDate_->setObjectName(QStringLiteral("Panel3"));
    // The status text takes the remaining width (stretch 1); security, time and date sit at the
    // right in that order.
    statusBar_->addWidget(statusText_, 1);
    statusBar_->addPermanentWidget(securityPanel_);
    statusBar_->addPermanentWidget(statusTime_);
    statusBar_->addPermanentWidget(statusDate_);
    statusBar_->setFixedHeight(marelkon::TwipsToPixelsY(design::kStatusBar.height));
    setStatusBar(statusBar_);
    // Everything in its place before the layout is recorded and shown.
    layout()->activate();

    // Image2, hidden while the window loads.
    QWidget* secondBanner = marelkon::CreateSecondBanner(client);
    PlaceAtTwips(secondBanner, design::kImage1);

    // The surface hands the layout rules the frames, the list and the log, plus the list's header
    // for the column widths. Load and resizeEvent lay the window out only through this surface.
    surface_ = std::make_unique<WidgetLayoutSurface>(
        this,
        std::map<LayoutControl, QWidget*>{{LayoutControl::Frame2, frame2_},
                                          {LayoutControl::Frame3, frame3_},
                                          {LayoutControl::Frame4, frame4_},
                                          {LayoutControl::Frame5, frame5_},
                                          {LayoutControl::Frame6, frame6_},
                                          {LayoutControl::List, listView_},
                                          {LayoutControl::Log, log_}},
        listView_->header());
}

// Uses find rather than operator[], so asking for an unknown index returns nullptr and never adds
// an entry to buttons_.
QPushButton* MainWindow::Button(int index) const {
    const auto found = buttons_.find(index);
    return found != buttons_.end() ? found->second : nullptr;
}

void MainWindow::Load(const QStringList& arguments) {
    marelkon::RestoreWindowPosition(this);
    // The restored position and the built controls are recorded as the base for later proportional
    // layouts; kApply in resizeEvent and FitColumns works only once this record exists.
    layout_.LayoutMainWindow(*surface_, ProportionalLayout::kRecord);
    setWindowTitle(marelkon::CurrentProgram().displayName);
    marelkon::HideSecondImage(this);
    tickBar_->setMinimum(0);
    tickBar_->setValue(0);
    // The bar runs from 0 to the engine's time-out; SetTimeoutProgress moves it within that range.
    tickBar_->setMaximum(Pop3Engine::kTimeoutSeconds);
    // The command line runs last, because it may start a session or close the window at once.
    RunCommandLine(arguments);
}

// A freshly loaded account book gives the parser the account names it may recognise.
void MainWindow::RunCommandLine(const QStringList& arguments) {
    AccountBook book;
    book.Load();
    const CommandLineRequest request = ParseCommandLine(arguments, book.Names());
    switch (request.kind) {
    case CommandLineRequest::Kind::Interactive:
        return;
    case CommandLineRequest::Kind::HangUp:
        // The flag is set before close(), so that Unload passes it to ShouldAskToHangUp.
        hangupRequested_ = true;
        close();
        return;
    case CommandLineRequest::Kind::Error:
        ReportCommandLineError(request.error);
        return;
    case CommandLineRequest::Kind::LogOn: {
        // Given in full: not a kept account, and nothing is stored.
        Account given;
        given.server = request.logOn.server;
        given.port = request.logOn.port;
        given.mailbox = request.logOn.mailbox;
        // commandLineMode_ is set before the session starts; Unload passes it to
        // ShouldAskToHangUp, and CommandLineMode() exposes it.
        commandLineMode_ = true;
        accountLogOn_.Start(given, request.logOn.password, false);
        return;
    }
    case CommandLineRequest::Kind::Account:
        commandLineMode_ = true;
        // Dereferences the found account directly, so this relies on the parser returning
        // Kind::Account only for a name in book.Names().
        accountLogOn_.Start(*book.Find(request.accountName), std::nullopt, false);
        return;
    }
}

void MainWindow::ReportCommandLineError(const QString& text) {
    // Yes on the information box opens the help.
    if (marelkon::MessageBox(CommandLineErrorQuestion(text), marelkon::MessageStyle::kInformation |
                                                                 marelkon::MessageStyle::kYesNo) ==
        marelkon::MessageAnswer::kYes) {
        marelkon::ShowHelp();
    }
}

// Index 0 opens the log-on dialog, 1 deletes after asking, 20 shows the about box, 21 the help and
// 22 ends. Every other index, that is, the selection buttons 2 to 6, goes to the list's
// ChangeSelection.
void MainWindow::ButtonClicked(int index) {
    switch (index) {
    case 0:
        ShowLogOnDialog();
        break;
    case 1:
        ConfirmAndDelete();
        break;
    case 20:
        marelkon::ShowAboutBox(marelkon::AboutVariant::Freeware);
        break;
    case 21:
        marelkon::ShowHelp();
        break;
    case 22:
        close();
        break;
    default:
        list_.ChangeSelection(index, *listView_->selectionModel());
        break;
    }
}

void MainWindow::ShowLogOnDialog() {
    // A modal dialog on the stack; nothing starts unless it is accepted.
    LoginDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const Account& chosen = dialog.Chosen();
    // A password is handed over only with LogOnMethod::Password; with every other method the
    // optional stays empty.
    accountLogOn_.Start(chosen,
                        chosen.method == LogOnMethod::Password
                            ? std::optional<QString>(dialog.Data().password)
                            : std::nullopt,
                        true);
}

void MainWindow::ConfirmAndDelete() {
    // A second run while one is going on would walk the rows twice.
    if (engine_.IsListBusy()) {
        return;
    }
    // With no marks the engine is called without asking, so that it can report the empty choice.
    const int marked = list_.MarkedCount();
    if (marked == 0) {
        engine_.DeleteMarked(); // says that nothing is marked
        return;
    }
    // For example, 3 marks give "Es sind 3 Nachrichten markiert.", and the question shows this
    // line after an empty line.
    const QString count = marked == 1 ? QStringLiteral("Es ist 1 Nachricht markiert.")
                                      : QStringLiteral("Es sind ") + QString::number(marked) +
                                            QStringLiteral(" Nachrichten markiert.");
    if (marelkon::MessageBox(QStringLiteral("Alle markierten Nachrichten löschen?") +
                                 marelkon::kCRLF + marelkon::kCRLF + count,
                             marelkon::MessageStyle::kQuestion | marelkon::MessageStyle::kYesNo) ==
        marelkon::MessageAnswer::kYes) {
        engine_.DeleteMarked();
    }
}

// Columns come in 1-based from the view, so the sort indicator uses column - 1. For example,
// Ctrl+2 gives column 2 and marks header section 1. Clicks are ignored while the engine is busy
// with the list.
void MainWindow::ColumnClicked(int column) {
    if (engine_.IsListBusy()) {
        return;
    }
    list_.ColumnClick(column);
    listView_->header()->setSortIndicatorShown(list_.IsSorted());
    listView_->header()->setSortIndicator(column - 1, list_.Order());
}

void MainWindow::ListDoubleClicked() {
    if (engine_.IsListBusy()) {
        return;
    }
    // Only a positive message number is sent as a preview request; anything else means there is
    // nothing to preview.
    const qint64 number = list_.PreviewNumber(*listView_->selectionModel());
    if (number > 0) {
        engine_.RequestPreview(number);
    }
}

void MainWindow::SetCaption(const QString& caption) {
    setWindowTitle(caption);
}

void MainWindow::SetLogOnEnabled(bool enabled) {
    buttons_[0]->setEnabled(enabled);
}

void MainWindow::SetDeleteEnabled(bool enabled) {
    buttons_[1]->setEnabled(enabled);
}

void MainWindow::SetListFrameCaption(const QString& caption) {
    // The caption only waits here; ShowTextsWhenDue or the text timer puts it into the frame.
    waitingFrameCaption_ = caption;
    ShowTextsWhenDue();
}

// An idle timer means the last text is at least one interval old, so this one shows now and opens
// a new interval. While the timer runs, the text stays waiting. For example, with three captions
// within 250 ms, the first shows at once, the third replaces the second, and the third shows when
// the interval ends.
void MainWindow::ShowTextsWhenDue() {
    if (!textTimer_->isActive()) {
        ShowWaitingTexts();
        textTimer_->start();
    }
}

void MainWindow::ShowWaitingTexts() {
    if (waitingFrameCaption_) {
        // std::exchange empties the waiting slot, so each waiting text is shown only once.
        frame2_->setTitle(*std::exchange(waitingFrameCaption_, std::nullopt));
    }
    if (waitingProgress_) {
        statusText_->setText(*std::exchange(waitingProgress_, std::nullopt));
    }
}

void MainWindow::ShowPreview(const QString& caption, const QString& text) {
    // QPointer turns null once the preview window is gone, so a new one is made; otherwise the one
    // window is reused and brought to the front.
    if (preview_.isNull()) {
        preview_ = new PreviewWindow(this);
    }
    preview_->SetContent(caption, text);
    preview_->show();
    preview_->raise();
    preview_->activateWindow();
}

void MainWindow::SetStatusText(const QString& text) {
    // A step's own text: the frame's latest caption shows with it.
    waitingProgress_.reset();
    ShowWaitingTexts();
    statusText_->setText(text);
}

void MainWindow::ShowProgress(const QString& text) {
    // Progress text is throttled in the same way as the frame caption.
    waitingProgress_ = text;
    ShowTextsWhenDue();
}

void MainWindow::ShowSecurity(ConnectionSecurity security, const QString& text,
                              const QString& details) {
    securityPanel_->setText(text);
    // A label's text is not its accessible name once a name is set.
    securityPanel_->setAccessibleName(QStringLiteral("Sicherheit der Verbindung: ") + text);
    securityPanel_->setToolTip(details);
    securityPanel_->setAccessibleDescription(details);
    // Plain text is the exception the user agreed to; it stays in sight.
    securityPanel_->setStyleSheet(security == ConnectionSecurity::Unencrypted
                                      ? QStringLiteral("color: #b00000; font-weight: bold;")
                                      : QString());
    // Unknown security hides the panel; every other value shows it.
    securityPanel_->setVisible(security != ConnectionSecurity::Unknown);
}

void MainWindow::AppendLogText(const QString& text, LogColour colour) {
    log_->Append(text, colour);
}

void MainWindow::ReplaceLogStart(const QString& removed, const QString& notice) {
    log_->ReplaceStart(removed, notice);
}

void MainWindow::ListCompleted() {
    FitColumns();
}

void MainWindow::AccessTokenRefused() {
    accountLogOn_.AccessTokenRefused();
}

void MainWindow::FitColumns() {
    // The designed widths in twips are converted to pixels as the lower bound that
    // FitContentColumns starts from.
    ColumnWidths designed{};
    for (size_t column = 0; column < designed.size(); ++column) {
        designed[column] = marelkon::TwipsToPixelsX(design::kColumnWidths[column]);
    }
    const ColumnWidths widths = FitContentColumns(*listView_, designed);
    // Sections 1 to 3 (columns 2 to 4) get the fitted widths, which are also stored in the layout,
    // so that a later proportional layout keeps them.
    for (const auto& [control, section] :
         {std::pair{LayoutControl::Column2, 1}, std::pair{LayoutControl::Column3, 2},
          std::pair{LayoutControl::Column4, 3}}) {
        listView_->setColumnWidth(section, widths[static_cast<size_t>(section)]);
        layout_.SetStoredWidth(control, widths[static_cast<size_t>(section)]);
    }
    // Laying out while minimised would work from the minimised size, so it waits for a normal
    // size; before the record exists there is nothing to apply.
    if (layout_.HasRecord() && !isMinimized()) {
        layout_.LayoutMainWindow(*surface_, ProportionalLayout::kApply);
    }
}

void MainWindow::SetTickRunning(bool running) {
    if (running) {
        tick_->start();
    } else {
        tick_->stop();
    }
}

void MainWindow::SetTimeoutProgress(int seconds) {
    tickBar_->setValue(seconds);
}

void MainWindow::UpdateClock() {
    const QDateTime now = QDateTime::currentDateTime();
    statusTime_->setText(now.toString(QStringLiteral("HH:mm")));
    statusDate_->setText(now.toString(QStringLiteral("dd.MM.yyyy")));
}

// Like FitColumns, this applies the layout only with a record and only when the window is not
// minimised.
void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (!isMinimized() && layout_.HasRecord()) {
        layout_.LayoutMainWindow(*surface_, ProportionalLayout::kApply);
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    Unload();
    // Closing is never refused; Unload has done its work by now.
    event->accept();
}

void MainWindow::Unload() {
    // exited_ makes Unload run only once and is what HasExited reports.
    if (exited_) {
        return;
    }
    exited_ = true;
    // No QUIT: the server keeps every message not deleted by a deletion run.
    socket_.Close();
    tick_->stop();
    // The hang-up question comes only when ShouldAskToHangUp says so for the net state, the
    // hang-up request, whether the engine dialled and command-line mode; the line is hung up only
    // on Yes.
    if (ShouldAskToHangUp(marelkon::IsNetConnectOnline(), marelkon::IsNetConnectViaModem(),
                          hangupRequested_, engine_.DialledHere(), commandLineMode_) &&
        marelkon::MessageBox(QStringLiteral("Soll die Internetverbindung beendet werden?"),
                             marelkon::MessageStyle::kQuestion | marelkon::MessageStyle::kYesNo) ==
            marelkon::MessageAnswer::kYes) {
        marelkon::HangUpInternet();
    }
    // The position is saved for RestoreWindowPosition at the next start, and any open preview and
    // about box close with the window.
    marelkon::SaveWindowPosition(this);
    if (!preview_.isNull()) {
        preview_->close();
    }
    marelkon::CloseAboutBox();
}

} // namespace kontoblick
