/*
 * Stores a window's top and left as rounded numbers and restores them, centring the window when
 * the stored place is missing or off screen.
 */
#include "marelkon/WindowPlacement.h"

#include "marelkon/NumberConversion.h"
#include "marelkon/SettingsStore.h"

namespace marelkon {

void SaveWindowPosition(const PlacedWindow& window) {
    SaveAppSetting(QStringLiteral("_Top"), static_cast<qint64>(RoundHalfEven(window.Top())));
    SaveAppSetting(QStringLiteral("_Left"), static_cast<qint64>(RoundHalfEven(window.Left())));
}

void RestoreWindowPosition(PlacedWindow& window) {
    const qint32 top = RoundHalfEven(LeadingNumber(GetAppSetting(QStringLiteral("_Top"), -1)));
    const qint32 left = RoundHalfEven(LeadingNumber(GetAppSetting(QStringLiteral("_Left"), -1)));
    const QSizeF screen = window.ScreenSize();
    // A missing entry reads as -1 and fails this test; 0 fails too, so a window saved at the very
    // edge is centred.
    if (screen.height() > top && screen.width() > left && top > 0 && left > 0) {
        window.SetTop(top);
        window.SetLeft(left);
    } else {
        CenterForm(window);
    }
}

void CenterForm(PlacedWindow& window) {
    const QSizeF screen = window.ScreenSize();
    // The difference is rounded before the whole-number halving: screen 1000, window 301 gives 699
    // / 2 = 349.
    window.SetLeft(RoundHalfEven(screen.width() - window.Width()) / 2);
    window.SetTop(RoundHalfEven(screen.height() - window.Height()) / 2);
}

} // namespace marelkon
