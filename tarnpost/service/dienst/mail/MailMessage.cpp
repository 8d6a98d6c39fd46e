/*
 * Builds the service's mails as bytes. ComposeMail writes fixed headers, folds every value to one
 * line and passes the subject through EncodeHeaderText. It then appends the body with LF line
 * ends. MailDate formats the Date header in the C locale, so day and month names stay English.
 */
#include "dienst/mail/MailMessage.h"

#include <QLocale>
#include <QUuid>

namespace tarnpost::service {
namespace {

bool IsPrintableAscii(const QString& text) {
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}

// Header values must not break the header block, whatever a caller passes.
QString OneLine(const QString& text) {
    QString line = text;
    line.replace(u'\r', u' ').replace(u'\n', u' ');
    return line;
}

// RFC 5322 date in English, independent of the service's locale.
QByteArray MailDate(const QDateTime& date) {
    const QLocale c = QLocale::c();
    const int offset = date.offsetFromUtc() / 60;
    // The offset is in minutes: +120 gives "+0200" and -90 gives "-0130". The sign is taken before
    // qAbs, so a negative offset keeps it.
    const QString zone =
        QString(offset < 0 ? u'-' : u'+') + QStringLiteral("%1%2")
                                                .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
                                                .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0'));
    return (c.toString(date, QStringLiteral("ddd, d MMM yyyy HH:mm:ss ")) + zone).toLatin1();
}

} // namespace

QByteArray EncodeHeaderText(const QString& text) {
    // An empty text counts as printable and comes back empty.
    if (IsPrintableAscii(text)) {
        return text.toLatin1();
    }
    // Encoded words stay below 76 characters: cut the text into pieces of whole characters.
    QByteArray encoded;
    QString piece;
    const auto flush = [&] {
        if (!encoded.isEmpty()) {
            // Each encoded word after the first goes on a continuation line, folded with a newline
            // and a space.
            encoded += "\n ";
        }
        encoded += "=?UTF-8?B?" + piece.toUtf8().toBase64() + "?=";
        piece.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        piece += text[i];
        // A surrogate pair stays in one piece, because half a pair does not encode to valid UTF-8.
        if (text[i].isHighSurrogate() && i + 1 < text.size()) {
            piece += text[++i];
        }
        // A piece is flushed once it reaches 39 UTF-8 bytes. Before its last character it held at
        // most 38, and a surrogate pair adds 4, so at most 42 bytes become 56 Base64 characters
        // plus 12 of wrapper, 68 in all.
        if (piece.toUtf8().size() >= 39) {
            flush();
        }
    }
    if (!piece.isEmpty()) {
        flush();
    }
    return encoded;
}

QByteArray ComposeMail(const MailMessage& message, const QDateTime& date,
                       const QString& messageIdDomain) {
    QByteArray mail;
    mail += "From: " + OneLine(message.from).toUtf8() + '\n';
    mail += "To: " + OneLine(message.to).toUtf8() + '\n';
    mail += "Subject: " + EncodeHeaderText(OneLine(message.subject)) + '\n';
    mail += "Date: " + MailDate(date) + '\n';
    // A new random UUID is made on each call, so every composed mail gets its own Message-ID.
    mail += "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '@' +
            OneLine(messageIdDomain).toUtf8() + ">\n";
    mail += "MIME-Version: 1.0\n";
    mail += "Content-Type: text/plain; charset=utf-8\n";
    mail += "Content-Transfer-Encoding: 8bit\n";
    mail += "Auto-Submitted: auto-generated\n";
    mail += '\n';
    QString body = message.body;
    // Only CR LF pairs become LF. A final newline is added when missing, so the message always
    // ends with a line break.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    mail += body.toUtf8();
    if (!mail.endsWith('\n')) {
        mail += '\n';
    }
    return mail;
}

} // namespace tarnpost::service
