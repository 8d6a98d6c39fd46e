// Placing widgets at designed positions given in twips, converted at the
// primary screen's logical resolution (96 dpi on the offscreen platform).
#pragma once

#include "marelkon/Twips.h"

#include <QRect>
#include <QSize>

class QWidget;

namespace marelkon {

[[nodiscard]] double LogicalDpiX();
[[nodiscard]] double LogicalDpiY();

[[nodiscard]] int TwipsToPixelsX(double twips);
[[nodiscard]] int TwipsToPixelsY(double twips);
[[nodiscard]] QRect TwipsToPixels(const TwipsRect& rect);
[[nodiscard]] QSize TwipsToPixels(int widthTwips, int heightTwips);

// widget->setGeometry(TwipsToPixels(rect)).
void PlaceAtTwips(QWidget* widget, const TwipsRect& rect);

} // namespace marelkon
