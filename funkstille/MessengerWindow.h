// Funkstille's one window (Form1): the status text and toggle in the frame
// "Steuerung", the banner and the buttons "&Info", "&Hilfe" and "&Ende" below.
// Thin: it places the controls at their designed twips positions, forwards
// the clicks to the MessengerSwitch and shows what the switch reports. A main
// window with the controls in its client area, so screen readers announce it
// as a window (frame) rather than as a plain panel.
#pragma once

#include "MessengerSwitch.h"

#include <QMainWindow>

class QLabel;
class QPushButton;

namespace funkstille {

class MessengerWindow final : public QMainWindow, private SwitchHost {
    Q_OBJECT
public:
    explicit MessengerWindow(QWidget* parent = nullptr);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls(QWidget* client);
    void Btn_Click(int index);

    void SetToggleEnabled(bool enabled) override;
    void SetToggleCaption(const QString& caption) override;
    void SetStatusText(const QString& text) override;

    MessengerSwitch switch_;
    QLabel* killLabel_ = nullptr;
    QPushButton* toggle_ = nullptr;
};

} // namespace funkstille
