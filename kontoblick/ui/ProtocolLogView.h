// The protocol log view (T): read-only, coloured text appended at the end;
// its start is replaced by a notice when the log is trimmed. Line ends CR LF
// and CR show as line breaks.
#pragma once

#include "SessionHost.h"

#include <QPlainTextEdit>

namespace kontoblick {

class ProtocolLogView final : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ProtocolLogView(QWidget* parent = nullptr);

    void Append(const QString& text, LogColour colour);
    void ReplaceStart(const QString& removed, const QString& notice);
};

} // namespace kontoblick
