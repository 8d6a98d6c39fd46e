// Twips (1/1440 inch), the unit of the programs' designed positions, and
// their conversion to pixels at a screen's logical resolution.
#pragma once

#include <QtGlobal>

namespace marelkon {

inline constexpr double kTwipsPerInch = 1440.0;

[[nodiscard]] inline int TwipsToPixels(double twips, double logicalDpi) {
    return qRound(twips * logicalDpi / kTwipsPerInch);
}

[[nodiscard]] inline double PixelsToTwips(double pixels, double logicalDpi) {
    return pixels * kTwipsPerInch / logicalDpi;
}

// Positions of the designed layouts: left, top, width, height in twips.
struct TwipsRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

} // namespace marelkon
