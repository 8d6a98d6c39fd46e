/*
 * Makes wrapping push buttons keyed by an index and sends each click to one shared callback with
 * that index; At finds a button by index again.
 */
#include "tarnpost/app/ButtonArray.h"

#include "marelkon/WrappingPushButton.h"

namespace tarnpost {

ButtonArray::ButtonArray(std::function<void(int index)> clicked)
    : clicked_(std::move(clicked)) {}

QPushButton* ButtonArray::Add(int index, const QString& caption, QWidget* parent) {
    auto* button = new marelkon::WrappingPushButton(caption, parent);
    button->setObjectName(QStringLiteral("Btn") + QString::number(index));
    QObject::connect(button, &QPushButton::clicked, button, [this, index] { clicked_(index); });
    // A repeated index replaces the stored pointer, so At then returns the newer button.
    buttons_.insert(index, button);
    return button;
}

QPushButton* ButtonArray::At(int index) const {
    return buttons_.value(index);
}

} // namespace tarnpost
