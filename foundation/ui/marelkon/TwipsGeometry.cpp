/*
 * Converts designed twips to pixels at the primary screen's logical dots per inch, each axis at
 * its own resolution, through TwipsToPixels(twips, dpi). The rectangle and size forms convert each
 * coordinate on its own.
 */
#include "marelkon/TwipsGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace marelkon {

namespace {

// Used when there is no primary screen.
constexpr double kFallbackDpi = 96.0;

} // namespace

double LogicalDpiX() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->logicalDotsPerInchX() : kFallbackDpi;
}

double LogicalDpiY() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->logicalDotsPerInchY() : kFallbackDpi;
}

int TwipsToPixelsX(double twips) {
    return TwipsToPixels(twips, LogicalDpiX());
}

int TwipsToPixelsY(double twips) {
    return TwipsToPixels(twips, LogicalDpiY());
}

QRect TwipsToPixels(const TwipsRect& rect) {
    // Left and width use the horizontal resolution, top and height the vertical; e.g. at 96 dpi,
    // 1440 twips (one inch) give 96 px.
    return {TwipsToPixelsX(rect.left), TwipsToPixelsY(rect.top), TwipsToPixelsX(rect.width),
            TwipsToPixelsY(rect.height)};
}

QSize TwipsToPixels(int widthTwips, int heightTwips) {
    return {TwipsToPixelsX(widthTwips), TwipsToPixelsY(heightTwips)};
}

void PlaceAtTwips(QWidget* widget, const TwipsRect& rect) {
    widget->setGeometry(TwipsToPixels(rect));
}

} // namespace marelkon
