/*
 * Paints a push button in two passes: first the style draws the button with its caption removed,
 * then the caption is drawn word-wrapped and centred in the style's contents area.
 */
#include "marelkon/WrappingPushButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace marelkon {

WrappingPushButton::WrappingPushButton(const QString& caption, QWidget* parent)
    : QPushButton(caption, parent) {}

void WrappingPushButton::paintEvent(QPaintEvent* /*event*/) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    // Clearing the text keeps the style from drawing its own one-line caption under the wrapped
    // one.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    const QRect textRect =
        style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).adjusted(2, 0, -2, 0);
    const int flags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
    painter.drawItemText(textRect, flags, option.palette, isEnabled(), caption,
                         QPalette::ButtonText);
}

} // namespace marelkon
