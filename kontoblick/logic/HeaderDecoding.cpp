#include "HeaderDecoding.h"

#include "marelkon/Windows1252.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringDecoder>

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

std::optional<QByteArray> DecodeQ(const QByteArray& text) {
    static const QRegularExpression wellFormed(QStringLiteral("^(?:[^=]|=[0-9A-Fa-f]{2})*$"));
    if (!wellFormed.match(QLatin1StringView(text)).hasMatch()) {
        return std::nullopt;
    }
    QByteArray octets = text;
    octets.replace('_', ' ');
    return QByteArray::fromPercentEncoding(octets, '=');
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
    const QByteArray text = match.captured(3).toLatin1();
    const QChar encoding = match.captured(2).at(0).toUpper();
    std::optional<QByteArray> octets;
    if (encoding == u'B') {
        octets = DecodeB(text);
    } else if (encoding == u'Q') {
        octets = DecodeQ(text);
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
