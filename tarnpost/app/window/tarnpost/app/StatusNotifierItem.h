// Tarnpost's icon as a StatusNotifierItem on the session bus, for the hosts
// of KDE, GNOME (AppIndicator extension), Waybar and others, with its menu
// exported over DBusMenu so that a host that only opens menus can draw it.
//
// The item registers with org.kde.StatusNotifierWatcher whenever one is on
// the bus: at Add() when it is there, and whenever one appears later (a panel
// that starts after Tarnpost, or restarts). Available() is true while a
// watcher with a host is there.
//
// What the host asks: Activate (a left click) reports activated(),
// SecondaryActivate (a middle click) secondaryActivated(); the menu's
// entries report addressesChosen() ("&Adresse wählen …") and openChosen()
// ("&Öffnen"). Everything arrives on the thread of the object.
#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

class QDBusServiceWatcher;

namespace tarnpost {

// D-Bus structures of the two interfaces.
struct SniIconPixmap {
    int width = 0;
    int height = 0;
    QByteArray argb; // ARGB32, network byte order
};
using SniIconPixmaps = QList<SniIconPixmap>;
struct SniToolTip {
    QString iconName;
    SniIconPixmaps icon;
    QString title;
    QString description;
};
struct DBusMenuLayoutItem {
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuLayoutItem> children;
};
struct DBusMenuItemProperties {
    int id = 0;
    QVariantMap properties;
};
struct DBusMenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};

QDBusArgument& operator<<(QDBusArgument& arg, const SniIconPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& arg, SniIconPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& arg, const SniToolTip& tip);
const QDBusArgument& operator>>(const QDBusArgument& arg, SniToolTip& tip);
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuLayoutItem& item);
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuLayoutItem& item);
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuItemProperties& item);
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuItemProperties& item);
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuEvent& event);
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuEvent& event);

class StatusNotifierItem final : public QObject {
    Q_OBJECT
public:
    // Menu entries by their DBusMenu id (0 is the root).
    enum MenuId { kAddresses = 1, kOpen = 2 };

    explicit StatusNotifierItem(QDBusConnection bus = QDBusConnection::sessionBus(),
                                QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    // Puts the item on the bus; false when the bus refused it.
    bool Add(const QImage& icon, const QString& toolTip);
    void Remove();
    [[nodiscard]] bool Available() const { return available_; }
    [[nodiscard]] QString ServiceName() const { return serviceName_; }

    // The item's side of the interfaces (called by the adaptors).
    [[nodiscard]] SniIconPixmaps Pixmaps() const { return pixmaps_; }
    [[nodiscard]] SniToolTip ToolTip() const;
    [[nodiscard]] DBusMenuLayoutItem Layout(int parentId) const;
    [[nodiscard]] QVariantMap EntryProperties(int id) const;
    void MenuEvent(int id, const QString& eventId);
    [[nodiscard]] uint Revision() const { return 1; }

signals:
    void activated(int x, int y);
    void secondaryActivated();
    void addressesChosen();
    void openChosen();
    void availableChanged(bool available);

private:
    void RegisterWithWatcher();
    void SetAvailable(bool available);

    QDBusConnection bus_;
    QString serviceName_;
    QObject* menuObject_;
    QDBusServiceWatcher* watcher_ = nullptr;
    SniIconPixmaps pixmaps_;
    QString toolTip_;
    bool added_ = false;
    bool available_ = false;
};

} // namespace tarnpost

Q_DECLARE_METATYPE(tarnpost::SniIconPixmap)
Q_DECLARE_METATYPE(tarnpost::SniToolTip)
Q_DECLARE_METATYPE(tarnpost::DBusMenuLayoutItem)
Q_DECLARE_METATYPE(tarnpost::DBusMenuItemProperties)
Q_DECLARE_METATYPE(tarnpost::DBusMenuEvent)
