#include "ProtocolLogView.h"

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

QString ProtocolLogView::DisplayText(const QString& text) {
    QString display = text;
    display.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    display.replace(u'\r', u'\n');
    return display;
}

void ProtocolLogView::Append(const QString& text, LogColour colour) {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(DisplayText(text), FormatFor(colour));
    // The view follows the end of the log, as the caret does.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void ProtocolLogView::ReplaceStart(const QString& removed, const QString& notice) {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::Start);
    const int length = static_cast<int>(DisplayText(removed).size());
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, length);
    cursor.insertText(DisplayText(notice), FormatFor(LogColour::Black));
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

} // namespace kontoblick
