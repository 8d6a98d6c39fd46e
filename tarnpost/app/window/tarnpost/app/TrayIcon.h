// Seam: the program's icon in the notification area. A left press on it
// reports leftPressed (the address menu), a right press rightPressed (show
// or hide the window); a left double click reports leftPressed once more
// (the menu stays open), a right one nothing of its own. Hosts that draw the
// icon's menu themselves offer "Adresse wählen" (leftPressed) and "Öffnen"
// (openRequested). Added once at start, removed once at close-down; icon and
// tooltip stay as added. Whether there is a notification area can change
// while the program runs (a panel that starts later): availabilityChanged.
//
// SystemTrayIcon is the real one: a StatusNotifierItem with its menu on the
// session bus where a StatusNotifier watcher is, or will be, and otherwise
// the XEmbed tray (QSystemTrayIcon, without a context menu of its own). On
// X11 an item that no watcher has taken moves to an XEmbed tray that appears
// later; the icon is never in both at once. Tests use a fake that presses on
// request.
#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

#include <memory>

class QSystemTrayIcon;
class QTimer;

namespace tarnpost {

class StatusNotifierItem;

class TrayIcon : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // A notification area exists to put the icon in. Without one, a window
    // that hides itself could not be reached again.
    [[nodiscard]] virtual bool IsAvailable() const = 0;
    virtual void Add(const QIcon& icon, const QString& toolTip) = 0;
    virtual void Remove() = 0;
    // A short message at the icon, for news the hidden window cannot show.
    virtual void ShowMessage(const QString& text) = 0;

signals:
    void leftPressed();
    void rightPressed();
    void openRequested();
    void availabilityChanged(bool available);
};

class SystemTrayIcon final : public TrayIcon {
    Q_OBJECT
public:
    explicit SystemTrayIcon(QObject* parent = nullptr);
    ~SystemTrayIcon() override;

    [[nodiscard]] bool IsAvailable() const override;
    void Add(const QIcon& icon, const QString& toolTip) override;
    void Remove() override;
    void ShowMessage(const QString& text) override;

private:
    void LookForXEmbedTray(const QIcon& icon, const QString& toolTip);
    void ShowInXEmbedTray(const QIcon& icon, const QString& toolTip);

    std::unique_ptr<QSystemTrayIcon> icon_;
    std::unique_ptr<StatusNotifierItem> notifier_;
    std::unique_ptr<QTimer> xembedLook_;
};

// " TarnP@st: Klick links für Menü, rechts für Dialog ... " for the display
// name "TarnP@st".
[[nodiscard]] QString TrayToolTip(const QString& displayName);

} // namespace tarnpost
