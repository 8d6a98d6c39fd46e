/*
 * Wraps a QSvgRenderer in a widget that draws the picture across its whole rectangle on each
 * paint. It emits clicked on a left-button release inside the widget. Show swaps the drawing and
 * its accessible name at run time. SvgIcon draws a resource into an icon at several sizes.
 */
#include "marelkon/SvgPicture.h"

#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace marelkon {

SvgPicture::SvgPicture(const QString& resource, const QString& accessibleName, QWidget* parent)
    : QWidget(parent)
    , renderer_(resource) {
    setAccessibleName(accessibleName);
}

QSize SvgPicture::sizeHint() const {
    // The preferred size is the size the SVG itself declares.
    return renderer_.defaultSize();
}

void SvgPicture::Show(const QByteArray& svg, const QString& accessibleName) {
    renderer_.load(svg);
    setAccessibleName(accessibleName);
    update();
}

void SvgPicture::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // The drawing is stretched to the widget's rectangle, so it takes the widget's aspect ratio.
    renderer_.render(&painter, QRectF(rect()));
}

void SvgPicture::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
    QWidget::mouseReleaseEvent(event);
}

QIcon SvgIcon(const QString& resource) {
    QSvgRenderer renderer(resource);
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        // Each pixmap starts transparent, so the icon keeps the SVG's see-through parts; render
        // without a rectangle fills the whole pixmap.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace marelkon
