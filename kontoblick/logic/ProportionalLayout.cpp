/*
 * Keeps each control's designed geometry in a map and, on each apply, sets controls from those
 * records plus the window's growth since recording. It never adds to their current values. An
 * apply first computes the growth, clamping any shrink back to the recorded window size, then
 * moves or stretches each control by the whole growth or a share of it. The growth stays in
 * deltaWidth_ and deltaHeight_ until the next apply.
 */
#include "ProportionalLayout.h"

namespace kontoblick {

void ProportionalLayout::StoreGeometry(const LayoutSurface& window, LayoutControl control,
                                       int mode) {
    ControlGeometry geometry = window.Geometry(control);
    // Column headers report only left and width, so their top and height are stored as zero.
    if (mode == kWithoutHeight) {
        geometry.top = 0;
        geometry.height = 0;
    }
    // Recording again overwrites the earlier record.
    records_[control] = geometry;
}

ControlGeometry ProportionalLayout::Stored(LayoutControl control) const {
    const auto found = records_.find(control);
    // An unrecorded control reads as all zeros, so applying to it sets its edge to the delta
    // alone.
    return found != records_.end() ? found->second : ControlGeometry{};
}

double ProportionalLayout::StoredLeft(LayoutControl control) const {
    return Stored(control).left;
}

double ProportionalLayout::StoredTop(LayoutControl control) const {
    return Stored(control).top;
}

double ProportionalLayout::StoredWidth(LayoutControl control) const {
    return Stored(control).width;
}

double ProportionalLayout::StoredHeight(LayoutControl control) const {
    return Stored(control).height;
}

void ProportionalLayout::SetStoredWidth(LayoutControl control, double width) {
    // Only a recorded control changes; an unknown one is ignored, not added.
    if (const auto found = records_.find(control); found != records_.end()) {
        found->second.width = width;
    }
}

double ProportionalLayout::Share(double delta, double factor) {
    // Example: delta 90 with factor 1/3 gives 30; factor 0 gives all 90.
    return factor == 0 ? delta : delta * factor;
}

void ProportionalLayout::MoveRight(LayoutSurface& window, LayoutControl control,
                                   double factor) const {
    window.SetLeft(control, StoredLeft(control) + Share(deltaWidth_, factor));
}

void ProportionalLayout::MoveDown(LayoutSurface& window, LayoutControl control,
                                  double factor) const {
    window.SetTop(control, StoredTop(control) + Share(deltaHeight_, factor));
}

void ProportionalLayout::StretchWidth(LayoutSurface& window, LayoutControl control,
                                      double factor) const {
    window.SetWidth(control, StoredWidth(control) + Share(deltaWidth_, factor));
}

void ProportionalLayout::StretchHeight(LayoutSurface& window, LayoutControl control,
                                       double factor) const {
    window.SetHeight(control, StoredHeight(control) + Share(deltaHeight_, factor));
}

void ProportionalLayout::MoveBoth(LayoutSurface& window, LayoutControl control, double factorX,
                                  double factorY) const {
    MoveRight(window, control, factorX);
    MoveDown(window, control, factorY);
}

void ProportionalLayout::StretchBoth(LayoutSurface& window, LayoutControl control, double factorX,
                                     double factorY) const {
    StretchWidth(window, control, factorX);
    StretchHeight(window, control, factorY);
}

void ProportionalLayout::LayoutMainWindow(LayoutSurface& window, int mode) {
    using C = LayoutControl;
    if (mode == kRecord) {
        // Record mode stores the window, the frames, the list and the log with full geometry, and
        // the three columns without height.
        for (const C control :
             {C::Window, C::Frame2, C::Frame3, C::Frame4, C::Frame5, C::Frame6, C::List, C::Log}) {
            StoreGeometry(window, control, 0);
        }
        for (const C column : {C::Column2, C::Column3, C::Column4}) {
            StoreGeometry(window, column, kWithoutHeight);
        }
        return;
    }
    const ControlGeometry current = window.Geometry(C::Window);
    // Example: recorded 800×600, now 950×560 gives deltaWidth_ 150 and deltaHeight_ -40. The
    // height is then clamped to 0 and the window is set back to 600 high.
    deltaWidth_ = current.width - StoredWidth(C::Window);
    deltaHeight_ = current.height - StoredHeight(C::Window);
    if (deltaWidth_ < 0) {
        deltaWidth_ = 0;
        window.SetWidth(C::Window, StoredWidth(C::Window));
    }
    if (deltaHeight_ < 0) {
        deltaHeight_ = 0;
        window.SetHeight(C::Window, StoredHeight(C::Window));
    }
    // Every call here passes factor 0, so each of these controls takes the whole growth in the
    // given direction.
    StretchBoth(window, C::Frame2, 0, 0);
    StretchBoth(window, C::List, 0, 0);
    MoveDown(window, C::Frame3, 0);
    StretchWidth(window, C::Frame3, 0);
    StretchWidth(window, C::Log, 0);
    MoveBoth(window, C::Frame4, 0, 0);
    MoveBoth(window, C::Frame5, 0, 0);
    MoveDown(window, C::Frame6, 0);
    constexpr double kThird = 1.0 / 3.0;
    // Each column takes a third of the width growth, so the three together take all of it: 150
    // wider gives each 50.
    for (const C column : {C::Column2, C::Column3, C::Column4}) {
        StretchWidth(window, column, kThird);
    }
}

} // namespace kontoblick
