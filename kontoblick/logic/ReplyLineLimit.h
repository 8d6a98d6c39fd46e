// The length of the lines a POP3 server may send (RFC 2449): the first line
// of a reply, its status line, holds at most 512 octets with its CR LF; a
// longer one ends the session. The further lines of a multi-line reply are
// mail text, meant to stay within 998 octets, but real mail has longer ones
// (one-line HTML newsletters of 100 KB): such a line is kept up to
// kMaxDataLine characters, the rest of it is dropped as it arrives, and a
// note at its end says how long it was. So a line never costs more memory
// than that, and the session goes on.
//
// Text is one character per octet, as the engine receives it.
#pragma once

#include <QString>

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

    // Takes text as it arrives. `kept` becomes the text with every data line
    // beyond kMaxDataLine cut (it is `text` itself while no line is too
    // long). False when the status line grew past kMaxStatusLine.
    [[nodiscard]] bool Take(const QString& text, QString& kept);

    // The note that ends a cut line of `length` characters.
    [[nodiscard]] static QString CutNote(qsizetype length);

private:
    [[nodiscard]] bool CutsSomething(QStringView text) const;

    bool inStatusLine_ = true;
    qsizetype lineLength_ = 0;
};

} // namespace kontoblick
