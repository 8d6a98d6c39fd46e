// The length of the lines a POP3 server may send (RFC 2449): the first line
// of a reply, its status line, holds at most 512 octets with its CR LF. The
// further lines of a multi-line reply are mail text, meant to stay within
// 998 octets; they are allowed up to kMaxDataLine, so that no real message
// is refused while a server that sends no line end at all is stopped early.
//
// Text is one character per octet, as the engine receives it.
#pragma once

#include <QStringView>

namespace kontoblick {

class ReplyLineLimit {
public:
    static constexpr qsizetype kMaxStatusLine = 512;
    static constexpr qsizetype kMaxDataLine = 64 * 1024;

    // The next text that arrives begins a reply: its first line is a status line.
    void StartReply() {
        inStatusLine_ = true;
        lineLength_ = 0;
    }

    // Takes text as it arrives; returns the limit of the first line that
    // grows past its limit, or 0 while every line keeps it.
    [[nodiscard]] qsizetype Take(QStringView text);

private:
    bool inStatusLine_ = true;
    qsizetype lineLength_ = 0;
};

} // namespace kontoblick
