#include "tarnpost/app/AnnouncingLabel.h"

#include <QAccessibleWidget>

namespace tarnpost {

namespace {

class NotificationAccessible final : public QAccessibleWidget {
public:
    explicit NotificationAccessible(AnnouncingLabel* label)
        : QAccessibleWidget(label, QAccessible::Notification) {}

    [[nodiscard]] QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Name) {
            return static_cast<const QLabel*>(widget())->text();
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

void AnnouncingLabel::Announce(const QString& text) {
    SetQuietText(text);
    if (!isVisible() || !QAccessible::isActive()) {
        return;
    }
    // Shown again: the notification appears with its new text.
    QAccessibleEvent hidden(this, QAccessible::ObjectHide);
    QAccessible::updateAccessibility(&hidden);
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

void AnnouncingLabel::SetQuietText(const QString& text) {
    setText(text);
}

} // namespace tarnpost
