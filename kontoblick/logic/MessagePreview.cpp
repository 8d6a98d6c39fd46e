/*
 * Builds a preview of a raw mail message (headers to show, one body text, notes on how it was
 * read, and a list of attachments) and renders it as one plain text. BuildMessagePreview first
 * reads the wanted headers straight from the unfolded head. It then parses the whole message with
 * GMime, walks the part tree once to find the first plain and first HTML text part and to collect
 * attachments and attached messages, and decodes the chosen part. When `complete` is false only
 * the start of the message is present, so the last leaf may be cut; its size then counts as a
 * lower bound and notes say so. PreviewWindowText joins all of it into one text, and GMime is
 * initialised once before the first parse.
 */
#include "MessagePreview.h"

#include "AddressDisplay.h"
#include "AddressList.h"
#include "HeaderDecoding.h"
#include "HeaderFields.h"
#include "HtmlText.h"
#include "MailDate.h"
#include "marelkon/NumberFormat.h"
#include "marelkon/TextConstants.h"
#include "marelkon/Windows1252.h"

#include <QStringDecoder>

#include <gmime/gmime.h>
#include <memory>
#include <optional>

namespace kontoblick {

namespace {

// Lets std::unique_ptr drop a GObject reference when it goes out of scope; null is skipped, so the
// result of a failed GMime constructor can be held the same way.
template <typename T>
struct GObjectDeleter {
    void operator()(T* object) const {
        if (object != nullptr) {
            g_object_unref(object);
        }
    }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter<T>>;

// Runs g_mime_init on the first call only: a function-local static is initialised once, so later
// calls do nothing.
void InitGMime() {
    static const bool initialised = [] {
        g_mime_init();
        return true;
    }();
    (void)initialised;
}

// Bidirectional controls let "rechnung<RLO>fdp.exe" read as "rechnungexe.pdf".
QString WithoutBidiControls(QString text) {
    // Each embedding, override, isolate and direction mark is replaced in place by U+FFFD rather
    // than removed, so the reader still sees that something stood there.
    for (QChar& c : text) {
        const char16_t code = c.unicode();
        if ((code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) ||
            code == 0x200E || code == 0x200F) {
            c = QChar(0xFFFD);
        }
    }
    return text;
}

// Text as it may be shown: line feeds stay, other controls do not.
QString Shown(const QString& text) {
    // Each line goes through ReplaceControlCharacters and then the bidi filter on its own;
    // rejoining with line feeds keeps the line breaks.
    QStringList lines = text.split(u'\n');
    for (QString& line : lines) {
        line = WithoutBidiControls(ReplaceControlCharacters(line, true));
    }
    return lines.join(u'\n');
}

QString FromUtf8OrWindows1252(const QByteArray& octets) {
    // hasError is checked after converting the whole input, so one invalid sequence makes the
    // entire text be read as Windows-1252 rather than a mix of both.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(octets);
    return utf8.hasError() ? marelkon::FromWindows1252(octets) : text;
}

// The head's lines, unfolded, as wire text.
QStringList HeadLines(const QByteArray& message) {
    // The head ends at the first blank line in either form, whichever comes first: for "A:
    // b\n\nC\r\n\r\n" the LF form at 4 wins. With no blank line at all the whole message is taken
    // as head.
    qsizetype end = message.indexOf("\r\n\r\n");
    qsizetype lfEnd = message.indexOf("\n\n");
    if (end < 0 || (lfEnd >= 0 && lfEnd < end)) {
        end = lfEnd;
    }
    // Windows-1252 gives every byte one character, so raw 8-bit header bytes survive into wire
    // text; removing '\r' first makes CRLF and LF heads split into the same lines.
    QString head = marelkon::FromWindows1252(end >= 0 ? message.left(end) : message);
    head.remove(u'\r');
    return UnfoldHeaderLines(head.split(u'\n'));
}

QList<PreviewHeader> Headers(const QByteArray& message, const QTimeZone& zone) {
    struct Wanted {
        const char16_t* name;
        const char16_t* label;
        bool addresses;
    };
    // The order of this table is the order of the preview's headers; `addresses` selects the
    // address formatting.
    static constexpr Wanted kWanted[] = {
        {u"from", u"Von", true},
        {u"sender", u"Sender", true},
        {u"reply-to", u"Antwort an", true},
        {u"to", u"An", true},
        {u"cc", u"Kopie", true},
        {u"date", u"Datum", false},
        {u"subject", u"Betreff", false},
    };
    const QStringList lines = HeadLines(message);
    QList<PreviewHeader> headers;
    // Each wanted name is looked up over all lines, and a header that is absent adds no entry, so
    // the list holds between zero and seven headers.
    for (const Wanted& wanted : kWanted) {
        std::optional<QString> value;
        for (const QString& line : lines) {
            // The later header wins, as in the list.
            if (std::optional<QString> found = HeaderValue(line, QString::fromUtf16(wanted.name))) {
                value = found;
            }
        }
        if (!value) {
            continue;
        }
        QString shown;
        if (wanted.addresses) {
            shown = DescribeAddresses(ParseAddressList(*value)).text;
        } else if (QStringView(wanted.name) == u"date") {
            const QString written = DecodeHeaderText(*value);
            // A date that parses is shown in `zone`, followed by the text as the sender wrote it
            // in parentheses; one that does not parse is shown as written.
            const std::optional<qint64> seconds = ParseMailDate(TextFromWire(*value));
            shown = seconds ? FormatMailDate(*seconds, zone) + QStringLiteral(" (laut Absender: ") +
                                  written + u')'
                            : written;
        } else {
            shown = DecodeHeaderText(*value);
        }
        headers.append({QString::fromUtf16(wanted.label), WithoutBidiControls(shown)});
    }
    return headers;
}

// The stream is rewound first so bytes already read are not lost. The memory stream owns its byte
// array, so the bytes are copied into the QByteArray before `memory` is released on return.
QByteArray StreamBytes(GMimeStream* stream) {
    GObjectPtr<GMimeStream> memory(g_mime_stream_mem_new());
    g_mime_stream_reset(stream);
    g_mime_stream_write_to_stream(stream, memory.get());
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(memory.get()));
    return QByteArray(reinterpret_cast<const char*>(bytes->data),
                      static_cast<qsizetype>(bytes->len));
}

// The part's content as sent (transfer encoding not undone).
QByteArray RawContent(GMimePart* part) {
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (content == nullptr) {
        return {};
    }
    return StreamBytes(g_mime_data_wrapper_get_stream(content));
}

// Unlike RawContent, writing through the data wrapper undoes the transfer encoding, so this is the
// content as meant rather than as sent.
QByteArray DecodedContent(GMimePart* part) {
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (content == nullptr) {
        return {};
    }
    GObjectPtr<GMimeStream> memory(g_mime_stream_mem_new());
    g_mime_data_wrapper_write_to_stream(content, memory.get());
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(memory.get()));
    return QByteArray(reinterpret_cast<const char*>(bytes->data),
                      static_cast<qsizetype>(bytes->len));
}

// base64 holds its alphabet, line breaks and "=" padding at the end only;
// GMime's decoder skips anything else and would show a garbled rest.
bool IsBase64(const QByteArray& raw) {
    // Whitespace is skipped anywhere. Once '=' is seen, any later alphabet character fails: "QUJD"
    // and "QQ==" pass, while "QQ==QQ" and "QQ@=" fail.
    bool padding = false;
    for (const char c : raw) {
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                              (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (c == '\r' || c == '\n' || c == ' ' || c == '\t') {
            continue;
        }
        if (c == '=') {
            padding = true;
        } else if (!alphabet || padding) {
            return false;
        }
    }
    return true;
}

// A part without a content type counts as text/plain. Otherwise "type/subtype" is lower-cased, and
// the string GMime allocated is freed with g_free.
QString MimeType(GMimeObject* object) {
    GMimeContentType* type = g_mime_object_get_content_type(object);
    if (type == nullptr) {
        return QStringLiteral("text/plain");
    }
    char* text = g_mime_content_type_get_mime_type(type);
    QString result = QString::fromUtf8(text).toLower();
    g_free(text);
    return result;
}

// Results of one depth-first pass; the part pointers are borrowed from the parsed message and are
// valid only while it lives.
struct Walk {
    GMimePart* plain = nullptr;
    GMimePart* html = nullptr;
    GMimeObject* last = nullptr; // the last leaf: cut when the message is
    QList<std::pair<GMimePart*, PreviewAttachment>> attachments;
    QList<PreviewAttachment> messages; // attached messages
};

// Children are visited in order and multiparts are not leaves. Every leaf overwrites `last`, so it
// ends as the final leaf in message order, the one a truncated download can cut.
void WalkParts(GMimeObject* object, Walk& walk) {
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart* multipart = GMIME_MULTIPART(object);
        const int count = g_mime_multipart_get_count(multipart);
        for (int i = 0; i < count; ++i) {
            WalkParts(g_mime_multipart_get_part(multipart, i), walk);
        }
        return;
    }
    walk.last = object;
    // An attached message becomes an entry named by its subject and is not walked into. Size -1
    // makes PreviewWindowText print no size for it.
    if (GMIME_IS_MESSAGE_PART(object)) {
        PreviewAttachment attached;
        GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
        const char* subject = inner != nullptr ? g_mime_message_get_subject(inner) : nullptr;
        attached.name =
            QStringLiteral("Nachricht: ") + (subject != nullptr ? Shown(QString::fromUtf8(subject))
                                                                : QStringLiteral("(ohne Betreff)"));
        attached.type = MimeType(object);
        attached.size = -1;
        walk.messages.append(attached);
        return;
    }
    if (!GMIME_IS_PART(object)) {
        return;
    }
    GMimePart* part = GMIME_PART(object);
    const QString type = MimeType(object);
    const char* filename = g_mime_part_get_filename(part);
    const bool text = type == u"text/plain" || type == u"text/html";
    // A part is an attachment when its disposition says so, when it has a file name, or when it is
    // not plain or HTML text. Only the remaining inline text parts compete for the body, and the
    // first of each kind is kept.
    if (g_mime_part_is_attachment(part) || filename != nullptr || !text) {
        PreviewAttachment attachment;
        attachment.type = type;
        attachment.name = filename != nullptr ? Shown(QString::fromUtf8(filename)) : type;
        walk.attachments.append({part, attachment});
        return;
    }
    if (type == u"text/plain" && walk.plain == nullptr) {
        walk.plain = part;
    } else if (type == u"text/html" && walk.html == nullptr) {
        walk.html = part;
    }
}

// The text of a part, and a note where it is shown as sent.
QString PartText(GMimePart* part, QStringList& notes) {
    const GMimeContentEncoding encoding = g_mime_part_get_content_encoding(part);
    // A part declared base64 that fails IsBase64 is shown from its raw bytes instead of GMime's
    // decoded output.
    if (encoding == GMIME_CONTENT_ENCODING_BASE64 && !IsBase64(RawContent(part))) {
        notes.append(QStringLiteral("Der Text ist als base64 angegeben, aber nicht richtig "
                                    "kodiert; er wird so gezeigt, wie er gesendet wurde."));
        return FromUtf8OrWindows1252(RawContent(part));
    }
    const QByteArray octets = DecodedContent(part);
    const char* charsetParameter =
        g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset");
    const QByteArray charset =
        charsetParameter != nullptr ? QByteArray(charsetParameter).trimmed() : QByteArray();
    // With no charset or us-ascii the text is tried as UTF-8 and then Windows-1252, so 8-bit text
    // labelled ASCII still reads.
    if (charset.isEmpty() || charset.compare("us-ascii", Qt::CaseInsensitive) == 0) {
        return FromUtf8OrWindows1252(octets);
    }
    QStringDecoder decoder(charset.constData());
    // An unknown charset name gives an invalid decoder; the text then goes through the UTF-8 or
    // Windows-1252 path with a note.
    if (!decoder.isValid()) {
        notes.append(QStringLiteral("Der Zeichensatz „") + Shown(QString::fromLatin1(charset)) +
                     QStringLiteral("“ ist nicht bekannt; der Text wird ohne Umwandlung gezeigt."));
        return FromUtf8OrWindows1252(octets);
    }
    QString text = decoder(octets);
    // For charsets other than UTF-8, decoding errors are kept as decoded text; only text declared
    // UTF-8 falls back to Windows-1252.
    if (decoder.hasError() && charset.compare("utf-8", Qt::CaseInsensitive) == 0) {
        // Mail that says UTF-8 and is not is nearly always Windows-1252.
        notes.append(QStringLiteral("Der Text ist nicht in UTF-8 geschrieben, wie angegeben; er "
                                    "wird als Windows-1252 gelesen."));
        return marelkon::FromWindows1252(octets);
    }
    return text;
}

QString NormalisedLineEnds(QString text) {
    // CRLF is replaced before lone CR, so "a\r\nb\rc" becomes "a\nb\nc" instead of gaining doubled
    // line feeds.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

} // namespace

MessagePreview BuildMessagePreview(const QByteArray& message, bool complete,
                                   const QTimeZone& zone) {
    InitGMime();
    MessagePreview preview;
    preview.headers = Headers(message, zone);

    // The three GMime objects are released in reverse order of declaration: message, then parser,
    // then stream.
    GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(
        message.constData(), static_cast<size_t>(message.size())));
    GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    GObjectPtr<GMimeMessage> parsed(g_mime_parser_construct_message(parser.get(), nullptr));
    GMimeObject* body = parsed ? g_mime_message_get_mime_part(parsed.get()) : nullptr;
    // A failed parse or a message without a body part shows the whole message, head included, as
    // plain text with a note.
    if (body == nullptr) {
        preview.notes.append(
            QStringLiteral("Der Aufbau der Nachricht ist nicht lesbar; sie wird so "
                           "gezeigt, wie sie gesendet wurde."));
        preview.body = Shown(NormalisedLineEnds(FromUtf8OrWindows1252(message)));
        return preview;
    }
    Walk walk;
    WalkParts(body, walk);
    // Plain text is preferred; HTML is used only when no inline plain part exists, and is
    // converted to text.
    GMimePart* chosen = walk.plain != nullptr ? walk.plain : walk.html;
    if (chosen != nullptr) {
        QString text = NormalisedLineEnds(PartText(chosen, preview.notes));
        if (chosen == walk.html) {
            text = HtmlToText(text);
            preview.notes.append(QStringLiteral("Die Nachricht ist in HTML geschrieben; gezeigt "
                                                "wird ihr Text, ohne Bilder und Inhalte aus dem "
                                                "Internet."));
        }
        preview.body = Shown(text);
        // Only the chosen part being the last leaf can make the body itself cut.
        if (!complete && GMIME_OBJECT(chosen) == walk.last) {
            preview.notes.append(QStringLiteral("Gezeigt wird nur der Anfang der Nachricht."));
        }
    } else {
        preview.notes.append(QStringLiteral("Die Nachricht enthält keinen lesbaren Text."));
    }
    for (auto& [part, attachment] : walk.attachments) {
        // The size is the decoded size. `cut` marks the last leaf of an incomplete message, so its
        // size prints as "mindestens".
        attachment.size = DecodedContent(part).size();
        attachment.cut = !complete && GMIME_OBJECT(part) == walk.last;
        preview.attachments.append(attachment);
    }
    // Attached messages follow all file attachments, whatever their place in the message.
    preview.attachments.append(walk.messages);
    // For an incomplete message this note is added even when no attachment was found.
    if (!complete) {
        preview.notes.append(QStringLiteral("Weitere Anhänge nach dem geladenen Anfang sind "
                                            "möglich."));
    }
    return preview;
}

// Layout: header lines, a blank line, notes in brackets followed by a blank line if there are any,
// the body lines, then the attachment list. Splitting the body on line feeds lets every line end
// with the same kCRLF separator.
QString PreviewWindowText(const MessagePreview& preview) {
    QStringList lines;
    for (const PreviewHeader& header : preview.headers) {
        lines.append(header.label + QStringLiteral(": ") + header.value);
    }
    lines.append(QString());
    for (const QString& note : preview.notes) {
        lines.append(QStringLiteral("[") + note + u']');
    }
    if (!preview.notes.isEmpty()) {
        lines.append(QString());
    }
    lines.append(preview.body.split(u'\n'));
    if (!preview.attachments.isEmpty()) {
        lines.append(QString());
        lines.append(QStringLiteral("Anhänge:"));
        for (const PreviewAttachment& attachment : preview.attachments) {
            QString line = QStringLiteral("  ") + attachment.name;
            // Sizes of -1 (attached messages) are not printed.
            if (attachment.size >= 0) {
                line += QStringLiteral(" (") +
                        (attachment.cut ? QStringLiteral("mindestens ") : QString()) +
                        marelkon::FormatByteSize(static_cast<double>(attachment.size), 1, false) +
                        u')';
            }
            // The type is added only when it differs from the name, so an unnamed part, whose name
            // is its type, does not repeat it; "report.pdf" of type application/pdf gets ",
            // application/pdf".
            if (attachment.name != attachment.type) {
                line += QStringLiteral(", ") + attachment.type;
            }
            lines.append(line);
        }
    }
    return lines.join(marelkon::kCRLF);
}

} // namespace kontoblick
