#include "tarnpost/app/TrayIcon.h"

#include <QSystemTrayIcon>

namespace tarnpost {

SystemTrayIcon::SystemTrayIcon(QObject* parent)
    : TrayIcon(parent) {}

SystemTrayIcon::~SystemTrayIcon() = default;

bool SystemTrayIcon::IsAvailable() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void SystemTrayIcon::Add(const QIcon& icon, const QString& toolTip) {
    if (icon_) {
        return;
    }
    icon_ = std::make_unique<QSystemTrayIcon>(icon);
    icon_->setToolTip(toolTip);
    // Trigger is the left button's press, Context the right one's (no
    // context menu is set, so nothing else happens on it).
    connect(icon_.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // The second press of a double click may have closed the
                // menu the first one opened: it is asked for again, and the
                // window leaves an open menu as it is.
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
                    emit leftPressed();
                } else if (reason == QSystemTrayIcon::Context) {
                    emit rightPressed();
                }
            });
    icon_->show();
}

void SystemTrayIcon::Remove() {
    icon_.reset();
}

void SystemTrayIcon::ShowMessage(const QString& text) {
    constexpr int kShownMilliseconds = 4000;
    if (icon_) {
        icon_->showMessage(QStringLiteral("TarnP@st"), text, QSystemTrayIcon::Information,
                           kShownMilliseconds);
    }
}

QString TrayToolTip(const QString& displayName) {
    return u' ' + displayName + QStringLiteral(": Klick links für Menü, rechts für Dialog ... ");
}

} // namespace tarnpost
