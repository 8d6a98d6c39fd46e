// The preview window (BodyForm): head and first lines of one message in a
// read-only text box, an "&OK" button that closes it. A dialog, so that
// screen readers announce it as one, but not modal; a new preview replaces
// caption and text.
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

private:
    QPlainTextEdit* body_;
};

} // namespace kontoblick
