#include "AddressList.h"

#include "HeaderDecoding.h"

#include <QRegularExpression>

#include <algorithm>

namespace kontoblick {

namespace {

bool IsWhiteSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Neither white space nor a character the loop below treats apart.
bool IsPlainWordCharacter(QChar c) {
    return !IsWhiteSpace(c) && !QStringView(u"\"(<,:;").contains(c);
}

// One entry of the list as it is read: the words of its phrase, the content
// of its angle brackets, its comments and its words as an address would
// need them.
struct Entry {
    QStringList words;  // atoms and quoted strings (unquoted), in order
    QList<bool> quoted; // per word
    QString angle;      // the last "<...>" without the brackets
    bool hasAngle = false;
    QStringList comments;
    bool wordEnded = true; // white space or a comment since the last word

    [[nodiscard]] bool Empty() const { return words.isEmpty() && !hasAngle && comments.isEmpty(); }
    void AddWordText(QStringView text, bool isQuoted) {
        if (wordEnded || words.isEmpty() || quoted.last() != isQuoted) {
            words.append(text.toString());
            quoted.append(isQuoted);
        } else {
            words.last() += text;
        }
        wordEnded = false;
    }
};

// Reads a quoted string from `at` (on the opening quote) to its closing
// quote; `at` ends after it. Backslash escapes are removed.
QString ReadQuoted(QStringView text, qsizetype& at) {
    QString content;
    ++at;
    while (at < text.size() && text[at] != u'"') {
        if (text[at] == u'\\' && at + 1 < text.size()) {
            ++at;
        }
        content += text[at];
        ++at;
    }
    ++at;
    return content;
}

// Reads a comment with nested comments from `at` (on the "(").
QString ReadComment(QStringView text, qsizetype& at) {
    QString content;
    int depth = 0;
    while (at < text.size()) {
        const QChar c = text[at];
        if (c == u'\\' && at + 1 < text.size()) {
            content += text[at + 1];
            at += 2;
            continue;
        }
        ++at;
        if (c == u'(') {
            if (depth++ > 0) {
                content += c;
            }
        } else if (c == u')') {
            if (--depth == 0) {
                break;
            }
            content += c;
        } else {
            content += c;
        }
    }
    return content;
}

// Reads "<...>" from `at` (on the "<"); quoted strings inside are kept with
// their quotes, comments and white space go.
QString ReadAngle(QStringView text, qsizetype& at) {
    QString content;
    ++at;
    while (at < text.size() && text[at] != u'>') {
        const QChar c = text[at];
        if (c == u'"') {
            content += u'"' + ReadQuoted(text, at) + u'"';
        } else if (c == u'(') {
            ReadComment(text, at);
        } else {
            if (!IsWhiteSpace(c)) {
                content += c;
            }
            ++at;
        }
    }
    ++at;
    // An obsolete source route ("@relay.example:a@x.example") is no part of
    // the address.
    if (content.startsWith(u'@')) {
        // A route is domains only: a colon inside a quoted string ends none.
        const qsizetype colon = content.indexOf(u':');
        if (colon >= 0 && !QStringView(content).left(colon).contains(u'"')) {
            content.remove(0, colon + 1);
        }
    }
    return content;
}

QString DecodePhrase(const QString& raw) {
    return ReplaceControlCharacters(DecodeEncodedWords(raw)).simplified();
}

// An address needs text on both sides of its last "@", and a domain of
// words and dots: a quoted string or white space may only be in the local
// part ("john doe"@x.example).
bool IsAddress(const QString& candidate) {
    const qsizetype at = candidate.lastIndexOf(u'@');
    if (at <= 0 || at >= candidate.size() - 1) {
        return false;
    }
    const QStringView domain = QStringView(candidate).mid(at + 1);
    return std::none_of(domain.begin(), domain.end(),
                        [](QChar c) { return c == u'"' || IsWhiteSpace(c); });
}

QString CommentName(const Entry& entry) {
    QStringList decoded;
    for (const QString& comment : entry.comments) {
        const QString text = DecodePhrase(comment);
        if (!text.isEmpty()) {
            decoded.append(text);
        }
    }
    return decoded.join(u' ');
}

Mailbox Finish(const Entry& entry) {
    Mailbox mailbox;
    if (entry.hasAngle) {
        mailbox.name = DecodePhrase(entry.words.join(u' '));
        if (mailbox.name.isEmpty()) {
            mailbox.name = CommentName(entry);
        }
        if (IsAddress(entry.angle)) {
            mailbox.address = ReplaceControlCharacters(entry.angle);
        }
        return mailbox;
    }
    // Without angle brackets: an address with an optional comment as its
    // name, or (against the grammar, but sent) a name followed by the
    // address, or a name alone.
    QStringList words;
    for (qsizetype i = 0; i < entry.words.size(); ++i) {
        words.append(entry.quoted[i] ? u'"' + entry.words[i] + u'"' : entry.words[i]);
    }
    // "a @ x.example" in the obsolete syntax is one address.
    QString joined = words.join(u' ');
    static const QRegularExpression spacedSpecials(QStringLiteral(R"(\s*([@.])\s*)"));
    joined.replace(spacedSpecials, QStringLiteral("\\1"));
    const QStringList pieces = joined.split(u' ', Qt::SkipEmptyParts);
    if (!pieces.isEmpty() && IsAddress(pieces.last()) &&
        (pieces.size() == 1 || !entry.quoted.constLast())) {
        mailbox.address = ReplaceControlCharacters(pieces.last());
        mailbox.name = pieces.size() > 1 ? DecodePhrase(pieces.mid(0, pieces.size() - 1).join(u' '))
                                         : CommentName(entry);
        return mailbox;
    }
    mailbox.name = DecodePhrase(entry.words.join(u' '));
    if (mailbox.name.isEmpty()) {
        mailbox.name = CommentName(entry);
    }
    return mailbox;
}

} // namespace

QList<Mailbox> ParseAddressList(QStringView wire) {
    const QString text = TextFromWire(wire);
    QList<Mailbox> result;
    Entry entry;
    bool inGroup = false;
    QString groupName;
    qsizetype groupMembers = 0;
    const auto endEntry = [&] {
        if (!entry.Empty()) {
            result.append(Finish(entry));
            ++groupMembers;
        }
        entry = Entry();
    };
    qsizetype at = 0;
    while (at < text.size()) {
        const QChar c = text[at];
        if (c == u'"') {
            entry.AddWordText(ReadQuoted(text, at), true);
        } else if (c == u'(') {
            entry.comments.append(ReadComment(text, at));
            entry.wordEnded = true;
        } else if (c == u'<') {
            entry.angle = ReadAngle(text, at);
            entry.hasAngle = true;
            entry.wordEnded = true;
        } else if (c == u',') {
            endEntry();
            ++at;
        } else if (c == u':' && !inGroup && !entry.hasAngle &&
                   !entry.words.join(QString()).contains(u'@')) {
            // "name:" opens a group of mailboxes that ends with ";".
            groupName = DecodePhrase(entry.words.join(u' '));
            entry = Entry();
            inGroup = true;
            groupMembers = 0;
            ++at;
        } else if (c == u';' && inGroup) {
            endEntry();
            if (groupMembers == 0) {
                result.append(Mailbox{groupName, {}, true});
            }
            inGroup = false;
            ++at;
        } else if (IsWhiteSpace(c)) {
            entry.wordEnded = true;
            ++at;
        } else {
            // The characters up to the next special one are one piece of a
            // word, taken at once.
            const qsizetype from = at;
            do {
                ++at;
            } while (at < text.size() && IsPlainWordCharacter(text[at]));
            entry.AddWordText(QStringView(text).mid(from, at - from), false);
        }
    }
    endEntry();
    if (inGroup && groupMembers == 0) {
        result.append(Mailbox{groupName, {}, true});
    }
    return result;
}

QStringList AddressesInName(const QString& name) {
    // Also the full-width and small at signs, which a reader takes for "@".
    static const QRegularExpression addressLike(
        QStringLiteral(
            R"([\w.+\-]+\s?[@\x{FF20}\x{FE6B}]\s?[\w\-]+(?:\s?[.\x{FF0E}\x{3002}]\s?[\w\-]+)+)"),
        QRegularExpression::UseUnicodePropertiesOption);
    QStringList found;
    QRegularExpressionMatchIterator matches = addressLike.globalMatch(name);
    while (matches.hasNext()) {
        QString address = matches.next().captured(0);
        address.remove(u' ');
        address.replace(QChar(0xFF20), u'@').replace(QChar(0xFE6B), u'@');
        address.replace(QChar(0xFF0E), u'.').replace(QChar(0x3002), u'.');
        found.append(address.toLower());
    }
    return found;
}

} // namespace kontoblick
