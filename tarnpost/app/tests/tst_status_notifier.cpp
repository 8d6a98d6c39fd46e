// Tarnpost's StatusNotifierItem against a StatusNotifier watcher and host on
// a session bus of the test's own: registration, also with a watcher that
// appears only later or restarts, the clicks a host passes on, and the menu
// exported over DBusMenu as a host reads and clicks it.
#include "marelkon/testing/PrivateSessionBus.h"
#include "tarnpost/app/StatusNotifierItem.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tarnpost;

namespace {

// The bus name that a panel's watcher owns. The item looks for it, and the test takes it on the
// host connection to act as that watcher.
const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

// The panel's side: a watcher that records the items registering with it,
// on a connection of its own, as a separate program would have.
class Watcher final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ HostRegistered)
public:
    // Service names of the items that registered, in order of registration.
    QStringList items;
    // Always reports a host, so the item sees a panel present as soon as the watcher appears.
    bool HostRegistered() const { return true; }
public slots:
    // Exported through ExportAllSlots, so a registration call from the item lands here.
    void RegisterStatusNotifierItem(const QString& service) { items.append(service); }
};

// Answers of an asynchronous call, with the event loop running meanwhile
// (the item answers from this very thread).
QDBusMessage Call(QDBusConnection& bus, const QDBusMessage& call) {
    // Sends the call without blocking and waits up to 5000 ms for it to finish; the result of the
    // wait itself is dropped.
    QDBusPendingCallWatcher pending(bus.asyncCall(call));
    (void)QTest::qWaitFor([&pending] { return pending.isFinished(); }, 5000);
    return pending.reply();
}

} // namespace

class StatusNotifierTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Starts the private session bus. Any problem text skips every test of this class, with
        // that text as the reason.
        const QString problem = bus_.Start(false);
        if (!problem.isEmpty()) {
            QSKIP(qPrintable(problem));
        }
        // A second connection named "panel" plays the separate panel program, so the item and the
        // watcher talk over the bus rather than within one connection.
        host_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus_.Address(), QStringLiteral("panel")));
        QVERIFY(host_->isConnected());
    }

    // Tarnpost starts before the panel: the watcher that comes later (and
    // one that restarts) still gets the item.
    void lateWatcherGetsTheItem() {
        StatusNotifierItem item;
        QSignalSpy available(&item, &StatusNotifierItem::availableChanged);
        QImage icon(64, 64, QImage::Format_ARGB32);
        icon.fill(QColor(0, 0, 255));
        // Add succeeds with no watcher on the bus yet, and the item stays unavailable until one
        // registers it.
        QVERIFY(item.Add(icon, QStringLiteral(" TarnP@st: Klick links für Menü ")));
        QVERIFY(!item.Available());

        // Two rounds: one for a watcher that appears late, and one for the same watcher name
        // coming back. Each time, the item registers its own service name with the new watcher and
        // becomes available. It turns unavailable once the name and object are withdrawn.
        for (int start = 0; start < 2; ++start) {
            Watcher watcher;
            QVERIFY(host_->registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                          QDBusConnection::ExportAllSlots |
                                              QDBusConnection::ExportAllProperties));
            QVERIFY(host_->registerService(kWatcher));
            QTRY_COMPARE(watcher.items, QStringList{item.ServiceName()});
            QTRY_VERIFY(item.Available());
            host_->unregisterService(kWatcher);
            host_->unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
            QTRY_VERIFY(!item.Available()); // the panel is gone
        }
        // Two rounds of becoming available and then unavailable give four availableChanged
        // signals.
        QCOMPARE(available.count(), 4);

        // The icon as the host reads it: ARGB32 in network byte order.
        QDBusMessage get = QDBusMessage::createMethodCall(
            item.ServiceName(), QStringLiteral("/StatusNotifierItem"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        // Reads IconPixmap through the standard Properties interface, as a host does. The value
        // comes back wrapped in a variant that holds a D-Bus argument, hence the unwrapping below.
        get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("IconPixmap");
        const QDBusMessage reply = Call(*host_, get);
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        const auto pixmaps = qdbus_cast<QList<SniIconPixmap>>(
            reply.arguments().at(0).value<QDBusVariant>().variant().value<QDBusArgument>());
        // The 64-pixel icon is offered as four pixmaps, the first one 16 by 16 with 4 bytes per
        // pixel. Its first pixel is ff 00 00 ff: opaque alpha, no red, no green and full blue,
        // which matches the blue fill in network byte order.
        QCOMPARE(pixmaps.size(), 4);
        QCOMPARE(pixmaps.first().width, 16);
        QCOMPARE(pixmaps.first().argb.size(), 16 * 16 * 4);
        QCOMPARE(pixmaps.first().argb.left(4), QByteArray("\xff\x00\x00\xff", 4));
    }

    void hostClicksAndMenu() {
        StatusNotifierItem item;
        QVERIFY(item.Add(QImage(16, 16, QImage::Format_ARGB32), QStringLiteral("TarnP@st")));
        QSignalSpy activated(&item, &StatusNotifierItem::activated);
        QSignalSpy secondary(&item, &StatusNotifierItem::secondaryActivated);
        QSignalSpy addresses(&item, &StatusNotifierItem::addressesChosen);
        QSignalSpy open(&item, &StatusNotifierItem::openChosen);
        const auto itemCall = [&item](const QString& method) {
            return QDBusMessage::createMethodCall(
                item.ServiceName(), QStringLiteral("/StatusNotifierItem"),
                QStringLiteral("org.kde.StatusNotifierItem"), method);
        };
        // Activate carries the click position, and the item's activated signal must carry the same
        // 10 and 20.
        QDBusMessage activate = itemCall(QStringLiteral("Activate"));
        activate << 10 << 20;
        QCOMPARE(Call(*host_, activate).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.first(), (QList<QVariant>{10, 20}));
        QDBusMessage secondaryCall = itemCall(QStringLiteral("SecondaryActivate"));
        secondaryCall << 0 << 0;
        Call(*host_, secondaryCall);
        QCOMPARE(secondary.count(), 1);

        const auto menuCall = [&item](const QString& method) {
            return QDBusMessage::createMethodCall(item.ServiceName(), QStringLiteral("/MenuBar"),
                                                  QStringLiteral("com.canonical.dbusmenu"), method);
        };
        QDBusMessage layoutCall = menuCall(QStringLiteral("GetLayout"));
        // Calls GetLayout from the root (id 0) with depth -1 and no property filter. The reply is
        // a revision number followed by the layout tree, whose children are the two entries;
        // underscores in their labels mark their access keys.
        layoutCall << 0 << -1 << QStringList();
        const QDBusMessage layoutReply = Call(*host_, layoutCall);
        QCOMPARE(layoutReply.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(layoutReply.signature(), QStringLiteral("u(ia{sv}av)"));
        const auto layout =
            qdbus_cast<DBusMenuLayoutItem>(layoutReply.arguments().at(1).value<QDBusArgument>());
        QStringList labels;
        for (const DBusMenuLayoutItem& child : layout.children) {
            labels.append(child.properties.value(QStringLiteral("label")).toString());
        }
        QCOMPARE(labels, (QStringList{"_Adresse wählen …", "_Öffnen"}));

        // A "clicked" event on each entry id emits that entry's signal exactly once; the "hovered"
        // event below emits none.
        for (const int id : {int(StatusNotifierItem::kAddresses), int(StatusNotifierItem::kOpen)}) {
            QDBusMessage event = menuCall(QStringLiteral("Event"));
            event << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0U;
            QCOMPARE(Call(*host_, event).type(), QDBusMessage::ReplyMessage);
        }
        QCOMPARE(addresses.count(), 1);
        QCOMPARE(open.count(), 1);
        QDBusMessage hovered = menuCall(QStringLiteral("Event"));
        hovered << 1 << QStringLiteral("hovered") << QVariant::fromValue(QDBusVariant(0)) << 0U;
        Call(*host_, hovered);
        QCOMPARE(addresses.count(), 1); // only a click chooses

        // After Remove the menu object is no longer served, so the same GetLayout call gets an
        // error reply.
        item.Remove();
        QCOMPARE(Call(*host_, layoutCall).type(), QDBusMessage::ErrorMessage);
    }

private:
    // The private bus lives for the whole test class. host_ holds the panel's connection to it,
    // made once in initTestCase.
    marelkon::testing::PrivateSessionBus bus_;
    std::unique_ptr<QDBusConnection> host_;
};

QTEST_GUILESS_MAIN(StatusNotifierTest)
#include "tst_status_notifier.moc"
