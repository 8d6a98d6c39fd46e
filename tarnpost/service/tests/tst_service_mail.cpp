// The service's mails: their RFC 5322 form and both ways of delivering them.
#include "dienst/mail/MailMessage.h"
#include "dienst/mail/MailSender.h"
#include "dienst/mail/MailTexts.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace tarnpost::service;

namespace {

// Fixed send time in a zone 2 * 3600 seconds east of UTC, so the Date header must end in +0200 and
// the composed mail stays byte-for-byte predictable.
const QDateTime kDate(QDate(2030, 6, 14), QTime(12, 0), QTimeZone(2 * 3600));

// Decodes the encoded words of a folded header value.
QString DecodeEncodedWords(const QByteArray& value) {
    // Only base64 words declared as UTF-8 match; whatever lies between them, such as the folding
    // line break and blank, is skipped.
    static const QRegularExpression kWord(QStringLiteral("=\\?UTF-8\\?B\\?([^?]*)\\?="));
    QByteArray bytes;
    auto matches = kWord.globalMatch(QString::fromLatin1(value));
    // The decoded bytes of all words are joined before the single UTF-8 conversion, so a character
    // whose bytes were split across two words comes back whole.
    while (matches.hasNext()) {
        bytes += QByteArray::fromBase64(matches.next().captured(1).toLatin1());
    }
    return QString::fromUtf8(bytes);
}

// Returns the headers up to and including the newline that ends the last header line; with no
// blank line, indexOf gives -1 and left(0) yields an empty block.
QByteArray HeaderBlock(const QByteArray& mail) {
    return mail.left(mail.indexOf("\n\n") + 1);
}

// Writes an executable shell script into the temporary directory and returns its path, or an empty
// string when opening or writing fails.
QString WriteScript(const QTemporaryDir& dir, const QString& name, const QByteArray& body) {
    const QString path = dir.filePath(name);
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly) || script.write("#!/bin/sh\n" + body) < 0) {
        return {};
    }
    // Owner-only read, write and execute, so the mailer can run the script directly.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

class ServiceMailTest : public QObject {
    Q_OBJECT

private slots:
    void composesThePasswordMail();
    void encodesSubjects_data();
    void encodesSubjects();
    void keepsHeadersOnOneLine();
    void remindsOfTheExpiryDay();
    void outboxWritesPrivateFilesInOrder();
    void commandReceivesTheMail();
    void commandFailures_data();
    void commandFailures();
};

void ServiceMailTest::composesThePasswordMail() {
    ServiceSettings settings;
    const QByteArray mail = ComposeMail(PasswordMail(settings, QStringLiteral("max@example.org"),
                                                     QStringLiteral("k7PqW2mZx9Ab"), true),
                                        kDate, settings.domains[0]);
    const QByteArray headers = HeaderBlock(mail);
    // The From header comes from the default ServiceSettings and must be the very first header.
    QVERIFY(headers.startsWith("From: Tarnpost <noreply@tarnpost.example>\n"));
    QVERIFY(headers.contains("\nTo: max@example.org\n"));
    QVERIFY(headers.contains("\nSubject: Ihr Tarnpost-Passwort\n"));
    // kDate rendered in RFC 5322 date form, with the offset taken from its 7200-second zone.
    QVERIFY(headers.contains("\nDate: Fri, 14 Jun 2030 12:00:00 +0200\n"));
    // Some header carries an angle-bracketed id under the domain passed as ComposeMail's third
    // argument.
    QVERIFY(headers.contains("@tarnpost.example>\n"));
    QVERIFY(headers.contains("\nContent-Type: text/plain; charset=utf-8\n"));
    QVERIFY(headers.contains("\nContent-Transfer-Encoding: 8bit\n"));
    // The header block ends with the first of the two newlines, so one more byte is skipped to
    // land on the first body line.
    const QString body = QString::fromUtf8(mail.mid(headers.size() + 1));
    QVERIFY(body.contains(QStringLiteral("Ihr neues Passwort lautet: k7PqW2mZx9Ab\n")));
    QVERIFY(body.contains(QStringLiteral("für Ihre Adresse max@example.org")));
    // Lines end in bare LF throughout; no CR appears anywhere in the mail.
    QVERIFY(!mail.contains('\r'));
}

void ServiceMailTest::encodesSubjects_data() {
    QTest::addColumn<QString>("subject");
    QTest::newRow("ASCII") << QStringLiteral("Ihr Tarnpost-Passwort");
    QTest::newRow("umlaut") << QStringLiteral("Tarnpost: shop@tarnpost.example läuft am "
                                              "24.12.2030 ab");
    // 30 ü (60 UTF-8 bytes), one emoji (4 bytes, a surrogate pair in QString) and 30 ß (60 bytes)
    // make 124 bytes, more than one encoded word on a 78-column line holds, so the encoder must
    // fold without splitting the emoji.
    QTest::newRow("long, beyond the BMP")
        << QString(30, u'ü') + QStringLiteral("😀") + QString(30, u'ß');
}

void ServiceMailTest::encodesSubjects() {
    QFETCH(QString, subject);
    const QByteArray encoded = EncodeHeaderText(subject);
    // Every folded line, continuation lines included, must fit RFC 5322's 78 columns even after
    // the 9 characters of "Subject: ".
    for (const QByteArray& line : encoded.split('\n')) {
        QVERIFY2(line.size() + 9 <= 78, line.constData()); // "Subject: " on the first line
    }
    // Subjects made only of characters below DEL are expected verbatim; all others as encoded
    // words that decode back to the original.
    const bool ascii =
        std::all_of(subject.begin(), subject.end(), [](QChar c) { return c.unicode() < 0x7f; });
    QCOMPARE(ascii ? QString::fromLatin1(encoded) : DecodeEncodedWords(encoded), subject);
}

void ServiceMailTest::keepsHeadersOnOneLine() {
    MailMessage message;
    message.from = QStringLiteral("Tarnpost <noreply@tarnpost.example>");
    // Both To and Subject carry a line break followed by a Bcc header, once as LF and once as CR
    // LF.
    message.to = QStringLiteral("max@example.org\nBcc: eve@example.net");
    message.subject = QStringLiteral("Hallo\r\nBcc: eve@example.net");
    message.body = QStringLiteral("Text");
    const QByteArray headers =
        HeaderBlock(ComposeMail(message, kDate, QStringLiteral("x.example")));
    // Passing means neither break survived to open a new header line in the composed block.
    QVERIFY(!headers.contains("\nBcc:"));
}

void ServiceMailTest::remindsOfTheExpiryDay() {
    ServiceSettings settings;
    const MailMessage mail =
        ReminderMail(settings, QStringLiteral("max@example.org"),
                     QStringLiteral("shop@tarnpost.example"), QDate(2030, 12, 24));
    QCOMPARE(mail.to, QStringLiteral("max@example.org"));
    QVERIFY(mail.subject.contains(QStringLiteral("shop@tarnpost.example")));
    // The expiry date appears as dd.MM.yyyy, here 24.12.2030, in subject and body.
    QVERIFY(mail.subject.contains(QStringLiteral("24.12.2030")));
    QVERIFY(mail.body.contains(QStringLiteral("bis zum 24.12.2030")));
}

void ServiceMailTest::outboxWritesPrivateFilesInOrder() {
    QTemporaryDir dir;
    // Neither the outbox directory nor its parent exists yet, so Send has to create both.
    const QString outbox = dir.filePath(QStringLiteral("post/ausgang"));
    OutboxMailer mailer(outbox);
    QVERIFY(mailer.Send(QStringLiteral("a@example.org"), "erste\n"));
    QVERIFY(mailer.Send(QStringLiteral("b@example.org"), "zweite\n"));
    // Sorting by name must give sending order: the first name holds the first mail.
    const QStringList names = QDir(outbox).entryList(QDir::Files, QDir::Name);
    QCOMPARE(names.size(), 2);
    QFile first(QDir(outbox).filePath(names[0]));
    QVERIFY(first.open(QIODevice::ReadOnly));
    QCOMPARE(first.readAll(), QByteArray("erste\n"));
    const auto privateFile = QFile::ReadOwner | QFile::WriteOwner;
    for (const QString& name : names) {
        const auto permissions = QFile::permissions(QDir(outbox).filePath(name));
        // User flags mirror the owner flags when the test runs as the file's owner, so they are
        // masked out; what remains must be exactly owner read and write, with no execute and
        // nothing for group or others.
        QCOMPARE(permissions & ~(QFile::ReadUser | QFile::WriteUser), privateFile);
    }
    const auto folder = QFile::permissions(outbox);
    // The folder may not be listed by group or others, nor entered by others.
    QVERIFY(!(folder & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther)));
}

void ServiceMailTest::commandReceivesTheMail() {
    QTemporaryDir dir;
    // The script copies its standard input into the file named by its first argument.
    const QString script = WriteScript(dir, QStringLiteral("sendmail"), "cat > \"$1\"\n");
    // The blank in this name makes the quoting in the command line matter: split at the blank, the
    // script would get a different first argument.
    const QString received = dir.filePath(QStringLiteral("received mail.txt"));
    CommandMailer mailer(QStringLiteral("\"%1\" \"%2\"").arg(script, received));
    const QByteArray mail = "To: max@example.org\n\nHallo\n";
    QVERIFY(mailer.Send(QStringLiteral("max@example.org"), mail));
    QFile file(received);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The mail must reach the command's standard input byte for byte.
    QCOMPARE(file.readAll(), mail);
}

void ServiceMailTest::commandFailures_data() {
    QTest::addColumn<QByteArray>("script"); // empty: a program that does not exist
    // The script drains its input before exiting, so Send fails on the exit status alone and not
    // on a broken pipe.
    QTest::newRow("exit code 75") << QByteArray("cat > /dev/null\nexit 75\n");
    QTest::newRow("no such program") << QByteArray();
}

void ServiceMailTest::commandFailures() {
    QFETCH(QByteArray, script);
    QTemporaryDir dir;
    // An empty script cell selects a path in the temporary directory where nothing was written, so
    // the program cannot start.
    const QString program = script.isEmpty() ? dir.filePath(QStringLiteral("fehlt"))
                                             : WriteScript(dir, QStringLiteral("mailer"), script);
    CommandMailer mailer(program);
    // Both a nonzero exit code and a program that cannot start must make Send return false.
    QVERIFY(!mailer.Send(QStringLiteral("max@example.org"), "To: max@example.org\n\nx\n"));
}

QTEST_GUILESS_MAIN(ServiceMailTest)
#include "tst_service_mail.moc"
