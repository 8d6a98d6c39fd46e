// What the preview shows of a message: the headers a reader needs, decoded
// as in the list (the addresses with their truth, AddressDisplay.h), the
// first readable text part of the body, and the attachments by name and
// size. The message is usually only the start of one (TOP with a bounded
// number of lines), so the last part may be cut.
//
// The MIME structure and the transfer encodings (base64, quoted-printable)
// are read by GMime; its GLib types stay inside MessagePreview.cpp. The
// first text/plain part of the walk is the body, else the first text/html
// one, turned into plain text (HtmlText.h). Charsets are converted with Qt's
// converters. Where that would show something other than what was sent, the
// part is shown as it came (read as UTF-8 when valid, else Windows-1252)
// with a German note: a charset nobody knows, base64 that is not base64.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

namespace kontoblick {

struct PreviewHeader {
    QString label; // German: "Von", "An", ...
    QString value; // one line
};

struct PreviewAttachment {
    QString name;     // the file name, else the content type
    QString type;     // content type, lower case
    qint64 size = 0;  // octets after decoding
    bool cut = false; // only its start was fetched: the size is a lower bound
};

struct MessagePreview {
    QList<PreviewHeader> headers;
    QString body;
    QStringList notes; // German, one per line
    QList<PreviewAttachment> attachments;
};

// `message`: the octets of the message (head, empty line, body) with CR LF
// or LF line ends; `complete` is false when only its start was fetched.
[[nodiscard]] MessagePreview BuildMessagePreview(const QByteArray& message, bool complete,
                                                 const QTimeZone& zone);

// The text of the preview window: headers, an empty line, the notes, the
// body, and the list of attachments; lines end in CR LF.
[[nodiscard]] QString PreviewWindowText(const MessagePreview& preview);

} // namespace kontoblick
