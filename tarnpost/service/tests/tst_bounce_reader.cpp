// Bounces of forwarded mail: what the service reads from them, and the
// program's --read-bounce as Postfix's pipe transport runs it.
#include "dienst/mail/BounceReader.h"
#include "dienst/mail/BounceReport.h"
#include "dienst/testing/ServiceProcess.h"

#include <QBuffer>
#include <QProcess>
#include <QTest>

using namespace tarnpost::service;

namespace {

// Both domains count as the service's own. Original recipients in any other domain are not
// reported.
const QStringList kDomains{QStringLiteral("tarnpost.example"), QStringLiteral("tarnmail.example")};

// A bounce as Postfix writes it when the main mailbox's server refused.
QByteArray PostfixBounce(const QByteArray& originalRecipient, const QByteArray& action = "failed",
                         const QByteArray& status = "5.2.1") {
    return "From: MAILER-DAEMON@mx.tarnpost.example (Mail Delivery System)\r\n"
           "To: SRS0=AbCd=XY=dkim.example=alice@srs.tarnpost.example\r\n"
           "Subject: Undelivered Mail Returned to Sender\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Type: multipart/report; report-type=delivery-status;\r\n"
           "\tboundary=\"B\"\r\n\r\n"
           "--B\r\nContent-Type: text/plain\r\n\r\n"
           "<voll@empfang.example> (expanded from <laden@tarnpost.example>): host\r\n"
           "    mx.empfang.example said: 550 5.2.1 <voll@empfang.example>: Mailbox\r\n\r\n"
           "--B\r\nContent-Type: message/delivery-status\r\n\r\n"
           "Reporting-MTA: dns; mx.tarnpost.example\r\n\r\n"
           "Final-Recipient: rfc822; voll@empfang.example\r\n"
           "Original-Recipient: rfc822;" +
           originalRecipient + "\r\nAction: " + action + "\r\nStatus: " + status +
           "\r\nDiagnostic-Code: smtp; 550 5.2.1 <voll@empfang.example>: Mailbox\r\n\r\n"
           "--B\r\nContent-Type: text/rfc822-headers\r\n\r\nSubject: Hallo\r\n\r\n--B--\r\n";
}

} // namespace

// readsReports checks parsing through ReadBounce on a buffer. programReadsFromStandardInput checks
// the built program fed through a pipe.
class BounceReaderTest : public QObject {
    Q_OBJECT

private slots:
    void readsReports_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("isReport");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("status");

        // The address, action and status come back exactly as the bounce carries them.
        QTest::newRow("refused by the main mailbox")
            << PostfixBounce("laden@tarnpost.example") << true << "laden@tarnpost.example"
            << "failed"
            << "5.2.1";
        // The angle brackets are removed and the address is lowercased. The action is lowercased
        // too: "Delayed" becomes "delayed". The address matches the second entry of kDomains.
        QTest::newRow("delayed, upper case, second domain")
            << PostfixBounce("<Shop@TarnMail.Example>", "Delayed", "4.4.1") << true
            << "shop@tarnmail.example"
            << "delayed"
            << "4.4.1";
        // Without Original-Recipient (a server that drops it), Postfix's text
        // still names the address.
        QTest::newRow("only the text names it")
            << PostfixBounce("voll@empfang.example") << true << "laden@tarnpost.example"
            << "failed"
            << "5.2.1";
        // Changing "expanded from" removes the text fallback, and the Original-Recipient is
        // outside kDomains. The result is still a report, but with no address.
        QTest::newRow("foreign original recipient, no text")
            << PostfixBounce("chef@fremd.example").replace("expanded from", "umgeleitet von")
            << true << ""
            << "failed"
            << "5.2.1";
        // The "$" in the local part makes the recipient unusable, and the text fallback is
        // disabled as well, so the address stays empty.
        QTest::newRow("address that the rules refuse")
            << PostfixBounce("la$den@tarnpost.example").replace("expanded from", "x") << true << ""
            << "failed"
            << "5.2.1";
        // An unusable status leaves the status empty but keeps the address and the action.
        QTest::newRow("status that is none")
            << PostfixBounce("laden@tarnpost.example", "failed", "9.9.9") << true
            << "laden@tarnpost.example"
            << "failed"
            << "";
        // An Original-Recipient line in a plain mail without report structure is not taken as a
        // bounce.
        QTest::newRow("no status report")
            << QByteArray("From: spam@fremd.example\r\nSubject: Gewinn\r\n\r\n"
                          "Original-Recipient: rfc822;laden@tarnpost.example\r\n")
            << false << ""
            << ""
            << "";
        QTest::newRow("empty") << QByteArray() << false << ""
                               << ""
                               << "";
        // 8 KiB of 0x00 bytes followed by 8 KiB of 0xff bytes: binary input that is not valid
        // UTF-8.
        QTest::newRow("binary") << QByteArray(4096, '\0') + QByteArray(4096, '\xff') << false << ""
                                << ""
                                << "";
        // The report lies beyond what is read.
        QTest::newRow("report after a megabyte")
            << QByteArray(kBounceReadLimit, 'x') + PostfixBounce("laden@tarnpost.example") << false
            << ""
            << ""
            << "";
    }
    void readsReports() {
        QFETCH(QByteArray, message);
        QFETCH(bool, isReport);
        QFETCH(QString, address);
        QFETCH(QString, action);
        QFETCH(QString, status);
        // QBuffer reads the row's own bytes, so ReadBounce sees a QIODevice just as it would see
        // standard input.
        QBuffer input(&message);
        QVERIFY(input.open(QIODevice::ReadOnly));
        const BounceReport report = ReadBounce(input, kDomains);
        QCOMPARE(report.isStatusReport, isReport);
        QCOMPARE(report.address, address);
        QCOMPARE(report.action, action);
        QCOMPARE(report.status, status);
        // Whatever the row, the log line must never carry the domain of the refused final
        // recipient.
        QVERIFY(!BounceLogLine(report).contains(QStringLiteral("empfang.example")));
    }

    // As Postfix's pipe runs it: a large bounce, and one whose writer stops
    // half-way. Both are taken (exit code 0, nothing retried or bounced) and
    // logged without the main address.
    void programReadsFromStandardInput_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("logged");
        // The report comes first and is followed by 20 MiB of filler, far more than
        // kBounceReadLimit. The parse must still succeed and the program must still exit 0.
        QTest::newRow("20 MB") << PostfixBounce("laden@tarnpost.example") +
                                      QByteArray(20 * 1024 * 1024, 'a')
                               << "Weiterleitung von laden@tarnpost.example gescheitert "
                                  "(Status 5.2.1)";
        // 200 bytes end inside the headers, before any report part, so the program must log that
        // it discarded the message instead.
        QTest::newRow("cut off") << PostfixBounce("laden@tarnpost.example").left(200)
                                 << "Nachricht an die Rücklauf-Domain verworfen";
    }
    void programReadsFromStandardInput() {
        QFETCH(QByteArray, input);
        QFETCH(QString, logged);
        QProcess program;
        program.start(testing::ServiceBinary(), {QStringLiteral("--read-bounce")});
        QVERIFY(program.waitForStarted());
        // All input is queued before the program is waited for.
        program.write(input);
        // Closing the write channel gives the program end of input, which a program reading to the
        // end needs in order to finish.
        program.closeWriteChannel();
        QVERIFY(program.waitForFinished(60'000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        const QString log = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(log.contains(logged), qPrintable(log));
        // The local part of the refused final recipient must not appear anywhere in the log.
        QVERIFY(!log.contains(QStringLiteral("voll@")));
    }
};

QTEST_GUILESS_MAIN(BounceReaderTest)
#include "tst_bounce_reader.moc"
