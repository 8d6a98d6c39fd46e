#include "tarnpost/app/MainWindow.h"

#include "marelkon/AboutBox.h"
#include "marelkon/Dialogs.h"
#include "marelkon/HelpAndLinks.h"
#include "marelkon/MakerBanner.h"
#include "marelkon/ProgramIdentity.h"
#include "marelkon/RandomSource.h"
#include "marelkon/ScrambledPasswordNote.h"
#include "marelkon/SvgPicture.h"
#include "marelkon/WidgetPlacement.h"
#include "tarnpost/app/AccountPage.h"
#include "tarnpost/app/AccountTexts.h"
#include "tarnpost/app/AddressMenu.h"
#include "tarnpost/app/AddressPicker.h"
#include "tarnpost/app/AddressPickerDialog.h"
#include "tarnpost/app/ChangePage.h"
#include "tarnpost/app/CommandTabBar.h"
#include "tarnpost/app/DeletePage.h"
#include "tarnpost/app/DeleteQuestion.h"
#include "tarnpost/app/ExpiryCalendar.h"
#include "tarnpost/app/ExpiryDates.h"
#include "tarnpost/app/NewAddressPage.h"
#include "tarnpost/app/OptionsPage.h"
#include "tarnpost/app/ProgramStarter.h"
#include "tarnpost/app/SpokenStatus.h"
#include "tarnpost/app/StartOptions.h"
#include "tarnpost/app/StatusPanels.h"
#include "tarnpost/app/TrayIcon.h"
#include "tarnpost/app/WelcomePage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyleOption>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tarnpost {

namespace {

constexpr int kTickMilliseconds = 1000;

const QString kNoTrayMessage = QStringLiteral(
    "Diese Arbeitsumgebung zeigt kein Tarnpost-Symbol im Infobereich. Das Fenster wird "
    "deshalb nur minimiert.\r\rSie holen es zurück, indem Sie Tarnpost noch einmal starten; "
    "mit dem Befehl „tarnpost --menu“ öffnen Sie gleich das Adressen-Menü.");

// Wayland lets a program neither take its window back from minimized nor
// raise it without the compositor's leave (an activation token). A window
// shown anew is put in front and gets the focus, on weston as elsewhere: a
// minimized one, or one without the focus and without a token, is hidden
// first and then shown.
bool IsWayland() {
    return QGuiApplication::platformName().startsWith(u"wayland");
}

void PrepareToComeForward(QWidget* window) {
    if (!window->isVisible() || !IsWayland()) {
        return;
    }
    if (window->isMinimized() ||
        (!window->isActiveWindow() && qEnvironmentVariableIsEmpty("XDG_ACTIVATION_TOKEN"))) {
        window->hide();
    }
}

struct TabSpec {
    const char* caption;
    const char* toolTip;
};

// MyTabStrip: six pages, then four commands.
constexpr TabSpec kTabs[Tab::kCount] = {
    {"Start", "Willkommen bei Tarnpost"},
    {"Neu", "Neue Tarnpost-Adresse anlegen"},
    {"Ändern", "Verfallsdatum einer Tarnpost-Adresse ändern"},
    {"Löschen", "Eine oder mehrere Adressen löschen"},
    {"Konto", "Kontoeinstellungen und Message board"},
    {"Optionen", "Programmeinstellungen für Proxy, Autostart usw."},
    {"Hilfe", "Die komplette Online-Anleitung zu Tarnpost"},
    {"Info", "Infos über Tarnpost selbst"},
    {"Ende", "Programm komplett beenden"},
    {"Ausblenden", "Diesen Dialog ausblenden"},
};

// The frame below the tabs, drawn as the style draws a tab widget's pane.
class TabPane final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QStyleOptionTabWidgetFrame frame;
        frame.initFrom(this);
        QPainter painter(this);
        style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);
    }
};

} // namespace

MainWindow::MainWindow(HttpTransfer& http, TrayIcon& tray, ServiceSettings settings,
                       QString commandLine, QWidget* parent)
    : QMainWindow(parent)
    , tray_(tray)
    , commandLine_(std::move(commandLine))
    , lists_(*this, notes_)
    , flow_(*this)
    , buttons_([this](int index) { Btn_Click(index); })
    , protocolHost_(*this)
    , client_(http, protocolHost_, std::move(settings))
    , pickerFromOutside_(IsWayland()) {
    setObjectName(QStringLiteral("Form1"));
    setWindowIcon(marelkon::SvgIcon(QStringLiteral(":/tarnpost/tarnpost.svg")));
    BuildControls(MailDomains::FromSettings(client_.Commands().Settings()));

    connect(&tray_, &TrayIcon::leftPressed, this, &MainWindow::ShowAddressMenu);
    connect(&tray_, &TrayIcon::rightPressed, this, &MainWindow::ToggleMainWindow);
    connect(&tray_, &TrayIcon::openRequested, this, &MainWindow::ShowMainWindow);
    connect(&tray_, &TrayIcon::availabilityChanged, this,
            [this](bool available) { welcomePage_->SetTrayAvailable(available); });
    connect(&popup_, &AddressPopupMenu::openRequested, this, &MainWindow::ShowMainWindow);
    connect(&popup_, &AddressPopupMenu::addressCopied, this, &MainWindow::TellOnClipboard);
    connect(optionsPage_, &OptionsPage::menuModeChanged, this,
            &MainWindow::AddressMenuSourceChanged);
    connect(&ticker_, &QTimer::timeout, this, &MainWindow::Ticker_Timer);
    connect(status_->CancelButton(), &QToolButton::clicked, this,
            &MainWindow::CancelWaitingRequest);
    auto* menuKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_M), this);
    connect(menuKey, &QShortcut::activated, this, &MainWindow::ShowAddressMenuFromWindow);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &MainWindow::CancelWaitingRequest);
    // The session ends without closing the window: the close-down still runs.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (!closedDown_) {
            client_.Transfer().CancelRequest();
            CloseDown();
        }
    });
}

MainWindow::~MainWindow() {
    // The views show models that the lists (members) own: the widgets go
    // first.
    delete takeCentralWidget();
}

void MainWindow::BuildControls(const MailDomains& domains) {
    QWidget* banner = BuildBanner();
    BuildTabStrip();
    QWidget* pane = BuildPages(domains);
    status_ = new StatusPanels(this);
    SetChangeButtonsEnabled(false); // no rows yet

    auto* tabArea = new QVBoxLayout;
    tabArea->setContentsMargins(8, 0, 8, 6);
    tabArea->setSpacing(0);
    tabArea->addWidget(tabs_);
    tabArea->addWidget(pane, 1);
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("Central"));
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(banner);
    column->addLayout(tabArea, 1);
    setCentralWidget(central);
    setStatusBar(status_);
}

QWidget* MainWindow::BuildBanner() {
    // The program's title picture and description, the maker's banner
    // beside them and the second banner, which the load hides.
    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("TopArea"));
    auto* topImage = new marelkon::SvgPicture(QStringLiteral(":/tarnpost/titel.svg"),
                                              QStringLiteral("TarnP@st"), top);
    topImage->setObjectName(QStringLiteral("TopImage"));
    topImage->setFixedSize(topImage->sizeHint());
    auto* description = new QLabel(marelkon::CurrentProgram().description, top);
    description->setObjectName(QStringLiteral("DescriptionLabel"));
    description->setTextFormat(Qt::PlainText);
    QPalette quiet = description->palette();
    quiet.setColor(QPalette::WindowText, QColor(0x4a, 0x5a, 0x70));
    description->setPalette(quiet);
    auto* image1 = new marelkon::MakerBanner(marelkon::MakerBanner::Orientation::Horizontal, top);
    image1->setFixedSize(124, 25);
    QWidget* image2 = marelkon::CreateSecondBanner(top);
    image2->setFixedSize(52, 17);
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(8, 6, 8, 4);
    row->addWidget(topImage);
    row->addSpacing(8);
    row->addWidget(description, 0, Qt::AlignBottom);
    row->addStretch(1);
    row->addWidget(image2, 0, Qt::AlignBottom);
    row->addWidget(image1, 0, Qt::AlignBottom);
    return top;
}

void MainWindow::BuildTabStrip() {
    tabs_ = new CommandTabBar(this);
    tabs_->setObjectName(QStringLiteral("MyTabStrip"));
    tabs_->setFocusPolicy(Qt::StrongFocus); // a click takes the focus from a field
    tabs_->setAccessibleName(QStringLiteral("Seiten und Befehle"));
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
    for (const TabSpec& spec : kTabs) {
        const int index = tabs_->addTab(QString::fromUtf8(spec.caption));
        tabs_->setTabToolTip(index, QString::fromUtf8(spec.toolTip));
    }
    // Only a deliberate choice acts; choosing the page already shown again
    // changes nothing, a command tab acts every time.
    connect(tabs_, &CommandTabBar::tabChosen, this, [this](int index) {
        if (index != tabs_->currentIndex()) {
            flow_.MyTabStrip_Click(index + 1);
        }
    });
}

QWidget* MainWindow::BuildPages(const MailDomains& domains) {
    // The six Layers share one place below the tabs; one shows at a time.
    auto* pane = new TabPane(this);
    pane->setObjectName(QStringLiteral("TabPane"));
    layers_ = new QStackedWidget(pane);
    layers_->setObjectName(QStringLiteral("Layers"));
    newPage_ = new NewAddressPage(buttons_);
    changePage_ = new ChangePage(buttons_, lists_);
    deletePage_ = new DeletePage(buttons_, lists_);
    accountPage_ = new AccountPage(buttons_, fields_);
    optionsPage_ = new OptionsPage(
        fields_, domains, [this](const RestartCommand& restart) { ProxySwitched(restart); });
    welcomePage_ = new WelcomePage([this] { ShowAddressMenuFromWindow(); });
    layers_->addWidget(welcomePage_);
    layers_->addWidget(newPage_);
    layers_->addWidget(changePage_);
    layers_->addWidget(deletePage_);
    layers_->addWidget(accountPage_);
    layers_->addWidget(optionsPage_);
    auto* paneLayout = new QVBoxLayout(pane);
    paneLayout->setContentsMargins(2, 2, 2, 2);
    paneLayout->addWidget(layers_);
    return pane;
}

void MainWindow::ArrangeWindow() {
    // A fixed-size dialog: as large as the banner, the tab strip with the
    // largest page and the status bar need, the window frame around that.
    layout()->activate();
    setFixedSize(sizeHint());
}

void MainWindow::Form_Load() {
    marelkon::HideSecondImage(this);
    setWindowTitle(QStringLiteral("TarnP@st"));
    const AccountTexts texts =
        InitAccountTexts(MailDomains::FromSettings(client_.Commands().Settings()));
    accountPage_->SetHint(texts.mainAddressHint);
    newPage_->FillHostList(texts);
    marelkon::Service<marelkon::RandomSource>().ReseedFromClock();
    client_.Transfer().ShowProgress(-1);
    ArrangeWindow();
    marelkon::RestoreWindowPosition(this);
    ShowPage(Tab::kStart);
    LoadSettings();
    // "--menu" wants an address, not the window.
    const bool startedHidden = StartsHidden(commandLine_) || AsksForAddressMenu(commandLine_);
    tray_.Add(windowIcon(), TrayToolTip(marelkon::CurrentProgram().displayName));
    welcomePage_->SetTrayAvailable(tray_.IsAvailable());
    if (startedHidden) {
        // Without a notification area a hidden window could not be reached.
        if (!tray_.IsAvailable()) {
            showMinimized();
        }
    } else {
        if (IsPhoenixRestart(commandLine_)) {
            ShowPage(Tab::kOptions);
        }
        show();
    }
    fields_.SetStartupDone();
    if (AsksForAddressMenu(commandLine_)) {
        QTimer::singleShot(0, this, &MainWindow::ShowAddressMenu);
    }

    status_->ShowClock(QDateTime::currentDateTime());
    ticker_.start(kTickMilliseconds);
    // The menu is made now, so the first left press is quick.
    AddressMenuSourceChanged();
}

void MainWindow::LoadSettings() {
    const SettingsValues values = fields_.LoadSettings(notes_);
    optionsPage_->FillStartOptions(values);
    accountPage_->Fill(values);
    optionsPage_->Fill(values);
    // The store may answer "unavailable" while a password page is shown.
    for (marelkon::PasswordSetting* password :
         {&fields_.ServicePassword(), &fields_.ProxyPassword()}) {
        password->WhenLoaded(this, [this](const QString& /*text*/) {
            QTimer::singleShot(0, this, &MainWindow::NoteIfPasswordsOnlyScrambled);
        });
    }
}

void MainWindow::ShowPage(int tab) {
    SelectTab(tab);
    ServiceCommands& commands = client_.Commands();
    switch (tab) {
    case Tab::kNew:
        newPage_->EnterNewAddressPage(accountPage_->MainAddressText(), optionsPage_->Prefix(),
                                      optionsPage_->Suffix());
        break;
    case Tab::kChange:
        lists_.ChgList().Clear();
        commands.RequestChangeList();
        break;
    case Tab::kDelete:
        lists_.DelList().Clear();
        commands.RequestDeleteList();
        break;
    case Tab::kAccount:
        commands.ShowAccountReport();
        // The page shows the outcome of the log-on; it is also said.
        spokenResults_.Add(SpokenAccountReport(accountPage_->AccountReportText()));
        QueueCancelButtonUpdate();
        break;
    default:
        break;
    }
    ShowLayer(tab - 1);
    flow_.PageShown(tab);
    NoteIfPasswordsOnlyScrambled();
}

void MainWindow::NoteIfPasswordsOnlyScrambled() {
    // Said where the passwords are entered, once the secret store has failed.
    const int layer = layers_->currentIndex() + 1;
    if ((layer == Tab::kAccount || layer == Tab::kOptions) && fields_.PasswordsOnlyScrambled()) {
        marelkon::GiveScrambledPasswordNoteOnce();
    }
}

void MainWindow::ShowLayer(int layer) {
    layers_->setCurrentIndex(layer);
}

void MainWindow::SetStatusText(const QString& text) {
    status_->SetQuietStatusText(text);
    if (text == kBusyStatusText) {
        status_->Speak(text); // the user acted while a request runs: said at once
    } else if (IsSpokenStatusText(text)) {
        spokenResults_.Add(text);
    }
    QueueCancelButtonUpdate(); // every request starts and ends with a status text
}

void MainWindow::QueueCancelButtonUpdate() {
    if (cancelButtonUpdateQueued_) {
        return;
    }
    cancelButtonUpdateQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        cancelButtonUpdateQueued_ = false;
        const bool active = client_.Transfer().IsActive();
        status_->ShowCancelButton(active);
        // A command's result is spoken once its last request has ended, so
        // that the list refresh after it does not talk over it.
        if (!active) {
            if (const QString spoken = spokenResults_.Take(); !spoken.isEmpty()) {
                status_->Speak(spoken);
            }
        }
    });
}

void MainWindow::CancelWaitingRequest() {
    client_.Commands().CancelWaitingRequest();
    QueueCancelButtonUpdate();
}

void MainWindow::Ticker_Timer() {
    client_.Transfer().Form1_Ticker_Timer();
    status_->ShowClock(QDateTime::currentDateTime());
}

void MainWindow::Btn_Click(int index) {
    if (client_.Transfer().IsRequestBusy()) {
        return;
    }
    ServiceCommands& commands = client_.Commands();
    switch (index) {
    case 1:
        newPage_->NewSuggestion(optionsPage_->Prefix(), optionsPage_->Suffix());
        break;
    case 2:
        if (newPage_->ReadyToAdd()) {
            commands.RequestAdd();
        }
        break;
    case 3: {
        const QList<DeleteListRow> rows = lists_.DeleteListRows();
        const auto ticked = std::count_if(rows.begin(), rows.end(),
                                          [](const DeleteListRow& row) { return row.ticked; });
        if (ticked > 0 && !ConfirmDeletion(static_cast<int>(ticked))) {
            break;
        }
        commands.DeleteMarkedAddresses();
        break;
    }
    case 4:
        commands.RequestNewPassword();
        break;
    case 6:
        flow_.AccountStatusAsked();
        commands.RequestAuth();
        break;
    case 7:
        commands.OpenUpgradePage();
        break;
    case 8:
        if (ConfirmCalendarDay(changePage_->MyChgCal())) {
            commands.RequestDateChange(true);
        }
        break;
    case 9:
        commands.RequestDateChange(false);
        break;
    case 10:
        commands.AskNewMainAddress();
        break;
    default:
        break;
    }
}

void MainWindow::ProxySwitched(const RestartCommand& restart) {
    // The new copy opens on "Optionen"; this one ends.
    if (!marelkon::Service<ProgramStarter>().StartDetached(restart.program, restart.arguments)) {
        marelkon::MessageBox(
            QStringLiteral("Tarnpost konnte nicht neu gestartet werden. Die Einstellung ist "
                           "gespeichert und gilt ab sofort."),
            marelkon::MessageStyle::kCritical);
        return;
    }
    QuitApplication();
}

void MainWindow::ShowAddressMenu() {
    OpenAddressMenuAt(QCursor::pos(), true);
}

void MainWindow::ShowAddressMenuFromWindow() {
    OpenAddressMenuAt(tabs_->mapToGlobal(QPoint(0, tabs_->height())), false);
}

void MainWindow::OpenAddressMenuAt(const QPoint& position, bool fromOutside) {
    if (popup_.Menu() != nullptr && popup_.Menu()->isVisible()) {
        return; // a double click: the menu is open already
    }
    if (!menuReady_) {
        PrepareAddressMenu();
    }
    menuPressPosition_ = position;
    if (pickerNeeded_ || (fromOutside && pickerFromOutside_)) {
        PrepareToComeForward(picker_);
        picker_->Open(position);
        return;
    }
    QMenu* menu = popup_.Menu();
    connect(menu, &QMenu::aboutToHide, this, &MainWindow::AddressMenuHiding, Qt::UniqueConnection);
    menuShownAt_.start();
    menu->popup(position);
}

void MainWindow::CommandLineHandedOver(const QString& commandLine, const QString& activationToken) {
    if (!activationToken.isEmpty()) {
        // Qt's Wayland backend takes it from here at the next activation.
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    }
    if (AsksForAddressMenu(commandLine)) {
        ShowAddressMenu();
    } else if (!StartsHidden(commandLine)) {
        ShowMainWindow();
    }
}

void MainWindow::AddressMenuHiding() {
    // The second press of a double click on the icon lands outside the menu
    // the first press opened and closes it: it opens again, once.
    const bool secondPress = menuShownAt_.isValid() &&
                             menuShownAt_.elapsed() < QApplication::doubleClickInterval() &&
                             (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0 &&
                             (QCursor::pos() - menuPressPosition_).manhattanLength() <=
                                 QApplication::startDragDistance();
    menuShownAt_.invalidate();
    if (secondPress) {
        QTimer::singleShot(0, this, [this] {
            if (popup_.Menu() != nullptr && !popup_.Menu()->isVisible()) {
                popup_.Menu()->popup(menuPressPosition_);
            }
        });
    }
}

void MainWindow::AddressMenuSourceChanged() {
    menuReady_ = false;
    if (!menuPreparationQueued_) {
        menuPreparationQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            if (!menuReady_) {
                PrepareAddressMenu();
            }
        });
    }
}

void MainWindow::PrepareAddressMenu() {
    menuPreparationQueued_ = false;
    const AddressMenu menu = BuildAddressMenu(optionsPage_->MenuCascading());
    // Thousands of menu entries would run off the screen and take long to
    // lay out: such a list is offered in the picker, which filters it.
    pickerNeeded_ = !MenuFitsScreen(menu, AddressPickerDialog::MenuRowsThatFit(QCursor::pos()));
    if (pickerNeeded_ || pickerFromOutside_) {
        if (picker_ == nullptr) {
            picker_ = new AddressPickerDialog(this);
            connect(picker_, &AddressPickerDialog::addressCopied, this,
                    &MainWindow::TellOnClipboard);
            connect(picker_, &AddressPickerDialog::openRequested, this,
                    &MainWindow::ShowMainWindow);
        }
        picker_->SetEntries(PickerEntries(menu, notes_.NotesByAddress()));
    }
    if (!pickerNeeded_) {
        // QMenu lays its entries out once and keeps that until they change.
        (void)popup_.Rebuild(menu, notes_.NotesByAddress())->sizeHint();
    }
    menuReady_ = true;
}

void MainWindow::ToggleMainWindow() {
    if (isVisible() && !isMinimized()) {
        HideWindow();
    } else {
        ShowMainWindow();
    }
}

void MainWindow::ShowMainWindow() {
    PrepareToComeForward(this);
    if (isMinimized()) {
        showNormal();
    } else {
        show();
    }
    raise();
    activateWindow();
}

void MainWindow::TellOnClipboard(const QString& address) {
    const QString text = OnClipboardText(address);
    if (isVisible() && !isMinimized()) {
        SetStatusText(text);
    } else {
        tray_.ShowMessage(text);
    }
}

void MainWindow::QuitApplication() {
    marelkon::CloseAboutBox();
    unloading_ = true;
    if (!close()) {
        unloading_ = false; // the user kept the transfer running
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!unloading_) {
        // The user's close box: the program stays in the notification area.
        event->ignore();
        flow_.CloseBox();
        return;
    }
    RequestTransfer& transfer = client_.Transfer();
    if (transfer.IsActive()) {
        const int answer = marelkon::MessageBox(
            QStringLiteral("Die Anwendung ist noch aktiv! Wollen Sie wirklich jetzt abbrechen?"),
            marelkon::MessageStyle::kQuestion | marelkon::MessageStyle::kYesNo |
                marelkon::MessageStyle::kDefaultButton2);
        if (answer != marelkon::MessageAnswer::kYes) {
            event->ignore();
            return;
        }
        SetStatusText(QStringLiteral("Anwendung wird beendet - bitte warten ..."));
        transfer.CancelRequest();
    }
    // Form_Unload.
    transfer.CancelRequest();
    CloseDown();
    event->accept();
    emit programEnded();
}

void MainWindow::CloseDown() {
    if (closedDown_) {
        return;
    }
    closedDown_ = true;
    ticker_.stop();
    flow_.OfferHangUp();
    tray_.Remove();
    marelkon::SaveWindowPosition(this);
}

void MainWindow::EndProgram() {
    marelkon::CloseAboutBox();
    hide();
    emit programEnded();
}

bool MainWindow::IsRequestBusy() {
    return client_.Transfer().IsRequestBusy();
}

void MainWindow::SelectTab(int tab) {
    // The strip reports only the user's choices, never this.
    tabs_->setCurrentIndex(tab - 1);
}

void MainWindow::ShowHelp() {
    marelkon::ShowHelp();
}

void MainWindow::ShowAboutBox() {
    marelkon::ShowAboutBox(marelkon::AboutVariant::SpecialTarnpost);
}

void MainWindow::HideWindow() {
    // Without a notification area the window could not be shown again.
    if (tray_.IsAvailable()) {
        hide();
        return;
    }
    showMinimized();
    if (!toldNoTray_) {
        toldNoTray_ = true;
        marelkon::MessageBox(kNoTrayMessage, marelkon::MessageStyle::kInformation);
    }
}

void MainWindow::ForgetRememberedRow() {
    lists_.ForgetRememberedRow();
}

void MainWindow::RequestAuth() {
    client_.Commands().RequestAuth();
}

void MainWindow::RequestMenuList() {
    client_.Commands().RequestMenuList();
}

void MainWindow::ShowRowNote(const QString& text) {
    status_->SetQuietStatusText(text);
}

void MainWindow::SetChangeButtonsEnabled(bool enabled) {
    buttons_.At(8)->setEnabled(enabled);
    buttons_.At(9)->setEnabled(enabled);
}

} // namespace tarnpost
