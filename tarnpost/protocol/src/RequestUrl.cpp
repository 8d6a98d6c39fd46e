/*
 * Builds the query URL that is sent to the service. Every value is percent-encoded, so only
 * printable ASCII other than &, #, % and + passes unchanged. The values are then joined with '&'
 * after the command, and the query signature comes first. Runs of unchanged characters are copied
 * with one append each, not character by character.
 */
#include "tarnpost/protocol/RequestUrl.h"

namespace tarnpost {

namespace {

bool StaysAsItIs(char16_t ch) {
    if (ch <= 0x20 || ch >= 0x7F) {
        return false; // controls, blank, DEL and everything beyond ASCII
    }
    // In a query string '&' separates values, '#' would start a fragment, '%' starts an escape and
    // '+' may be read as a blank, so all four are encoded.
    return ch != u'&' && ch != u'#' && ch != u'%' && ch != u'+';
}

} // namespace

QString PercentEncodeValue(const QString& value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    QString encoded;
    encoded.reserve(value.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (StaysAsItIs(value.at(i).unicode())) {
            continue;
        }
        // Flushes the unchanged run since the last encoded character before the escape is written.
        encoded.append(QStringView(value).mid(start, i - start));
        // A surrogate pair is one character: encode its UTF-8 bytes together.
        qsizetype length = 1;
        if (value.at(i).isHighSurrogate() && i + 1 < value.size() &&
            value.at(i + 1).isLowSurrogate()) {
            length = 2;
        }
        // Each UTF-8 byte becomes %XY in uppercase hex. For example, é (U+00E9) gives the bytes C3
        // A9 and so "%C3%A9".
        const QByteArray bytes = QStringView(value).mid(i, length).toUtf8();
        for (const char byte : bytes) {
            const auto code = static_cast<unsigned char>(byte);
            encoded.append(u'%');
            encoded.append(QLatin1Char(kHex[code >> 4]));
            encoded.append(QLatin1Char(kHex[code & 0x0F]));
        }
        // Skips the low surrogate already encoded; start then points just past the encoded
        // character.
        i += length - 1;
        start = i + 1;
    }
    encoded.append(QStringView(value).mid(start));
    return encoded;
}

QString ComposeRequestUrl(const QString& serviceUrl, const QString& querySignature,
                          const QString& command, const QStringList& values) {
    Q_ASSERT(values.size() <= 9);
    QString query = command;
    for (const QString& value : values) {
        // Empty values are left out entirely, separator included, so later values move up one
        // place in the query.
        if (!value.isEmpty()) {
            query += u'&' + PercentEncodeValue(value);
        }
    }
    QString base = serviceUrl;
    while (base.endsWith(u'/')) {
        base.chop(1);
    }
    return base + QStringLiteral("/?") + querySignature + u'&' + query;
}

} // namespace tarnpost
