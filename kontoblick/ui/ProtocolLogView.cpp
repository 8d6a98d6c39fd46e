#include "ProtocolLogView.h"

#include "marelkon/QtDialogs.h"

#include <QScrollBar>
#include <QTextCursor>

namespace kontoblick {

namespace {

QTextCharFormat FormatFor(LogColour colour) {
    QTextCharFormat format;
    switch (colour) {
    case LogColour::Red:
        format.setForeground(QColor(255, 0, 0));
        break;
    case LogColour::Blue:
        format.setForeground(QColor(0, 0, 255));
        break;
    case LogColour::Black:
        format.setForeground(QColor(0, 0, 0));
        break;
    }
    return format;
}

} // namespace

ProtocolLogView::ProtocolLogView(QWidget* parent)
    : QPlainTextEdit(parent) {
    setObjectName(QStringLiteral("T"));
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setAccessibleName(QStringLiteral("Kommunikationsprotokoll"));
}

void ProtocolLogView::Append(const QString& text, LogColour colour) {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(marelkon::QtDialogs::DisplayText(text), FormatFor(colour));
    // The view follows the end of the log, as the caret does.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void ProtocolLogView::ReplaceStart(const QString& removed, const QString& notice) {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::Start);
    const int length = static_cast<int>(marelkon::QtDialogs::DisplayText(removed).size());
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, length);
    cursor.insertText(marelkon::QtDialogs::DisplayText(notice), FormatFor(LogColour::Black));
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

} // namespace kontoblick
