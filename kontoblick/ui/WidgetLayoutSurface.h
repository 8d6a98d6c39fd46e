// The main window's controls as a LayoutSurface, in pixels: the window's
// client size, the frames, list and log, and the list's column headers.
#pragma once

#include "ProportionalLayout.h"

#include <map>

class QWidget;
class QHeaderView;

namespace kontoblick {

class WidgetLayoutSurface final : public LayoutSurface {
public:
    WidgetLayoutSurface(QWidget* window, std::map<LayoutControl, QWidget*> controls,
                        QHeaderView* columns);

    [[nodiscard]] ControlGeometry Geometry(LayoutControl control) const override;
    void SetLeft(LayoutControl control, double value) override;
    void SetTop(LayoutControl control, double value) override;
    void SetWidth(LayoutControl control, double value) override;
    void SetHeight(LayoutControl control, double value) override;

private:
    [[nodiscard]] QWidget* Widget(LayoutControl control) const;
    [[nodiscard]] static int Section(LayoutControl control);

    QWidget* window_;
    std::map<LayoutControl, QWidget*> controls_;
    QHeaderView* columns_;
};

} // namespace kontoblick
