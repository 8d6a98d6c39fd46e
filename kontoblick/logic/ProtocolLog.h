// The protocol log's text: every append goes to the host's log view, and the
// text stays bounded. Once it is longer than kMaxLength characters, its first
// kMaxLength / 5 characters are replaced by one notice line, as often as needed.
#pragma once

#include "SessionHost.h"

#include <QString>

namespace kontoblick {

class ProtocolLog {
public:
    static constexpr qsizetype kMaxLength = 51200;
    static constexpr qsizetype kCutLength = kMaxLength / 5;

    explicit ProtocolLog(SessionHost& host)
        : host_(host) {}

    void Append(const QString& text, LogColour colour);
    // "[Protokoll auf ca. 50 KB gekürzt ...]" + CR LF.
    [[nodiscard]] static QString TrimNotice();
    [[nodiscard]] const QString& Text() const { return text_; }

private:
    SessionHost& host_;
    QString text_;
};

} // namespace kontoblick
