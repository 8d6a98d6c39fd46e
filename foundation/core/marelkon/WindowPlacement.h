// Where a main window opens: the remembered position ("_Top", "_Left" in
// twips, in the program's settings section) or the centre of the screen.
//
// The rules work on PlacedWindow, which a widget adapter implements (pixels
// converted to twips at the screen's logical resolution) and tests fake.
#pragma once

#include <QSizeF>

namespace marelkon {

class PlacedWindow {
public:
    virtual ~PlacedWindow() = default;
    // Outer geometry in twips.
    virtual double Top() const = 0;
    virtual double Left() const = 0;
    virtual double Width() const = 0;
    virtual double Height() const = 0;
    virtual void SetTop(double twips) = 0;
    virtual void SetLeft(double twips) = 0;
    // Size of the primary screen in twips.
    virtual QSizeF ScreenSize() const = 0;
};

// Stores top as "_Top", then left as "_Left".
void SaveWindowPosition(const PlacedWindow& window);

// Applies the stored position when 0 < top < screen height and
// 0 < left < screen width; centres the window otherwise (first start, a
// window at the edge, a minimised window's negative position, a smaller
// screen).
void RestoreWindowPosition(PlacedWindow& window);

// left = trunc(round(screen width - width) / 2), top likewise; a window
// larger than the screen overhangs on both sides.
void CenterForm(PlacedWindow& window);

} // namespace marelkon
