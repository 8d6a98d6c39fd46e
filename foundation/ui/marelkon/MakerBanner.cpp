/*
 * Paints the maker's banner entirely in code on every paint: a sky gradient with a sheen, a round
 * sun mark carrying an "M", and lettering sized to the space left. paintEvent works with a
 * "thickness" (the short side) and a "length" (the long side). For an upright banner it rotates
 * the painter, so DrawLettering always lays its text out left to right. A left-button release
 * inside the widget calls OpenMakerSite. CreateSecondBanner and HideSecondImage find the second
 * banner only by its object name "Image2".
 */
#include "marelkon/MakerBanner.h"

#include "marelkon/HelpAndLinks.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace marelkon {

namespace {

const QColor kNight(0x0b, 0x2a, 0x5b);
const QColor kSky(0x3f, 0x8f, 0xd8);
const QColor kSun(0xff, 0xc6, 0x29);
const QColor kGold(0xff, 0xd9, 0x66);
const QColor kMist(0xdb, 0xe8, 0xf7);

// The round "M" mark, `size` pixels across, with its top-left at `origin`.
void DrawMark(QPainter& painter, QPointF origin, qreal size) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(kSun);
    painter.drawEllipse(QRectF(origin, QSizeF(size, size)));
    // Maps fractions of the mark's size to points, so the M's corners scale with the mark; e.g.
    // size 32 at origin (4, 4) puts (0.50, 0.57) at (20, 22.24).
    const auto at = [&](qreal x, qreal y) {
        return origin + QPointF(x * size, y * size);
    };
    QPainterPath m;
    m.moveTo(at(0.22, 0.78));
    m.lineTo(at(0.33, 0.27));
    m.lineTo(at(0.50, 0.57));
    m.lineTo(at(0.67, 0.27));
    m.lineTo(at(0.78, 0.78));
    // The stroke is a tenth of the mark wide, with round caps and joins.
    QPen pen(kNight, size * 0.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.strokePath(m, pen);
}

QFont BannerFont(qreal pixelSize, bool bold, bool italic) {
    QFont font(QStringLiteral("Arial"));
    // The pixel size is rounded and held at 1 or more, since QFont's setPixelSize ignores values
    // below 1.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// Lettering in a strip `length` long and `thickness` high, starting at x = start.
void DrawLettering(QPainter& painter, qreal start, qreal length, qreal thickness) {
    QFont name = BannerFont(thickness * 0.46, true, false);
    name.setLetterSpacing(QFont::AbsoluteSpacing, thickness * 0.04);
    QFontMetricsF nameMetrics(name);
    const QString brand = QStringLiteral("MARELKON");
    qreal nameWidth = nameMetrics.horizontalAdvance(brand);
    // When the name overflows the strip at its natural size, the pixel size is scaled by
    // length/width and the width is measured again; e.g. a 200 px name in a 150 px strip takes a
    // 20 px font down to 15 px.
    if (nameWidth > length) {
        name.setPixelSize(qMax(1, qRound(name.pixelSize() * length / nameWidth)));
        nameMetrics = QFontMetricsF(name);
        nameWidth = nameMetrics.horizontalAdvance(brand);
    }
    const qreal baseline = thickness * 0.62;
    painter.setFont(name);
    painter.setPen(Qt::white);
    painter.drawText(QPointF(start, baseline), brand);

    const QFont software = BannerFont(thickness * 0.32, false, true);
    const QString word = QStringLiteral("Software");
    // "Software" follows the name after a quarter of the thickness and is drawn only when it fits
    // wholly in the strip; otherwise it is left out, not squeezed.
    const qreal wordStart = start + nameWidth + thickness * 0.25;
    if (wordStart + QFontMetricsF(software).horizontalAdvance(word) <= start + length) {
        painter.setFont(software);
        painter.setPen(kGold);
        painter.drawText(QPointF(wordStart, baseline), word);
    }

    const QFont small = BannerFont(thickness * 0.17, false, false);
    const QString motto = QStringLiteral("kleine Werkzeuge, großer Nutzen");
    // The motto sits at 88% of the thickness, below the name's baseline, and is drawn only on
    // banners at least 36 px thick whose strip holds it in full.
    if (thickness >= 36 && QFontMetricsF(small).horizontalAdvance(motto) <= length) {
        painter.setFont(small);
        painter.setPen(kMist);
        painter.drawText(QPointF(start, thickness * 0.88), motto);
    }
}

} // namespace

MakerBanner::MakerBanner(Orientation orientation, QWidget* parent)
    : QWidget(parent)
    , orientation_(orientation) {
    setObjectName(QStringLiteral("Image1"));
    setAccessibleName(QStringLiteral("Marelkon-Banner"));
    setToolTip(QStringLiteral(
        "Klicken Sie hier, um noch mehr interessante Marelkon-Programme kennenzulernen ..."));
    setCursor(Qt::PointingHandCursor);
}

void MakerBanner::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const bool upright = orientation_ == Orientation::Upright;

    // Upright, the sky runs from night at the bottom to light at the top; across, from left to
    // right. The shine gradient runs along the other axis.
    QLinearGradient sky =
        upright ? QLinearGradient(0, height(), 0, 0) : QLinearGradient(0, 0, width(), 0);
    sky.setColorAt(0.0, kNight);
    sky.setColorAt(0.65, QColor(0x1d, 0x5f, 0xa8));
    sky.setColorAt(1.0, kSky);
    painter.fillRect(rect(), sky);
    QLinearGradient shine =
        upright ? QLinearGradient(0, 0, width(), 0) : QLinearGradient(0, 0, 0, height());
    shine.setColorAt(0.0, QColor(255, 255, 255, 70));
    shine.setColorAt(0.5, QColor(255, 255, 255, 10));
    shine.setColorAt(1.0, QColor(0, 0, 0, 30));
    painter.fillRect(rect(), shine);

    // Horizontal: mark on the left, lettering to its right. Upright: mark at the
    // bottom, lettering reading upwards above it.
    const qreal thickness = upright ? width() : height();
    const qreal length = upright ? height() : width();
    // The mark takes 64% of the thickness and is centred across it; e.g. a 50 px thick banner gets
    // a 32 px mark with 9 px on each side.
    const qreal mark = thickness * 0.64;
    const qreal margin = (thickness - mark) / 2;
    if (upright) {
        DrawMark(painter, QPointF(margin, length - margin - mark), mark);
        // Moving the origin to the bottom-left and turning by -90 degrees makes x run up the
        // widget and y run to the right, so the lettering's strip coordinates apply unchanged.
        painter.translate(0, length);
        painter.rotate(-90);
    } else {
        DrawMark(painter, QPointF(margin, margin), mark);
    }
    // Text starts after the mark, a second margin and another 12% of the thickness; e.g. at
    // thickness 50: 9 * 2 + 32 + 6 = 56. The strip ends one margin before the far end.
    const qreal textStart = margin * 2 + mark + thickness * 0.12;
    DrawLettering(painter, textStart, length - textStart - margin, thickness);
}

void MakerBanner::mouseReleaseEvent(QMouseEvent* event) {
    // Only a left-button release still over the banner counts, so dragging off before releasing
    // opens nothing; the event goes on to QWidget either way.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        OpenMakerSite();
    }
    QWidget::mouseReleaseEvent(event);
}

QWidget* CreateSecondBanner(QWidget* parent) {
    auto* banner = new MakerBanner(MakerBanner::Orientation::Horizontal, parent);
    banner->setObjectName(QStringLiteral("Image2"));
    banner->setAccessibleName(QStringLiteral("Zweites Marelkon-Banner"));
    return banner;
}

void HideSecondImage(QWidget* window) {
    // findChild searches all descendants, not just direct children, and only the first widget with
    // this name is hidden.
    if (auto* image = window->findChild<QWidget*>(QStringLiteral("Image2"))) {
        image->setVisible(false);
    }
}

} // namespace marelkon
