/*
 * Shows a tray icon on a D-Bus session bus. StatusNotifierItem exports an item adaptor at
 * /StatusNotifierItem and a menu adaptor at /MenuBar, under a service name unique to the process
 * and the instance. Add registers the service and both objects, announces the service to the
 * StatusNotifierWatcher and follows that watcher's ownership, so a panel that comes or goes leads
 * to re-registration or lost availability; Remove undoes all of this and runs from the destructor.
 * Both adaptors only forward: the item answers property and menu queries, and activations and menu
 * clicks come back as its signals. The streaming operators define how the custom structures
 * travel, and RegisterTypes makes them known once.
 */
#include "tarnpost/app/StatusNotifierItem.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QtEndian>

namespace tarnpost {

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kMenuPath = QStringLiteral("/MenuBar");

} // namespace

// Each structure is written and read field by field in the same order; that order fixes its D-Bus
// signature, so the two operators of a type must change together.
QDBusArgument& operator<<(QDBusArgument& arg, const SniIconPixmap& pixmap) {
    arg.beginStructure();
    arg << pixmap.width << pixmap.height << pixmap.argb;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, SniIconPixmap& pixmap) {
    arg.beginStructure();
    arg >> pixmap.width >> pixmap.height >> pixmap.argb;
    arg.endStructure();
    return arg;
}
QDBusArgument& operator<<(QDBusArgument& arg, const SniToolTip& tip) {
    arg.beginStructure();
    arg << tip.iconName << tip.icon << tip.title << tip.description;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, SniToolTip& tip) {
    arg.beginStructure();
    arg >> tip.iconName >> tip.icon >> tip.title >> tip.description;
    arg.endStructure();
    return arg;
}
// (ia{sv}av): the children travel as variants holding the same structure.
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuLayoutItem& item) {
    arg.beginStructure();
    arg << item.id << item.properties;
    // Declaring the element type as variant gives even an empty children list a valid array
    // signature.
    arg.beginArray(qMetaTypeId<QDBusVariant>());
    for (const DBusMenuLayoutItem& child : item.children) {
        arg << QDBusVariant(QVariant::fromValue(child));
    }
    arg.endArray();
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuLayoutItem& item) {
    arg.beginStructure();
    arg >> item.id >> item.properties;
    // Reading clears the children first and fills them until the array ends; each variant holds a
    // QDBusArgument that this same operator reads into a child, so nested menus decode
    // recursively.
    arg.beginArray();
    item.children.clear();
    while (!arg.atEnd()) {
        QDBusVariant variant;
        arg >> variant;
        DBusMenuLayoutItem child;
        variant.variant().value<QDBusArgument>() >> child;
        item.children.append(child);
    }
    arg.endArray();
    arg.endStructure();
    return arg;
}
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuItemProperties& item) {
    arg.beginStructure();
    arg << item.id << item.properties;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuItemProperties& item) {
    arg.beginStructure();
    arg >> item.id >> item.properties;
    arg.endStructure();
    return arg;
}
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuEvent& event) {
    arg.beginStructure();
    arg << event.id << event.eventId << event.data << event.timestamp;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuEvent& event) {
    arg.beginStructure();
    arg >> event.id >> event.eventId >> event.data >> event.timestamp;
    arg.endStructure();
    return arg;
}

namespace {

// The function-local static runs its initialiser only once, even when several items are built, and
// the language makes that first run thread-safe. The types are registered before the constructor
// creates the adaptors whose properties and slots use them.
void RegisterTypes() {
    static const bool registered = [] {
        qDBusRegisterMetaType<SniIconPixmap>();
        qDBusRegisterMetaType<QList<SniIconPixmap>>();
        qDBusRegisterMetaType<SniToolTip>();
        qDBusRegisterMetaType<DBusMenuLayoutItem>();
        qDBusRegisterMetaType<DBusMenuItemProperties>();
        qDBusRegisterMetaType<QList<DBusMenuItemProperties>>();
        qDBusRegisterMetaType<DBusMenuEvent>();
        qDBusRegisterMetaType<QList<DBusMenuEvent>>();
        return true;
    }();
    (void)registered;
}

// Each icon is sent in four sizes: 16, 22, 32 and 48. KeepAspectRatio keeps a non-square icon's
// shape, so a 64×32 image gives 16×8 at the first size.
SniIconPixmaps PixmapsOf(const QImage& icon) {
    SniIconPixmaps pixmaps;
    for (const int side : {16, 22, 32, 48}) {
        const QImage image = icon.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                 .convertToFormat(QImage::Format_ARGB32);
        SniIconPixmap pixmap{image.width(), image.height(), {}};
        // Four bytes per pixel, multiplied in qsizetype; a 48×48 image needs 9216 bytes.
        pixmap.argb.resize(static_cast<qsizetype>(image.width()) * image.height() * 4);
        auto* out = reinterpret_cast<quint32*>(pixmap.argb.data());
        for (int y = 0; y < image.height(); ++y) {
            // Each ARGB32 pixel is a native quint32, and storing it big-endian puts its bytes in
            // the order alpha, red, green, blue, so 0xFF102030 becomes FF 10 20 30 on any host.
            const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                *out++ = qToBigEndian<quint32>(row[x]);
            }
        }
        pixmaps.append(pixmap);
    }
    return pixmaps;
}

// org.kde.StatusNotifierItem at /StatusNotifierItem.
class ItemAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ Category)
    Q_PROPERTY(QString Id READ Id)
    Q_PROPERTY(QString Title READ Title)
    Q_PROPERTY(QString Status READ Status)
    Q_PROPERTY(int WindowId READ WindowId)
    Q_PROPERTY(QString IconName READ NoName)
    Q_PROPERTY(QList<tarnpost::SniIconPixmap> IconPixmap READ IconPixmap)
    Q_PROPERTY(QString OverlayIconName READ NoName)
    Q_PROPERTY(QList<tarnpost::SniIconPixmap> OverlayIconPixmap READ NoPixmaps)
    Q_PROPERTY(QString AttentionIconName READ NoName)
    Q_PROPERTY(QList<tarnpost::SniIconPixmap> AttentionIconPixmap READ NoPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ NoName)
    Q_PROPERTY(tarnpost::SniToolTip ToolTip READ ToolTip)
    Q_PROPERTY(bool ItemIsMenu READ ItemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ Menu)
public:
    explicit ItemAdaptor(StatusNotifierItem* item)
        : QDBusAbstractAdaptor(item)
        , item_(item) {}

    QString Category() const { return QStringLiteral("ApplicationStatus"); }
    QString Id() const { return QStringLiteral("tarnpost"); }
    QString Title() const { return QStringLiteral("TarnP@st"); }
    QString Status() const { return QStringLiteral("Active"); }
    int WindowId() const { return 0; }
    // NoName and NoPixmaps answer the icon-name, overlay and attention properties with empty
    // values, so IconPixmap is the only icon property with content.
    QString NoName() const { return {}; }
    QList<SniIconPixmap> IconPixmap() const { return item_->Pixmaps(); }
    QList<SniIconPixmap> NoPixmaps() const { return {}; }
    SniToolTip ToolTip() const { return item_->ToolTip(); }
    // The menu is still offered through Menu, which points at the object exported at /MenuBar.
    bool ItemIsMenu() const { return false; }
    QDBusObjectPath Menu() const { return QDBusObjectPath(kMenuPath); }

public slots:
    // Hosts call these slots, and the adaptor re-emits each call as a signal of the item; Activate
    // passes on the click position.
    void Activate(int x, int y) { emit item_->activated(x, y); }
    void SecondaryActivate(int /*x*/, int /*y*/) { emit item_->secondaryActivated(); }
    // Hosts draw the exported menu themselves; one that asks the item
    // instead gets the address menu.
    void ContextMenu(int x, int y) { emit item_->activated(x, y); }
    // Scrolling over the icon is accepted and ignored.
    void Scroll(int /*delta*/, const QString& /*orientation*/) {}

signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);

private:
    StatusNotifierItem* item_;
};

// com.canonical.dbusmenu at /MenuBar: a flat menu of two entries.
class MenuAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ Version)
    Q_PROPERTY(QString TextDirection READ TextDirection)
    Q_PROPERTY(QString Status READ Status)
    Q_PROPERTY(QStringList IconThemePath READ IconThemePath)
public:
    MenuAdaptor(QObject* object, StatusNotifierItem* item)
        : QDBusAbstractAdaptor(object)
        , item_(item) {}

    uint Version() const { return 3; }
    QString TextDirection() const { return QStringLiteral("ltr"); }
    QString Status() const { return QStringLiteral("normal"); }
    QStringList IconThemePath() const { return {}; }

public slots:
    // QtDBus turns the non-const reference into an output argument, so the reply carries the
    // revision followed by the layout. Depth and the requested property names are ignored;
    // Layout(0) always contains both entries.
    uint GetLayout(int parentId, int /*recursionDepth*/, const QStringList& /*propertyNames*/,
                   tarnpost::DBusMenuLayoutItem& layout) {
        layout = item_->Layout(parentId);
        return item_->Revision();
    }
    QList<tarnpost::DBusMenuItemProperties>
    GetGroupProperties(const QList<int>& ids, const QStringList& /*propertyNames*/) {
        QList<DBusMenuItemProperties> found;
        // Every requested id is answered; an unknown id gets an empty property map.
        for (const int id : ids) {
            found.append({id, item_->EntryProperties(id)});
        }
        return found;
    }
    // An unknown id or property name yields a variant that holds an invalid QVariant.
    QDBusVariant GetProperty(int id, const QString& name) {
        return QDBusVariant(item_->EntryProperties(id).value(name));
    }
    void Event(int id, const QString& eventId, const QDBusVariant& /*data*/, uint /*timestamp*/) {
        item_->MenuEvent(id, eventId);
    }
    // Events are handled in order, and the empty list reports no id as failed.
    QList<int> EventGroup(const QList<tarnpost::DBusMenuEvent>& events) {
        for (const DBusMenuEvent& event : events) {
            item_->MenuEvent(event.id, event.eventId);
        }
        return {};
    }
    // Returning false reports that the menu needs no update before it is shown.
    bool AboutToShow(int /*id*/) { return false; }
    // idErrors is also an output argument and stays empty, and no ids need an update.
    QList<int> AboutToShowGroup(const QList<int>& /*ids*/, QList<int>& idErrors) {
        idErrors.clear();
        return {};
    }

signals:
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    StatusNotifierItem* item_;
};

} // namespace

// The menu adaptor hangs on a separate QObject because each object path exports the adaptors of
// one object; both adaptors are children of their objects and live as long as those objects do.
StatusNotifierItem::StatusNotifierItem(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , bus_(std::move(bus))
    , menuObject_(new QObject(this)) {
    RegisterTypes();
    new ItemAdaptor(this);
    new MenuAdaptor(menuObject_, this);
}

// Removing here takes the objects and the service off the bus before the objects are destroyed.
StatusNotifierItem::~StatusNotifierItem() {
    Remove();
}

// Returns true while the item is added, and a second call then changes nothing; without a bus
// connection it fails at once. The counter makes each service name unique within the process, so
// the first item of process 4242 becomes org.kde.StatusNotifierItem-4242-1; the counter also
// advances on a failed attempt.
bool StatusNotifierItem::Add(const QImage& icon, const QString& toolTip) {
    if (added_ || !bus_.isConnected()) {
        return added_;
    }
    pixmaps_ = PixmapsOf(icon);
    toolTip_ = toolTip;
    static int count = 0;
    serviceName_ = QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                       .arg(QCoreApplication::applicationPid())
                       .arg(++count);
    // If any step fails, the item path and the service name are withdrawn and added_ stays false,
    // so a later Add tries again under the next name.
    if (!bus_.registerService(serviceName_) ||
        !bus_.registerObject(kItemPath, this, QDBusConnection::ExportAdaptors) ||
        !bus_.registerObject(kMenuPath, menuObject_, QDBusConnection::ExportAdaptors)) {
        qWarning("The tray icon cannot be put on the session bus: %s",
                 qUtf8Printable(bus_.lastError().message()));
        bus_.unregisterObject(kItemPath);
        bus_.unregisterService(serviceName_);
        return false;
    }
    added_ = true;
    // A panel that starts (or restarts) later registers its watcher then.
    watcher_ = new QDBusServiceWatcher(kWatcherService, bus_,
                                       QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString& /*name*/, const QString& /*old*/, const QString& owner) {
                // An empty new owner means the watcher has left the bus, so the icon is reported
                // unavailable; a new owner gets the item registered again.
                if (owner.isEmpty()) {
                    SetAvailable(false);
                } else {
                    RegisterWithWatcher();
                }
            });
    if (bus_.interface()->isServiceRegistered(kWatcherService)) {
        available_ = true; // confirmed or withdrawn by the watcher's answer
        RegisterWithWatcher();
    }
    return true;
}

// added_ is cleared first, so a watcher answer still pending afterwards sets availability to false
// rather than true. Deleting the service watcher stops any reaction to panels coming or going.
void StatusNotifierItem::Remove() {
    if (!added_) {
        return;
    }
    added_ = false;
    delete watcher_;
    watcher_ = nullptr;
    bus_.unregisterObject(kMenuPath);
    bus_.unregisterObject(kItemPath);
    bus_.unregisterService(serviceName_);
    SetAvailable(false);
}

// The call is asynchronous: its answer, not the call itself, decides availability, and the answer
// counts as failure once Remove has run.
void StatusNotifierItem::RegisterWithWatcher() {
    QDBusMessage call = QDBusMessage::createMethodCall(
        kWatcherService, QStringLiteral("/StatusNotifierWatcher"), kWatcherService,
        QStringLiteral("RegisterStatusNotifierItem"));
    call << serviceName_;
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* answered) {
                // deleteLater frees the pending-call watcher only after its finished handler has
                // returned.
                answered->deleteLater();
                if (answered->isError()) {
                    qWarning("The StatusNotifier watcher refused the tray icon: %s",
                             qUtf8Printable(answered->error().message()));
                }
                SetAvailable(added_ && !answered->isError());
            });
}

// availableChanged is emitted only on a real change, so repeated answers from the watcher do not
// repeat it.
void StatusNotifierItem::SetAvailable(bool available) {
    if (available != available_) {
        available_ = available;
        emit availableChanged(available);
    }
}

// The tooltip has no icon name, reuses the item's pixmaps and a fixed title, and shows the stored
// text without surrounding whitespace.
SniToolTip StatusNotifierItem::ToolTip() const {
    return {QString(), pixmaps_, QStringLiteral("TarnP@st"), toolTip_.trimmed()};
}

// Id 0 is the root, marked as having a submenu; kAddresses and kOpen are the two entries, and any
// other id gets an empty map.
QVariantMap StatusNotifierItem::EntryProperties(int id) const {
    switch (id) {
    case 0:
        return {{QStringLiteral("children-display"), QStringLiteral("submenu")}};
    case kAddresses:
        return {{QStringLiteral("label"), QStringLiteral("_Adresse wählen …")},
                {QStringLiteral("enabled"), true},
                {QStringLiteral("visible"), true}};
    case kOpen:
        return {{QStringLiteral("label"), QStringLiteral("_Öffnen")},
                {QStringLiteral("enabled"), true},
                {QStringLiteral("visible"), true}};
    default:
        return {};
    }
}

// The root lists both entries as leaves, while any other id returns only itself, without children.
DBusMenuLayoutItem StatusNotifierItem::Layout(int parentId) const {
    DBusMenuLayoutItem layout{parentId, EntryProperties(parentId), {}};
    if (parentId == 0) {
        for (const int id : {kAddresses, kOpen}) {
            layout.children.append({id, EntryProperties(id), {}});
        }
    }
    return layout;
}

// Only "clicked" events count, and only for the two known entries; other ids and other events are
// ignored.
void StatusNotifierItem::MenuEvent(int id, const QString& eventId) {
    if (eventId != QStringLiteral("clicked")) {
        return;
    }
    if (id == kAddresses) {
        emit addressesChosen();
    } else if (id == kOpen) {
        emit openChosen();
    }
}

} // namespace tarnpost

#include "StatusNotifierItem.moc"
