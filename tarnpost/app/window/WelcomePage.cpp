/*
 * Shows the welcome picture above a row holding the way-to-addresses text and a button that runs
 * the given openMenu callback. SetTrayAvailable switches the text and the picture between their
 * tray and no-tray variants. The constructor ends by calling it for the tray case.
 */
#include "tarnpost/app/WelcomePage.h"

#include "marelkon/SvgPicture.h"
#include "tarnpost/app/WelcomeTexts.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnpost {

namespace {

const QString kPictureResource = QStringLiteral(":/tarnpost/willkommen.svg");

} // namespace

WelcomePage::WelcomePage(std::function<void()> openMenu, QWidget* parent)
    : QWidget(parent)
    , picture_(new marelkon::SvgPicture(kPictureResource, WelcomePictureName(true), this))
    , way_(new QLabel(this)) {
    setObjectName(QStringLiteral("Layer0"));
    picture_->setObjectName(QStringLiteral("WelcomeImg"));
    way_->setObjectName(QStringLiteral("WayToAddresses"));
    way_->setTextFormat(Qt::PlainText);
    way_->setWordWrap(true);
    auto* open = new QPushButton(QStringLiteral("&Adressen-Menü öffnen (Strg+M)"), this);
    open->setObjectName(QStringLiteral("OpenAddressMenuButton"));
    // The callback is moved into the lambda, and the connection keeps it.
    connect(open, &QPushButton::clicked, this, [openMenu = std::move(openMenu)] { openMenu(); });
    way_->setBuddy(open);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(8, 0, 8, 4);
    row->addWidget(way_, 1);
    row->addWidget(open);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Stretch 1: the picture takes the spare height and the button row keeps its own.
    layout->addWidget(picture_, 1);
    layout->addLayout(row);
    SetTrayAvailable(true);
}

void WelcomePage::SetTrayAvailable(bool available) {
    way_->setText(WayToAddressesText(available));
    QFile drawing(kPictureResource);
    // If the resource cannot be opened, the text still changes but the picture stays as it was.
    if (drawing.open(QIODevice::ReadOnly)) {
        picture_->Show(WelcomePictureSvg(drawing.readAll(), available),
                       WelcomePictureName(available));
    }
}

} // namespace tarnpost
