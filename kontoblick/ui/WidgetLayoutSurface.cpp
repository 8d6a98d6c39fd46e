/*
 * Lets the layout code read and set geometry on real widgets: the window, the controls in the map,
 * and three sections of the list's header. Column2 to Column4 stand for header sections 1 to 3 and
 * report only position and width, with top and height 0; any other control is looked up as a
 * widget, the window through window_ and the rest in controls_. Setters round to whole pixels, and
 * for a section only the width can be set.
 */
#include "WidgetLayoutSurface.h"

#include <QHeaderView>
#include <QWidget>

#include <cmath>

namespace kontoblick {

namespace {

// Halves round away from zero, e.g. 10.5 gives 11.
int Pixels(double value) {
    return static_cast<int>(std::lround(value));
}

} // namespace

WidgetLayoutSurface::WidgetLayoutSurface(QWidget* window,
                                         std::map<LayoutControl, QWidget*> controls,
                                         QHeaderView* columns)
    : window_(window)
    , controls_(std::move(controls))
    , columns_(columns) {}

// Section indexes count from 0, so Column2 is section 1; every other control gives -1 and is
// treated as a widget.
int WidgetLayoutSurface::Section(LayoutControl control) {
    switch (control) {
    case LayoutControl::Column2:
        return 1;
    case LayoutControl::Column3:
        return 2;
    case LayoutControl::Column4:
        return 3;
    default:
        return -1;
    }
}

// Null when the control is neither the window nor in the map; the setters then do nothing.
QWidget* WidgetLayoutSurface::Widget(LayoutControl control) const {
    if (control == LayoutControl::Window) {
        return window_;
    }
    const auto found = controls_.find(control);
    return found != controls_.end() ? found->second : nullptr;
}

ControlGeometry WidgetLayoutSurface::Geometry(LayoutControl control) const {
    if (const int section = Section(control); section >= 0) {
        return {static_cast<double>(columns_->sectionPosition(section)), 0,
                static_cast<double>(columns_->sectionSize(section)), 0};
    }
    const QWidget* widget = Widget(control);
    if (widget == nullptr) {
        // An unknown control reports an all-zero geometry.
        return {};
    }
    return {static_cast<double>(widget->x()), static_cast<double>(widget->y()),
            static_cast<double>(widget->width()), static_cast<double>(widget->height())};
}

void WidgetLayoutSurface::SetLeft(LayoutControl control, double value) {
    // Left, top and height do nothing for a section: its position follows from the widths of the
    // sections before it.
    if (QWidget* widget = Widget(control); widget != nullptr && Section(control) < 0) {
        widget->move(Pixels(value), widget->y());
    }
}

void WidgetLayoutSurface::SetTop(LayoutControl control, double value) {
    if (QWidget* widget = Widget(control); widget != nullptr && Section(control) < 0) {
        widget->move(widget->x(), Pixels(value));
    }
}

void WidgetLayoutSurface::SetWidth(LayoutControl control, double value) {
    if (const int section = Section(control); section >= 0) {
        columns_->resizeSection(section, Pixels(value));
    } else if (QWidget* widget = Widget(control); widget != nullptr) {
        widget->resize(Pixels(value), widget->height());
    }
}

void WidgetLayoutSurface::SetHeight(LayoutControl control, double value) {
    if (QWidget* widget = Widget(control); widget != nullptr && Section(control) < 0) {
        widget->resize(widget->width(), Pixels(value));
    }
}

} // namespace kontoblick
