#include "tarnpost/app/AnnouncingLabel.h"

#include <QAccessibleWidget>
#include <QTimer>

namespace tarnpost {

namespace {

class NotificationAccessible final : public QAccessibleWidget {
public:
    explicit NotificationAccessible(AnnouncingLabel* label)
        : QAccessibleWidget(label, QAccessible::Notification) {}

    [[nodiscard]] QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Name) {
            return static_cast<const AnnouncingLabel*>(widget())->SpokenText();
        }
        return QAccessibleWidget::text(type);
    }
};

QAccessibleInterface* NotificationFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("tarnpost::AnnouncingLabel") && object->isWidgetType()) {
        return new NotificationAccessible(static_cast<AnnouncingLabel*>(object));
    }
    return nullptr;
}

} // namespace

AnnouncingLabel::AnnouncingLabel(QWidget* parent)
    : QLabel(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(NotificationFactory);
        return true;
    }();
    (void)installed;
    setTextFormat(Qt::PlainText);
}

void AnnouncingLabel::Announce(const QString& text, const QString& spoken) {
    setText(text);
    announced_ = text;
    spoken_ = spoken.isEmpty() ? text : spoken;
    // Once the current event is done: a command often says the same text
    // several times on its way, or a second one at once; only the last is
    // spoken, once.
    if (announcementQueued_) {
        return;
    }
    announcementQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        announcementQueued_ = false;
        // A quiet text that followed is not to be spoken as the result.
        if (!isVisible() || this->text() != announced_) {
            return;
        }
        emit announced(SpokenText());
        if (!QAccessible::isActive()) {
            return;
        }
        // Shown again: the notification appears with its new text.
        QAccessibleEvent hidden(this, QAccessible::ObjectHide);
        QAccessible::updateAccessibility(&hidden);
        QAccessibleEvent shown(this, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    });
}

void AnnouncingLabel::SetQuietText(const QString& text) {
    setText(text);
}

QString AnnouncingLabel::SpokenText() const {
    return text() == announced_ ? spoken_ : text();
}

} // namespace tarnpost
