#include "marelkon/MakerBanner.h"

#include "marelkon/HelpAndLinks.h"

namespace marelkon {

namespace {

QString ResourceFor(MakerBanner::Orientation orientation) {
    return orientation == MakerBanner::Orientation::Upright
               ? QStringLiteral(":/marelkon/banner-vertical.svg")
               : QStringLiteral(":/marelkon/banner-horizontal.svg");
}

} // namespace

MakerBanner::MakerBanner(Orientation orientation, QWidget* parent)
    : SvgPicture(ResourceFor(orientation), QStringLiteral("Marelkon-Banner"), parent) {
    setObjectName(QStringLiteral("Image1"));
    setToolTip(QStringLiteral(
        "Klicken Sie hier, um noch mehr interessante Marelkon-Programme kennenzulernen ..."));
    setCursor(Qt::PointingHandCursor);
    connect(this, &SvgPicture::clicked, this, [] { OpenMakerSite(); });
}

QWidget* CreateSecondBanner(QWidget* parent) {
    auto* banner = new MakerBanner(MakerBanner::Orientation::Horizontal, parent);
    banner->setObjectName(QStringLiteral("Image2"));
    banner->setAccessibleName(QStringLiteral("Zweites Marelkon-Banner"));
    return banner;
}

void HideSecondImage(QWidget* window) {
    if (auto* image = window->findChild<QWidget*>(QStringLiteral("Image2"))) {
        image->setVisible(false);
    }
}

} // namespace marelkon
