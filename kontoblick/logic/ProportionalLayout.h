// Proportional resizing of the main window: every participating control
// records its designed geometry once; on every resize its left, top, width or
// height becomes the recorded value plus the window's change in width or
// height, or a share of it. Positions are always computed from the records,
// so nothing accumulates. The window never gets smaller than designed.
//
// What moves and what stretches (factor 0 = the whole change):
//   Frame2 (list frame), LV (list)   stretch both
//   Frame3 (log frame)               move down, stretch width
//   T (log)                          stretch width
//   Frame4, Frame5 (button frames)   move both
//   Frame6 (time-out bar, banner)    move down
//   LV columns 2, 3, 4               stretch width by 1/3 each
#pragma once

#include <map>

namespace kontoblick {

enum class LayoutControl {
    Window,
    Frame2,
    Frame3,
    Frame4,
    Frame5,
    Frame6,
    List,
    Log,
    Column2,
    Column3,
    Column4,
};

struct ControlGeometry {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

// The window whose controls are laid out, in one unit of length.
class LayoutSurface {
public:
    virtual ~LayoutSurface() = default;
    // Column headers report only left and width.
    [[nodiscard]] virtual ControlGeometry Geometry(LayoutControl control) const = 0;
    virtual void SetLeft(LayoutControl control, double value) = 0;
    virtual void SetTop(LayoutControl control, double value) = 0;
    virtual void SetWidth(LayoutControl control, double value) = 0;
    virtual void SetHeight(LayoutControl control, double value) = 0;
};

class ProportionalLayout {
public:
    static constexpr int kRecord = -1;
    static constexpr int kApply = 0;
    static constexpr int kWithoutHeight = 100;

    // Mode -1 records the designed geometry; any other mode applies it.
    void LayoutMainWindow(LayoutSurface& window, int mode);

    void StoreGeometry(const LayoutSurface& window, LayoutControl control, int mode);
    [[nodiscard]] double StoredLeft(LayoutControl control) const;
    [[nodiscard]] double StoredTop(LayoutControl control) const;
    [[nodiscard]] double StoredWidth(LayoutControl control) const;
    [[nodiscard]] double StoredHeight(LayoutControl control) const;
    // Replaces the recorded width of a recorded control: the text columns
    // give up what the columns sized to their content take.
    void SetStoredWidth(LayoutControl control, double width);

    void MoveRight(LayoutSurface& window, LayoutControl control, double factor) const;
    void MoveDown(LayoutSurface& window, LayoutControl control, double factor) const;
    void StretchWidth(LayoutSurface& window, LayoutControl control, double factor) const;
    void StretchHeight(LayoutSurface& window, LayoutControl control, double factor) const;
    void MoveBoth(LayoutSurface& window, LayoutControl control, double factorX,
                  double factorY) const;
    void StretchBoth(LayoutSurface& window, LayoutControl control, double factorX,
                     double factorY) const;

    [[nodiscard]] double DeltaWidth() const { return deltaWidth_; }
    [[nodiscard]] double DeltaHeight() const { return deltaHeight_; }
    [[nodiscard]] bool HasRecord() const { return !records_.empty(); }

private:
    [[nodiscard]] ControlGeometry Stored(LayoutControl control) const;
    // The share of `delta` for `factor`; 0 stands for the whole change.
    [[nodiscard]] static double Share(double delta, double factor);

    std::map<LayoutControl, ControlGeometry> records_;
    double deltaWidth_ = 0;
    double deltaHeight_ = 0;
};

} // namespace kontoblick
