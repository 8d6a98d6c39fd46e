// Funkstille's one window (Form1): the status text and toggle in the frame
// "Steuerung", the banner and the buttons "&Info", "&Hilfe" and "&Ende" below.
// Thin: it places the controls at their designed twips positions, forwards
// the clicks to the MessengerSwitch and shows what the switch reports.
#pragma once

#include "MessengerSwitch.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace funkstille {

class MessengerWindow final : public QWidget, private SwitchHost {
    Q_OBJECT
public:
    explicit MessengerWindow(QWidget* parent = nullptr);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void Btn_Click(int index);

    void SetToggleEnabled(bool enabled) override;
    void SetToggleCaption(const QString& caption) override;
    void SetStatusText(const QString& text) override;

    MessengerSwitch switch_;
    QLabel* killLabel_ = nullptr;
    QPushButton* toggle_ = nullptr;
};

} // namespace funkstille
