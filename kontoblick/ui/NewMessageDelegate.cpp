/*
 * Marks the rows that MessageList::kNewRole flags: their cells get a bold font in every column
 * left of the date column, and the first column also gets a dot icon that is painted once when the
 * delegate is built and shared by all new rows. Rows without the flag keep the base class's style
 * unchanged.
 */
#include "NewMessageDelegate.h"

#include "MessageList.h"

#include <QPainter>
#include <QPixmap>

namespace kontoblick {

namespace {

// The same blue circle is painted at 8, 16 and 32 pixels, so the icon has a sharp picture for each
// size; the circle fills the middle 70 percent, e.g. at 16 pixels a disc 11.2 wide starting at
// 2.4.
QIcon Dot() {
    QIcon icon;
    for (const int size : {8, 16, 32}) {
        QPixmap picture(size, size);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x1a, 0x5f, 0xb4));
        painter.drawEllipse(QRectF(size * 0.15, size * 0.15, size * 0.7, size * 0.7));
        painter.end();
        icon.addPixmap(picture);
    }
    return icon;
}

} // namespace

NewMessageDelegate::NewMessageDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
    , dot_(Dot()) {}

void NewMessageDelegate::initStyleOption(QStyleOptionViewItem* option,
                                         const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (!index.data(MessageList::kNewRole).toBool()) {
        return;
    }
    // Date and size keep their weight: their columns are not widened to fit.
    if (index.column() < ListColumn::kDate - 1) {
        option->font.setBold(true);
    }
    if (index.column() == 0) {
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->icon = dot_;
        // An 8 by 8 decoration picks the 8-pixel picture, whatever icon size the style would use.
        option->decorationSize = QSize(8, 8);
    }
}

} // namespace kontoblick
