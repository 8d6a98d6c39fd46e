// A push button whose caption wraps onto several lines when the designed
// width is too narrow for one, as the programs' classic buttons do. The
// caption keeps its "&" mnemonic (shortcut and underline) and its accessible
// name.
#pragma once

#include <QPushButton>

namespace marelkon {

class WrappingPushButton : public QPushButton {
    Q_OBJECT
public:
    explicit WrappingPushButton(const QString& caption, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace marelkon
