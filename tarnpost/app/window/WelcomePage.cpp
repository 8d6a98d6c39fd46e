#include "tarnpost/app/WelcomePage.h"

#include "marelkon/SvgPicture.h"

#include <QVBoxLayout>

namespace tarnpost {

WelcomePage::WelcomePage(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("Layer0"));
    auto* picture = new marelkon::SvgPicture(
        QStringLiteral(":/tarnpost/willkommen.svg"),
        QStringLiteral("Willkommen bei Tarnpost: Wegwerf-Adressen aus dem Infobereich"), this);
    picture->setObjectName(QStringLiteral("WelcomeImg"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(picture);
}

} // namespace tarnpost
