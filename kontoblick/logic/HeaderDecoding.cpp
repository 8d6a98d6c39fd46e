#include "HeaderDecoding.h"

#include "marelkon/UnicodeText.h"
#include "marelkon/Windows1252.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

#include <optional>

namespace kontoblick {

namespace {

constexpr char16_t kReplacement = u'\uFFFD';

QByteArray WireBytes(QStringView wire) {
    // Wire text holds only Windows-1252 characters; anything else would be
    // a caller's mistake and is kept as UTF-8 rather than lost.
    return marelkon::ToWindows1252(wire).value_or(wire.toUtf8());
}

struct DecodedWord {
    QString charset;
    QByteArray octets;
};

// Adjacent words of one charset.
struct WordRun {
    QString charset;
    QList<QByteArray> words;
};

std::optional<QByteArray> DecodeQ(const QString& text, const QString& charset) {
    static const QRegularExpression wellFormed(QStringLiteral("^(?:[^=]|=[0-9A-Fa-f]{2})*$"));
    if (!wellFormed.match(text).hasMatch()) {
        return std::nullopt;
    }
    // Some senders write 8-bit text into the word unencoded. It came through
    // the wire's conversion as the characters they meant; they go back into
    // the word's charset, or the word stays as written when that cannot hold
    // them.
    const QByteArray charsetName = charset.toLatin1();
    QByteArray octets;
    qsizetype at = 0;
    while (at < text.size()) {
        const bool ascii = text[at].unicode() < 0x80;
        qsizetype end = at;
        while (end < text.size() && (text[end].unicode() < 0x80) == ascii) {
            ++end;
        }
        const QString run = text.mid(at, end - at);
        at = end;
        if (ascii) {
            QByteArray escaped = run.toLatin1();
            escaped.replace('_', ' ');
            octets += QByteArray::fromPercentEncoding(escaped, '=');
            continue;
        }
        QStringEncoder encoder(charsetName.constData(), QStringConverter::Flag::Stateless);
        const QByteArray encoded = encoder(run);
        QStringDecoder check(charsetName.constData(), QStringConverter::Flag::Stateless);
        const QString back = check(encoded);
        if (encoder.hasError() || check.hasError() || back != run) {
            return std::nullopt;
        }
        octets += encoded;
    }
    return octets;
}

std::optional<QByteArray> DecodeB(const QByteArray& text) {
    // Some senders leave out the padding; the octets are the same.
    QByteArray padded = text;
    while (padded.size() % 4 != 0) {
        padded.append('=');
    }
    const QByteArray::FromBase64Result result = QByteArray::fromBase64Encoding(
        padded, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!result) {
        return std::nullopt;
    }
    return result.decoded;
}

// Charset (without an RFC 2231 language), encoding letter, encoded text.
const QRegularExpression& EncodedWordPattern() {
    static const QRegularExpression pattern(
        QStringLiteral(R"(=\?([^?*\s]+)(?:\*[^?\s]*)?\?([A-Za-z])\?([^?\s]*)\?=)"));
    return pattern;
}

std::optional<DecodedWord> DecodeWord(const QRegularExpressionMatch& match) {
    const QString charset = match.captured(1);
    if (!QStringDecoder(charset.toLatin1().constData()).isValid()) {
        return std::nullopt;
    }
    const QString text = match.captured(3);
    const QChar encoding = match.captured(2).at(0).toUpper();
    std::optional<QByteArray> octets;
    if (encoding == u'B') {
        // Base64 is ASCII: any other character makes the word broken.
        octets = DecodeB(text.toLatin1());
    } else if (encoding == u'Q') {
        octets = DecodeQ(text, charset);
    }
    if (!octets) {
        return std::nullopt;
    }
    return DecodedWord{charset, *octets};
}

// Senders split a character's octets across two words, so the words are
// converted as one; where that fails (ISO-2022 words, each shifting in and
// out on its own), each word is converted by itself.
QString Convert(const WordRun& run) {
    const QByteArray charset = run.charset.toLatin1();
    if (const auto utf32 = marelkon::Utf32EncodingOf(charset.constData())) {
        return marelkon::FromUtf32(run.words.join(), *utf32);
    }
    QStringDecoder joined(charset.constData());
    QString text = joined(run.words.join());
    if (!joined.hasError() || run.words.size() == 1) {
        return text;
    }
    text.clear();
    for (const QByteArray& word : run.words) {
        QStringDecoder single(charset.constData());
        text += single(word);
    }
    return text;
}

bool IsWhiteSpace(QStringView text) {
    for (const QChar c : text) {
        if (c != u' ' && c != u'\t') {
            return false;
        }
    }
    return true;
}

} // namespace

QString TextFromWire(QStringView wire) {
    const QByteArray octets = WireBytes(wire);
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(octets);
    if (!utf8.hasError()) {
        return text;
    }
    return marelkon::FromWindows1252(octets);
}

QString DecodeEncodedWords(const QString& text) {
    QString result;
    result.reserve(text.size());
    std::optional<WordRun> pending;
    const auto flush = [&] {
        if (pending) {
            result += Convert(*pending);
            pending.reset();
        }
    };
    qsizetype position = 0;
    QRegularExpressionMatchIterator words = EncodedWordPattern().globalMatch(text);
    while (words.hasNext()) {
        const QRegularExpressionMatch match = words.next();
        const QStringView gap = QStringView(text).mid(position, match.capturedStart() - position);
        position = match.capturedEnd();
        std::optional<DecodedWord> word = DecodeWord(match);
        if (!word) {
            flush();
            result += gap;
            result += match.capturedView();
            continue;
        }
        // White space between two encoded words is not part of the text.
        if (pending && IsWhiteSpace(gap)) {
            if (pending->charset.compare(word->charset, Qt::CaseInsensitive) == 0) {
                pending->words.append(word->octets);
                continue;
            }
            flush();
        } else {
            flush();
            result += gap;
        }
        pending = WordRun{word->charset, {word->octets}};
    }
    flush();
    result += QStringView(text).mid(position);
    return result;
}

QString ReplaceControlCharacters(QString text, bool keepTabs) {
    text = marelkon::ReplaceUnpairedSurrogates(std::move(text));
    for (QChar& c : text) {
        const char16_t code = c.unicode();
        if (code == u'\t') {
            if (!keepTabs) {
                c = u' ';
            }
        } else if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) {
            c = QChar(kReplacement);
        }
    }
    return text;
}

QString DecodeHeaderText(QStringView wire) {
    return ReplaceControlCharacters(DecodeEncodedWords(TextFromWire(wire)));
}

QStringList UnfoldHeaderLines(const QStringList& lines) {
    QStringList unfolded;
    unfolded.reserve(lines.size());
    bool inHead = true;
    for (const QString& line : lines) {
        if (inHead && line.isEmpty()) {
            inHead = false;
        }
        const bool continuation =
            inHead && !unfolded.isEmpty() && (line.startsWith(u' ') || line.startsWith(u'\t'));
        if (continuation) {
            unfolded.last() += line;
        } else {
            unfolded.append(line);
        }
    }
    return unfolded;
}

} // namespace kontoblick
