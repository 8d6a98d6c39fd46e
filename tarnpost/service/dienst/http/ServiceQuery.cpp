/*
 * Turns a raw query into a ServiceQuery. ParseServiceQuery checks the leading signature, then
 * decodes each '&'-separated piece with DecodeQueryValue; the first piece becomes the command and
 * the rest become values. A piece that fails to decode is dropped and only clears wellFormed, so
 * the values after it move up one position.
 */
#include "dienst/http/ServiceQuery.h"

#include <QStringDecoder>

namespace tarnpost::service {
namespace {

// Gives the value of one hex digit in either case, and -1 for any other character.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

std::optional<QString> DecodeQueryValue(QByteArrayView raw) {
    QByteArray bytes;
    bytes.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            bytes.append(raw[i]);
            continue;
        }
        // A "%" needs two more characters. In "a%4" the "%" sits at i = 1 with size 3, so it
        // fails, while "a%41" decodes to "aA". A "+" stays "+" and is not read as a space.
        if (i + 2 >= raw.size()) {
            return std::nullopt;
        }
        const int high = HexValue(raw[i + 1]);
        const int low = HexValue(raw[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes.append(static_cast<char>(high * 16 + low));
        i += 2;
    }
    // Exactly the characters sent: a leading U+FEFF stays (and the address
    // rules refuse it) instead of vanishing as a byte order mark.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

std::optional<ServiceQuery> ParseServiceQuery(QByteArrayView rawQuery, QByteArrayView signature) {
    const qsizetype end = rawQuery.indexOf('&');
    const QByteArrayView first = end < 0 ? rawQuery : rawQuery.first(end);
    // An empty signature never matches, so a signature left unset refuses every query.
    if (signature.isEmpty() || first != signature) {
        return std::nullopt;
    }
    ServiceQuery query;
    if (end < 0) {
        // "sig" alone gives an empty command and no values.
        return query;
    }
    bool commandRead = false;
    for (const QByteArray& piece : rawQuery.sliced(end + 1).toByteArray().split('&')) {
        if (piece.isEmpty()) {
            continue;
        }
        const std::optional<QString> text = DecodeQueryValue(piece);
        if (!text) {
            query.wellFormed = false;
            continue;
        }
        // Example: "sig&reqpw&&a%ZZ&b" gives command "reqpw", values ["b"] and wellFormed false.
        if (!commandRead) {
            query.command = *text;
            commandRead = true;
        } else if (query.values.size() < kMaxQueryValues) {
            query.values.append(*text);
        } else {
            // Values past the twelfth (kMaxQueryValues) are dropped and mark the query as not well
            // formed.
            query.wellFormed = false;
        }
    }
    return query;
}

} // namespace tarnpost::service
