// The request progress strip of the status bar: one row of 30 pixels, the
// first ones blue (red 0, green 0, blue 255), the rest in the button face
// colour. The window paints it; which pixels are blue is decided here.
#pragma once

namespace tarnpost {

struct ProgressRow {
    static constexpr int kWidth = 30;
    int bluePixels = 0; // 0 .. kWidth

    [[nodiscard]] bool IsBlue(int pixel) const { return pixel >= 0 && pixel < bluePixels; }
    bool operator==(const ProgressRow&) const = default;
};

// The row for x pixels: 0 <= x <= 2 shows two pixels (a started request is
// always visible), a negative x clears the row, x >= 30 fills it. Fractions
// are cut off.
[[nodiscard]] ProgressRow ProgressRowFor(float x);

} // namespace tarnpost
