/*
 * Adapts a top-level QWidget to PlacedWindow, reading and setting its place in twips, so the
 * shared save, restore and centring routines work on real windows. Positions come from x() and
 * y(), which for a window are those of its frame. Sizes come from the frame geometry, decorations
 * included. The free functions wrap a widget in a temporary WidgetPlacement and call the
 * PlacedWindow versions.
 */
#include "marelkon/WidgetPlacement.h"

#include "marelkon/TwipsGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace marelkon {

WidgetPlacement::WidgetPlacement(QWidget* window, std::optional<QSize> screenPixels)
    : window_(window)
    , screenPixels_(screenPixels) {}

double WidgetPlacement::Top() const {
    return PixelsToTwips(window_->y(), LogicalDpiY());
}

double WidgetPlacement::Left() const {
    return PixelsToTwips(window_->x(), LogicalDpiX());
}

double WidgetPlacement::Width() const {
    return PixelsToTwips(window_->frameGeometry().width(), LogicalDpiX());
}

double WidgetPlacement::Height() const {
    return PixelsToTwips(window_->frameGeometry().height(), LogicalDpiY());
}

void WidgetPlacement::SetTop(double twips) {
    // Only the vertical coordinate changes. Like x() and y(), move places the frame, so Top reads
    // back the value that was set.
    window_->move(window_->x(), TwipsToPixelsY(twips));
}

void WidgetPlacement::SetLeft(double twips) {
    window_->move(TwipsToPixelsX(twips), window_->y());
}

QSize WidgetPlacement::ScreenPixels() const {
    if (screenPixels_) {
        return *screenPixels_;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    // This is the whole screen, not its available area; with neither a fixed size nor a screen,
    // 1024 by 768 is assumed.
    return screen != nullptr ? screen->size() : QSize(1024, 768);
}

QSizeF WidgetPlacement::ScreenSize() const {
    const QSize pixels = ScreenPixels();
    // E.g. 1920 px at 96 dpi make 28800 twips.
    return {PixelsToTwips(pixels.width(), LogicalDpiX()),
            PixelsToTwips(pixels.height(), LogicalDpiY())};
}

void SaveWindowPosition(QWidget* window) {
    const WidgetPlacement placement(window);
    SaveWindowPosition(placement);
}

void RestoreWindowPosition(QWidget* window) {
    WidgetPlacement placement(window);
    RestoreWindowPosition(placement);
}

void CenterForm(QWidget* window, std::optional<QSize> screenPixels) {
    WidgetPlacement placement(window, screenPixels);
    CenterForm(placement);
}

} // namespace marelkon
