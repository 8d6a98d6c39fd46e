// The notice after a created address: a small modal dialog with the message,
// a check box that switches the notice off for the running version, and OK.
//
// Loading it beeps. OK stores the switch when the box is ticked; closing the
// dialog with its close box (or Escape) stores nothing, whatever the box shows.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace tarnpost {

class StartInfoDialog final : public QDialog {
    Q_OBJECT
public:
    // `text` may use CR or CR LF line ends; `icon` is the main window's icon.
    StartInfoDialog(const QString& text, const QIcon& icon, QWidget* parent = nullptr);

    [[nodiscard]] QLabel* InfoLbl() const { return infoLbl_; }
    [[nodiscard]] QCheckBox* NeverShowAgainChk() const { return neverShowAgainChk_; }
    [[nodiscard]] QPushButton* OKButton() const { return okButton_; }

private:
    void OKButton_Click();

    QLabel* infoLbl_;
    QCheckBox* neverShowAgainChk_;
    QPushButton* okButton_;
};

// ShowCreatedNotice: shows the dialog modally with `text` and returns when it
// is closed, unless the user switched the notice off for this version.
void ShowCreatedNotice(const QString& text, const QIcon& icon, QWidget* parent = nullptr);

} // namespace tarnpost
