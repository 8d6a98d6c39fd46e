// The maker's banner (Image1 of every main window and about box): a click
// opens the maker's web site. It draws itself to fit any designed size,
// across or upright, so the lettering never looks squeezed. SecondBanner is
// the window's second banner (Image2), which HideSecondImage hides while the
// window loads.
#pragma once

#include <QWidget>

namespace marelkon {

class MakerBanner : public QWidget {
    Q_OBJECT
public:
    enum class Orientation { Horizontal, Upright };
    explicit MakerBanner(Orientation orientation, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Orientation orientation_;
};

// A second banner named "Image2".
[[nodiscard]] QWidget* CreateSecondBanner(QWidget* parent);

// Makes the window's control named "Image2" invisible; a window without one
// is left as it is.
void HideSecondImage(QWidget* window);

} // namespace marelkon
