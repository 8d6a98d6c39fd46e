// The maker's banner (Image1 of every main window and about box): a click
// opens the maker's web site. SecondBanner is the window's second banner
// (Image2), which HideSecondImage hides while the window loads.
#pragma once

#include "marelkon/SvgPicture.h"

namespace marelkon {

class MakerBanner : public SvgPicture {
    Q_OBJECT
public:
    enum class Orientation { Horizontal, Upright };
    explicit MakerBanner(Orientation orientation, QWidget* parent = nullptr);
};

// A second banner named "Image2".
[[nodiscard]] QWidget* CreateSecondBanner(QWidget* parent);

// Makes the window's control named "Image2" invisible; a window without one
// is left as it is.
void HideSecondImage(QWidget* window);

} // namespace marelkon
