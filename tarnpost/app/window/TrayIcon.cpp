#include "tarnpost/app/TrayIcon.h"

#include "tarnpost/app/StatusNotifierItem.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QSystemTrayIcon>
#include <QTimer>

namespace tarnpost {

namespace {

constexpr int kShownMilliseconds = 4000;
// How often to look for an XEmbed tray while there is no tray at all: one
// round trip to the X server each time.
constexpr int kXEmbedLookMilliseconds = 2000;

bool StatusNotifierWatcherPresent() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() &&
           bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

} // namespace

SystemTrayIcon::SystemTrayIcon(QObject* parent)
    : TrayIcon(parent) {}

SystemTrayIcon::~SystemTrayIcon() = default;

bool SystemTrayIcon::IsAvailable() const {
    if (notifier_) {
        return notifier_->Available();
    }
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void SystemTrayIcon::Add(const QIcon& icon, const QString& toolTip) {
    if (icon_ || notifier_) {
        return;
    }
    // Our own StatusNotifierItem where a watcher is, and where there is no
    // tray at all yet (a panel may start later); otherwise the XEmbed tray.
    // Qt's own D-Bus tray decides once at the start and exports no menu.
    if (StatusNotifierWatcherPresent() || !QSystemTrayIcon::isSystemTrayAvailable()) {
        notifier_ = std::make_unique<StatusNotifierItem>();
        connect(notifier_.get(), &StatusNotifierItem::activated, this, &TrayIcon::leftPressed);
        connect(notifier_.get(), &StatusNotifierItem::secondaryActivated, this,
                &TrayIcon::rightPressed);
        connect(notifier_.get(), &StatusNotifierItem::addressesChosen, this,
                &TrayIcon::leftPressed);
        connect(notifier_.get(), &StatusNotifierItem::openChosen, this, &TrayIcon::openRequested);
        connect(notifier_.get(), &StatusNotifierItem::availableChanged, this,
                &TrayIcon::availabilityChanged);
        if (notifier_->Add(icon.pixmap(48, 48).toImage(), toolTip)) {
            LookForXEmbedTray(icon, toolTip);
            return;
        }
        notifier_.reset();
    }
    ShowInXEmbedTray(icon, toolTip);
}

void SystemTrayIcon::LookForXEmbedTray(const QIcon& icon, const QString& toolTip) {
    // A panel with only an XEmbed tray (trayer, stalonetray) that starts
    // later registers no watcher, and Qt docks only an icon that is shown:
    // the icon moves there once such a tray appears and no watcher has
    // taken the item.
    if (QGuiApplication::platformName() != u"xcb") {
        return;
    }
    xembedLook_ = std::make_unique<QTimer>();
    connect(xembedLook_.get(), &QTimer::timeout, this, [this, icon, toolTip] {
        if (notifier_->Available() || !QSystemTrayIcon::isSystemTrayAvailable()) {
            return;
        }
        // The item leaves the bus first, so no host ever shows two icons.
        xembedLook_->stop();
        notifier_->disconnect(this);
        notifier_.reset();
        ShowInXEmbedTray(icon, toolTip);
        emit availabilityChanged(true);
    });
    xembedLook_->start(kXEmbedLookMilliseconds);
}

void SystemTrayIcon::ShowInXEmbedTray(const QIcon& icon, const QString& toolTip) {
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
    xembedLook_.reset();
    icon_.reset();
    notifier_.reset();
}

void SystemTrayIcon::ShowMessage(const QString& text) {
    if (icon_) {
        icon_->showMessage(QStringLiteral("TarnP@st"), text, QSystemTrayIcon::Information,
                           kShownMilliseconds);
        return;
    }
    if (notifier_) {
        // The desktop's notifications; nothing happens without a server.
        QDBusMessage notify = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"),
            QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
        notify << QStringLiteral("TarnP@st") << 0U << QString() << QStringLiteral("TarnP@st")
               << text << QStringList() << QVariantMap() << kShownMilliseconds;
        QDBusConnection::sessionBus().asyncCall(notify);
    }
}

QString TrayToolTip(const QString& displayName) {
    return u' ' + displayName + QStringLiteral(": Klick links für Menü, rechts für Dialog ... ");
}

} // namespace tarnpost
