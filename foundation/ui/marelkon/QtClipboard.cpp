/*
 * Passes clipboard calls straight to the application's QClipboard in its default mode, not the
 * selection.
 */
#include "marelkon/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace marelkon {

void QtClipboard::Clear() {
    QGuiApplication::clipboard()->clear();
}

void QtClipboard::SetText(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

} // namespace marelkon
