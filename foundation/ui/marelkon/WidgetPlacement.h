// PlacedWindow for a top-level widget: its frame position and size in twips
// and the primary screen's available size. A test may fix the screen size.
#pragma once

#include "marelkon/WindowPlacement.h"

#include <QSize>

#include <optional>

class QWidget;

namespace marelkon {

class WidgetPlacement final : public PlacedWindow {
public:
    explicit WidgetPlacement(QWidget* window, std::optional<QSize> screenPixels = std::nullopt);
    double Top() const override;
    double Left() const override;
    double Width() const override;
    double Height() const override;
    void SetTop(double twips) override;
    void SetLeft(double twips) override;
    QSizeF ScreenSize() const override;

    // The primary screen's size in pixels, or the fixed one.
    [[nodiscard]] QSize ScreenPixels() const;

private:
    QWidget* window_;
    std::optional<QSize> screenPixels_;
};

void SaveWindowPosition(QWidget* window);
void RestoreWindowPosition(QWidget* window);
void CenterForm(QWidget* window, std::optional<QSize> screenPixels = std::nullopt);

} // namespace marelkon
