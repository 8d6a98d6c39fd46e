/*
 * Turns raw reply bytes into text by the charset named in a Content-Type header. CharsetOf pulls
 * out the lowercased charset label, and DecodeReplyBody picks a decoder in this order:
 * Windows-1252 for its own, Latin-1 and ASCII labels, then the UTF-32 labels marelkon knows, then
 * any encoding Qt knows by that name. With no label, or a label nothing knows, the body is first
 * tried as strict UTF-8, and Windows-1252 is used if that fails.
 */
#include "tarnpost/protocol/ReplyDecoding.h"

#include "marelkon/UnicodeText.h"
#include "marelkon/Windows1252.h"

#include <QList>
#include <QStringDecoder>

namespace tarnpost {

namespace {

bool IsWindows1252Label(const QByteArray& charset) {
    // Comparison is exact, so labels must already be lowercase and trimmed, as CharsetOf returns
    // them.
    static const QByteArray labels[] = {"windows-1252", "cp1252",    "x-cp1252", "iso-8859-1",
                                        "iso8859-1",    "latin1",    "l1",       "us-ascii",
                                        "ascii",        "iso_8859-1"};
    for (const QByteArray& label : labels) {
        if (charset == label) {
            return true;
        }
    }
    return false;
}

std::optional<QString> DecodeStrictly(const QByteArray& body, QStringConverter::Encoding encoding) {
    // Stateless, so the decoder keeps nothing between calls; any invalid byte sequence rejects the
    // whole body instead of producing replacement characters.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(body);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

} // namespace

QByteArray CharsetOf(const QByteArray& contentType) {
    const QList<QByteArray> parameters = contentType.split(';');
    // Index 0 is the media type itself, so the search starts at the parameters; the first charset
    // parameter wins.
    for (qsizetype i = 1; i < parameters.size(); ++i) {
        const QByteArray parameter = parameters[i].trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0 || parameter.left(equals).trimmed().toLower() != "charset") {
            continue;
        }
        // For example, `text/plain; Charset="UTF-8"` gives "utf-8". An empty result means no
        // usable label.
        QByteArray value = parameter.mid(equals + 1).trimmed();
        if (value.startsWith('"')) {
            // A quoted name ends at the next quote (no name has one inside);
            // without a closing quote the label is broken and names nothing.
            const qsizetype close = value.indexOf('"', 1);
            value = close < 0 ? QByteArray() : value.mid(1, close - 1);
        }
        return value.toLower();
    }
    return {};
}

QString DecodeReplyBody(const QByteArray& body, const QByteArray& contentType) {
    const QByteArray charset = CharsetOf(contentType);
    if (IsWindows1252Label(charset)) {
        return marelkon::FromWindows1252(body);
    }
    if (!charset.isEmpty()) {
        if (const auto utf32 = marelkon::Utf32EncodingOf(charset.constData())) {
            return marelkon::FromUtf32(body, *utf32);
        }
        if (const auto encoding = QStringConverter::encodingForName(charset.constData())) {
            QStringDecoder decoder(*encoding);
            // Unpaired surrogates left by the decoder are replaced, so the result is valid UTF-16.
            return marelkon::ReplaceUnpairedSurrogates(decoder.decode(body));
        }
    }
    // Without a usable label, valid UTF-8 is kept; anything else is read as Windows-1252, which
    // gives text for any byte sequence.
    if (auto text = DecodeStrictly(body, QStringConverter::Utf8)) {
        return *text;
    }
    return marelkon::FromWindows1252(body);
}

} // namespace tarnpost
