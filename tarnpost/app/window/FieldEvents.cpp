/*
 * Attaches event filters to widgets. OnFocusLost runs a handler when a field loses focus other
 * than to a popup, and FilterTypedCharacters drops key presses whose printable text fails a test.
 * Each filter is parented to its field, so it lives and dies with it.
 */
#include "tarnpost/app/FieldEvents.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>

namespace tarnpost {

namespace {

class FocusLostFilter final : public QObject {
public:
    FocusLostFilter(QWidget* field, std::function<void()> handler)
        : QObject(field)
        , handler_(std::move(handler)) {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Focus going to a popup, such as a context menu, does not count as leaving the field.
        if (event->type() == QEvent::FocusOut &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
            handler_();
        }
        // The event is never consumed, so the field still handles its own focus change.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> handler_;
};

class TypedCharacterFilter final : public QObject {
public:
    TypedCharacterFilter(QWidget* field, std::function<bool(QChar)> passes)
        : QObject(field)
        , passes_(std::move(passes)) {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const QString typed = static_cast<QKeyEvent*>(event)->text();
            // One failing printable character drops the whole key press; non-printable text such
            // as Backspace passes untested.
            for (const QChar ch : typed) {
                if (ch.isPrint() && !passes_(ch)) {
                    return true; // dropped
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(QChar)> passes_;
};

} // namespace

void OnFocusLost(QWidget* field, std::function<void()> handler) {
    new FocusLostFilter(field, std::move(handler));
}

void FilterTypedCharacters(QWidget* field, std::function<bool(QChar typed)> passes) {
    new TypedCharacterFilter(field, std::move(passes));
}

} // namespace tarnpost
