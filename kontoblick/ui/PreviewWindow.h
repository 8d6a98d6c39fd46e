// The preview window (BodyForm): headers, text and attachments of one
// message in a read-only text box, an "&OK" button that closes it. A dialog,
// so that screen readers announce it as one, but not modal; a new preview
// replaces caption and text. Resizable: the text grows with the window, and
// the size the user gave it is kept in the settings ("BodyForm_Width",
// "BodyForm_Height", twips) for the next preview.
#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace kontoblick {

class PreviewWindow final : public QDialog {
    Q_OBJECT
public:
    explicit PreviewWindow(QWidget* parent = nullptr);

    void SetContent(const QString& caption, const QString& text);
    [[nodiscard]] QString BodyText() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void SaveSize();

    QPlainTextEdit* body_;
};

} // namespace kontoblick
