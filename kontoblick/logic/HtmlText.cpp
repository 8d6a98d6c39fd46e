/*
 * Turns mail HTML into preview text in two passes. A regular expression first blanks out comments
 * and whole script, style, head, title and template elements. A scan over the remaining tags then
 * feeds the text between them to a TextSink. References are decoded only in that text, after the
 * tags are found, so an escaped "&lt;b&gt;" shows as "<b>" and is never read as a tag. Tags only
 * steer the sink with breaks, bullets, cell spaces, a rule, picture names and link targets; the
 * sink collapses white space outside <pre> and trims the ends in Result.
 */
#include "HtmlText.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace kontoblick {

namespace {

// Names match with exact letter case, so "&AMP;" is not decoded. The table is built once on first
// use and shared by every call.
const QHash<QString, char16_t>& NamedCharacters() {
    static const QHash<QString, char16_t> table{
        {QStringLiteral("amp"), u'&'},      {QStringLiteral("lt"), u'<'},
        {QStringLiteral("gt"), u'>'},       {QStringLiteral("quot"), u'"'},
        {QStringLiteral("apos"), u'\''},    {QStringLiteral("nbsp"), u' '},
        {QStringLiteral("auml"), u'ä'},     {QStringLiteral("ouml"), u'ö'},
        {QStringLiteral("uuml"), u'ü'},     {QStringLiteral("Auml"), u'Ä'},
        {QStringLiteral("Ouml"), u'Ö'},     {QStringLiteral("Uuml"), u'Ü'},
        {QStringLiteral("szlig"), u'ß'},    {QStringLiteral("euro"), u'€'},
        {QStringLiteral("copy"), u'©'},     {QStringLiteral("reg"), u'®'},
        {QStringLiteral("trade"), u'™'},    {QStringLiteral("hellip"), u'…'},
        {QStringLiteral("ndash"), u'–'},    {QStringLiteral("mdash"), u'—'},
        {QStringLiteral("laquo"), u'«'},    {QStringLiteral("raquo"), u'»'},
        {QStringLiteral("bdquo"), u'„'},    {QStringLiteral("ldquo"), u'“'},
        {QStringLiteral("rdquo"), u'”'},    {QStringLiteral("lsquo"), u'‘'},
        {QStringLiteral("rsquo"), u'’'},    {QStringLiteral("sbquo"), u'‚'},
        {QStringLiteral("middot"), u'·'},   {QStringLiteral("bull"), u'•'},
        {QStringLiteral("eacute"), u'é'},   {QStringLiteral("egrave"), u'è'},
        {QStringLiteral("agrave"), u'à'},   {QStringLiteral("aacute"), u'á'},
        {QStringLiteral("ccedil"), u'ç'},   {QStringLiteral("ntilde"), u'ñ'},
        {QStringLiteral("deg"), u'°'},      {QStringLiteral("sect"), u'§'},
        {QStringLiteral("times"), u'×'},    {QStringLiteral("pound"), u'£'},
        {QStringLiteral("yen"), u'¥'},      {QStringLiteral("cent"), u'¢'},
        {QStringLiteral("shy"), u'\u00AD'}, {QStringLiteral("zwnj"), u'\u200C'},
        {QStringLiteral("zwj"), u'\u200D'}, {QStringLiteral("thinsp"), u' '},
        {QStringLiteral("ensp"), u' '},     {QStringLiteral("emsp"), u' '},
    };
    return table;
}

// Replaces each reference in one pass and copies the text between matches unchanged; the closing
// ";" is optional. A numeric reference to 0, above U+10FFFF or into the surrogate range becomes
// U+FFFD: "&#55296;" (0xD800) does, while "&#x41;" becomes "A". An unknown name such as "&foo;" is
// copied back as written.
QString DecodeReferences(const QString& text) {
    static const QRegularExpression reference(
        QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z][A-Za-z0-9]{1,10});?"));
    QString result;
    result.reserve(text.size());
    qsizetype position = 0;
    QRegularExpressionMatchIterator matches = reference.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        result += QStringView(text).mid(position, match.capturedStart() - position);
        position = match.capturedEnd();
        const QString name = match.captured(1);
        if (name.startsWith(u'#')) {
            bool valid = false;
            const uint code = name.at(1).toLower() == u'x' ? name.mid(2).toUInt(&valid, 16)
                                                           : name.mid(1).toUInt(&valid, 10);
            if (valid && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
                result += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
            } else {
                result += QChar(0xFFFD);
            }
            continue;
        }
        const auto found = NamedCharacters().constFind(name);
        if (found != NamedCharacters().constEnd()) {
            result += QChar(*found);
        } else {
            result += match.capturedView();
        }
    }
    result += QStringView(text).mid(position);
    return result;
}

// The name must stand at the start or after white space, so asking for "alt" does not take
// "data-alt". The value may be in double quotes, in single quotes or bare up to white space or
// ">". Only the first match counts; it is decoded and trimmed, and empty text comes back when the
// attribute is missing.
QString Attribute(const QString& tag, const QString& name) {
    const QRegularExpression pattern(
        QStringLiteral(R"re((?:^|\s)%1\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))re").arg(name),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(tag);
    if (!match.hasMatch()) {
        return {};
    }
    // Only one of the three groups takes part in a match; the others start at -1. An empty quoted
    // value still has a start and yields empty text.
    for (int group = 1; group <= 3; ++group) {
        if (match.capturedStart(group) >= 0) {
            return DecodeReferences(match.captured(group)).trimmed();
        }
    }
    return {};
}

// These are the soft hyphen, the zero-width characters, the byte order mark and the combining
// grapheme joiner. The sink drops them so they cannot split or pad words.
bool IsInvisible(QChar c) {
    const char16_t code = c.unicode();
    return code == 0x00AD || code == 0x200B || code == 0x200C || code == 0x200D || code == 0x2060 ||
           code == 0xFEFF || code == 0x034F;
}

// Collected text, white space collapsed as a browser does outside <pre>.
class TextSink {
public:
    // Outside <pre>, white space including the no-break space only sets pendingSpace_. One space
    // is then written before the next visible character, unless the output is empty or at a line
    // start, so " a \n b " becomes "a b". Inside <pre>, spaces are kept and each newline becomes a
    // Break(1).
    void Text(const QString& text, bool preformatted) {
        for (const QChar c : text) {
            if (IsInvisible(c)) {
                continue;
            }
            const bool space =
                c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == QChar(0x00A0);
            if (preformatted && c == u'\n') {
                Break(1);
            } else if (space && !preformatted) {
                pendingSpace_ = true;
            } else {
                if (pendingSpace_ && !out_.isEmpty() && !out_.endsWith(u'\n')) {
                    out_ += u' ';
                }
                pendingSpace_ = false;
                out_ += (c == QChar(0x00A0)) ? QChar(u' ') : c;
            }
        }
    }
    // Ends the line; with 2, an empty line follows (a paragraph).
    void Break(int lines) {
        // Trailing spaces go first so no line ends in a blank. Only the missing newlines are
        // added, so "</p><p>" leaves one empty line, not three. Empty output gets no newline,
        // which keeps blank lines off the top.
        pendingSpace_ = false;
        while (out_.endsWith(u' ')) {
            out_.chop(1);
        }
        if (out_.isEmpty()) {
            return;
        }
        qsizetype have = 0;
        while (have < out_.size() && out_.at(out_.size() - 1 - have) == u'\n') {
            ++have;
        }
        for (qsizetype i = have; i < lines; ++i) {
            out_ += u'\n';
        }
    }
    [[nodiscard]] QString Result() {
        // Break(0) adds no newline but drops trailing spaces and a pending space; the loop after
        // it removes the final newlines.
        Break(0);
        while (out_.endsWith(u'\n')) {
            out_.chop(1);
        }
        return out_;
    }

private:
    QString out_;
    // Set by white space outside <pre> and turned into one space only if more visible text
    // follows.
    bool pendingSpace_ = false;
};

} // namespace

QString HtmlToText(const QString& html) {
    // The lazy ".*?" with the back reference ends each element at the first closing tag of its own
    // name, in any case. A space replaces it so the words on both sides stay apart.
    static const QRegularExpression dropped(
        QStringLiteral(R"(<!--.*?-->|<(script|style|head|title|template)\b[^>]*>.*?</\1\s*>)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tagPattern(
        QStringLiteral(R"(<(/?)([A-Za-z][A-Za-z0-9]*)([^>]*)>)"));
    static const QStringList paragraphs{
        QStringLiteral("p"),  QStringLiteral("h1"),         QStringLiteral("h2"),
        QStringLiteral("h3"), QStringLiteral("h4"),         QStringLiteral("h5"),
        QStringLiteral("h6"), QStringLiteral("table"),      QStringLiteral("ul"),
        QStringLiteral("ol"), QStringLiteral("blockquote"), QStringLiteral("pre")};
    static const QStringList lines{
        QStringLiteral("br"),      QStringLiteral("div"),     QStringLiteral("tr"),
        QStringLiteral("section"), QStringLiteral("article"), QStringLiteral("header"),
        QStringLiteral("footer"),  QStringLiteral("center"),  QStringLiteral("dt"),
        QStringLiteral("dd"),      QStringLiteral("address"), QStringLiteral("form")};

    QString source = html;
    source.replace(dropped, QStringLiteral(" "));
    TextSink sink;
    // A depth counter, so nested <pre> stays preformatted until the outer one closes. The clamp at
    // 0 keeps a stray </pre> from cancelling the next <pre>.
    int preformatted = 0;
    QString linkTarget;
    QString linkText;
    bool inLink = false;
    const auto text = [&](const QString& piece) {
        const QString decoded = DecodeReferences(piece);
        if (inLink) {
            linkText += decoded;
        }
        sink.Text(decoded, preformatted > 0);
    };
    qsizetype position = 0;
    QRegularExpressionMatchIterator tags = tagPattern.globalMatch(source);
    while (tags.hasNext()) {
        const QRegularExpressionMatch tag = tags.next();
        text(source.mid(position, tag.capturedStart() - position));
        position = tag.capturedEnd();
        const bool closing = !tag.captured(1).isEmpty();
        const QString name = tag.captured(2).toLower();
        const QString attributes = tag.captured(3);
        if (name == u"pre") {
            preformatted = std::max(0, preformatted + (closing ? -1 : 1));
        }
        // Opening and closing block tags both break, so "<p>a</p><p>b</p>" gives "a", an empty
        // line and "b".
        if (paragraphs.contains(name)) {
            sink.Break(2);
        } else if (lines.contains(name)) {
            sink.Break(1);
        } else if (name == u"li" && !closing) {
            sink.Break(1);
            sink.Text(QStringLiteral("• "), true);
        } else if ((name == u"td" || name == u"th") && !closing) {
            // Held as a pending space, so "<td>a</td><td>b</td>" reads "a b" with no doubled
            // blank.
            sink.Text(QStringLiteral(" "), false);
        } else if (name == u"hr") {
            sink.Break(1);
            sink.Text(QString(20, u'-'), true);
            sink.Break(1);
        } else if (name == u"img" && !closing) {
            // Runs of white space in the alt text collapse to single spaces; a picture without alt
            // text leaves nothing.
            const QString alt = Attribute(attributes, QStringLiteral("alt")).simplified();
            if (!alt.isEmpty()) {
                sink.Text(QStringLiteral(" [Bild: ") + alt + QStringLiteral("] "), false);
            }
        } else if (name == u"a") {
            if (!closing) {
                // A new <a> restarts the link text even if the previous one was never closed.
                linkTarget = Attribute(attributes, QStringLiteral("href"));
                linkText.clear();
                inLink = true;
            } else if (inLink) {
                inLink = false;
                const QString shown = linkText.simplified();
                QString target = linkTarget;
                // "mailto:" is removed before the comparison, so an address shown as its own text
                // appears once. Targets starting with "#" point into the mail itself and are left
                // out. For example, text "Ihre Bank" with a target elsewhere reads "Ihre Bank
                // <target>".
                if (target.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive)) {
                    target.remove(0, 7);
                }
                if (!target.isEmpty() && !target.startsWith(u'#') &&
                    shown.compare(target, Qt::CaseInsensitive) != 0) {
                    sink.Text(QStringLiteral(" <") + target + u'>', false);
                }
            }
        }
    }
    // The text after the last tag, or the whole source when there are no tags.
    text(source.mid(position));
    return sink.Result();
}

} // namespace kontoblick
