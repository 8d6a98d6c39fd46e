// The preview window (BodyForm): head and first lines of one message in a
// read-only text box, an "&OK" button that closes it. Not modal; a new
// preview replaces caption and text.
#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace kontoblick {

class PreviewWindow final : public QWidget {
    Q_OBJECT
public:
    explicit PreviewWindow(QWidget* parent = nullptr);

    void SetContent(const QString& caption, const QString& text);
    [[nodiscard]] QString BodyText() const;

private:
    QPlainTextEdit* body_;
};

} // namespace kontoblick
