#include "tarnpost/app/WelcomePage.h"

#include "marelkon/SvgPicture.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnpost {

WelcomePage::WelcomePage(std::function<void()> openMenu, QWidget* parent)
    : QWidget(parent)
    , way_(new QLabel(this)) {
    setObjectName(QStringLiteral("Layer0"));
    auto* picture = new marelkon::SvgPicture(
        QStringLiteral(":/tarnpost/willkommen.svg"),
        QStringLiteral("Willkommen bei Tarnpost: Wegwerf-Adressen aus dem Infobereich"), this);
    picture->setObjectName(QStringLiteral("WelcomeImg"));
    way_->setObjectName(QStringLiteral("WayToAddresses"));
    way_->setTextFormat(Qt::PlainText);
    way_->setWordWrap(true);
    auto* open = new QPushButton(QStringLiteral("&Adressen-Menü öffnen (Strg+M)"), this);
    open->setObjectName(QStringLiteral("OpenAddressMenuButton"));
    connect(open, &QPushButton::clicked, this, [openMenu = std::move(openMenu)] { openMenu(); });
    way_->setBuddy(open);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(8, 0, 8, 4);
    row->addWidget(way_, 1);
    row->addWidget(open);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(picture, 1);
    layout->addLayout(row);
    SetTrayAvailable(true);
}

void WelcomePage::SetTrayAvailable(bool available) {
    way_->setText(available
                      ? QStringLiteral("Ihre Adressen erreichen Sie mit einem Klick links auf "
                                       "das Tarnpost-Symbol im Infobereich oder hier:")
                      : QStringLiteral("Diese Arbeitsumgebung zeigt kein Tarnpost-Symbol im "
                                       "Infobereich. Ihre Adressen erreichen Sie hier, mit "
                                       "Strg+M oder mit dem Befehl \"tarnpost --menu\":"));
}

} // namespace tarnpost
