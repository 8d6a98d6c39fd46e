/*
 * Builds Funkstille's fixed-size window and routes its buttons to the switch. The constructor
 * places every control at its twips rectangle and then runs the load steps: it hides the second
 * banner image, sets the title and refreshes the switch, so the switch's first report lands on
 * controls that already exist. Every button click reaches Btn_Click with its design index. The
 * toggle goes to MessengerSwitch::Toggle, and the others go to the about box, the help or closing.
 * As the switch's SwitchHost, the window puts the reported caption and status into the toggle and
 * the label.
 */
#include "MessengerWindow.h"

#include "marelkon/AboutBox.h"
#include "marelkon/HelpAndLinks.h"
#include "marelkon/MakerBanner.h"
#include "marelkon/QtDialogs.h"
#include "marelkon/TwipsGeometry.h"
#include "marelkon/WrappingPushButton.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>

namespace funkstille {

namespace {

using marelkon::PlaceAtTwips;
using marelkon::TwipsRect;

// Indexes of the button array Btn.
constexpr int kToggle = 0;
// The lower buttons keep the indexes 20 to 22 of the designed button array. Their object names
// therefore become Btn20, Btn21 and Btn22, which the window tests look up by name.
constexpr int kInfo = 20;
constexpr int kHelp = 21;
constexpr int kEnd = 22;

QGroupBox* AddFrame(QWidget* parent, const QString& name, const QString& caption,
                    const TwipsRect& rect) {
    auto* frame = new QGroupBox(caption, parent);
    frame->setObjectName(name);
    PlaceAtTwips(frame, rect);
    return frame;
}

} // namespace

MessengerWindow::MessengerWindow(QWidget* parent)
    : QMainWindow(parent)
    , switch_(*this) {
    setObjectName(QStringLiteral("Form1"));
    setFixedSize(marelkon::TwipsToPixels(5670, 4185));
    // No menu or status bar: the client area is the whole window, so the
    // controls keep their designed places.
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("Client"));
    setCentralWidget(client);
    BuildControls(client);

    // Load.
    marelkon::HideSecondImage(this);
    setWindowTitle(QStringLiteral("Funkstille"));
    // Must come after BuildControls: the switch's report goes straight to toggle_ and killLabel_,
    // which are null until BuildControls has run.
    switch_.RefreshMessengerState();
}

void MessengerWindow::BuildControls(QWidget* client) {
    QGroupBox* frame1 = AddFrame(client, QStringLiteral("Frame1"), QStringLiteral("Steuerung"),
                                 {60, 60, 5535, 3255});
    killLabel_ = new QLabel(frame1);
    killLabel_->setObjectName(QStringLiteral("KillLabel"));
    // Plain text, so an "&" or markup in a status text is shown as written and not interpreted.
    killLabel_->setTextFormat(Qt::PlainText);
    killLabel_->setWordWrap(true);
    killLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    PlaceAtTwips(killLabel_, {180, 360, 5175, 2115});

    // Starts with the caption of state index 0; the refresh at load replaces it with the caption
    // for the state actually read.
    toggle_ = new marelkon::WrappingPushButton(QStringLiteral("Net-Popups &deaktivieren"), frame1);
    toggle_->setObjectName(QStringLiteral("Btn0"));
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setBold(true);
    toggle_->setFont(tahoma);
    PlaceAtTwips(toggle_, {1095, 2580, 3480, 555});
    connect(toggle_, &QPushButton::clicked, this, [this] { Btn_Click(kToggle); });

    QGroupBox* frame2 =
        AddFrame(client, QStringLiteral("Frame2"), QString(), {60, 3360, 5535, 735});
    auto* banner =
        new marelkon::MakerBanner(marelkon::MakerBanner::Orientation::Horizontal, frame2);
    PlaceAtTwips(banner, {120, 240, 1860, 375});
    PlaceAtTwips(marelkon::CreateSecondBanner(frame2), {0, 60, 780, 255});

    const struct {
        int index;
        const char* caption;
        TwipsRect rect;
    } buttons[] = {
        {kInfo, "&Info", {2040, 240, 1095, 375}},
        {kHelp, "&Hilfe", {3180, 240, 1095, 375}},
        {kEnd, "&Ende", {4320, 240, 1095, 375}},
    };
    for (const auto& spec : buttons) {
        auto* button = new marelkon::WrappingPushButton(QString::fromUtf8(spec.caption), frame2);
        button->setObjectName(QStringLiteral("Btn") + QString::number(spec.index));
        PlaceAtTwips(button, spec.rect);
        // Copied out of the loop variable so that each lambda captures its own index by value.
        const int index = spec.index;
        connect(button, &QPushButton::clicked, this, [this, index] { Btn_Click(index); });
    }
}

void MessengerWindow::Btn_Click(int index) {
    switch (index) {
    case kToggle:
        switch_.Toggle();
        break;
    case kInfo:
        marelkon::ShowAboutBox(marelkon::AboutVariant::Freeware);
        break;
    case kHelp:
        marelkon::ShowHelp();
        break;
    case kEnd:
        // Closing runs the restart question; then the program ends, even
        // with the about box still open.
        close();
        QCoreApplication::quit();
        break;
    default:
        break;
    }
}

void MessengerWindow::closeEvent(QCloseEvent* event) {
    switch_.QueryUnload();
    marelkon::CloseAboutBox();
    // Accepted whatever the user answered in QueryUnload, so the close always goes ahead.
    event->accept();
}

void MessengerWindow::SetToggleEnabled(bool enabled) {
    toggle_->setEnabled(enabled);
}

void MessengerWindow::SetToggleCaption(const QString& caption) {
    toggle_->setText(caption);
}

void MessengerWindow::SetStatusText(const QString& text) {
    // DisplayText converts the switch's CR-broken text for the label; the window tests compare the
    // label against the same conversion.
    killLabel_->setText(marelkon::QtDialogs::DisplayText(text));
}

} // namespace funkstille
