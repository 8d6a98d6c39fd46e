// The engine over a real socket against a real Dovecot POP3 server on a free
// loopback port: reading mailboxes, the header rules on real heads, a wrong
// password, a deletion run, a preview, and the server going away. The server
// here offers no TLS, and the user has agreed to plain text for it; the
// encrypted ways are tested beside this.
#include "KontoblickIdentity.h"
#include "MessageList.h"
#include "Pop3Engine.h"
#include "ServerTrust.h"
#include "TcpPop3Socket.h"
#include "kontoblick/testing/DovecotServer.h"
#include "kontoblick/testing/LiveEngine.h"
#include "kontoblick/testing/RecordingHost.h"
#include "kontoblick/testing/StartServer.h"
#include "marelkon/Dialogs.h"
#include "marelkon/testing/FakeDialogs.h"
#include "marelkon/testing/TestSandbox.h"

#include <QTcpServer>
#include <QTest>
#include <QTimeZone>

using namespace kontoblick;
using kontoblick::testing::DovecotServer;
using kontoblick::testing::RecordingHost;

namespace {

// Upper bound for each QTRY wait. A QTRY macro returns as soon as its condition holds, so this
// only limits how long a hang on a slow real server can last.
constexpr int kWaitMs = 30000;

// Builds a raw message: the given head, or a default From plus "Subject: Nachricht n", then one
// CRLF as the blank separator, then bodyLines lines "Zeile 1" to "Zeile bodyLines". For example,
// Message(2) yields "From: ...\r\nSubject: Nachricht 2\r\n\r\nZeile 1\r\n". A given head must
// already end in CRLF, because only the separator is appended.
QByteArray Message(int n, const QByteArray& head = {}, int bodyLines = 1) {
    // An empty head picks the default, whose subject carries n, so later checks can find
    // "Nachricht n" by number.
    QByteArray message = head.isEmpty()
                             ? QByteArray("From: Absender <absender@beispiel.example>\r\n"
                                          "Subject: Nachricht ") +
                                   QByteArray::number(n) + "\r\n"
                             : head;
    message += "\r\n";
    // Body lines are counted from 1, which lets the preview test look for "Zeile 1000" and for the
    // absence of "Zeile 1001".
    for (int line = 1; line <= bodyLines; ++line) {
        message += "Zeile " + QByteArray::number(line) + "\r\n";
    }
    return message;
}

// The engine, its real socket and everything around it.
struct Client : kontoblick::testing::LiveEngine {
    // Plain text is allowed for this host and port before the session starts, since this server
    // offers no TLS. StartSession returns before the read is done, so callers wait with QTRY.
    void LogOn(const DovecotServer& server, const QString& password) {
        AllowPlainText(QStringLiteral("127.0.0.1"), server.Port());
        engine.SetLogOn(QStringLiteral("127.0.0.1"), server.Port(), server.User(), password);
        engine.StartSession();
    }
    void LogOn(const DovecotServer& server) { LogOn(server, server.Password()); }
    // Joins the text of every dialog shown, separated by '|'. An empty result means no dialog
    // appeared, and the tests read that as a session without errors.
    [[nodiscard]] QString Messages() const {
        QStringList texts;
        for (const auto& shown : dialogs.messages) {
            texts.append(shown.text);
        }
        return texts.join(u'|');
    }
};

} // namespace

// Every slot builds its own Client. All but the refused-connection slot also start their own
// Dovecot, so no mailbox state carries from one slot to the next.
class DovecotSessionTest : public QObject {
    Q_OBJECT
private slots:
    void emptyMailbox() {
        DovecotServer server;
        START_SERVER(server);
        Client client;
        client.LogOn(server);
        QTRY_VERIFY_WITH_TIMEOUT(client.engine.ListComplete(), kWaitMs);
        QCOMPARE(client.Messages(), QString());
        QCOMPARE(client.list.RowCount(), 0);
        QVERIFY(client.host.deleteEnabled);
        // A "-ERR" reply is in the log even though no dialog was shown, so one -ERR reply during a
        // session that then succeeds must not be reported as a failure.
        QVERIFY(client.host.log.contains(QStringLiteral("<-- RECEIVED: -ERR")));
        // Dovecot offers SASL PLAIN: the password goes there, hidden in the log.
        QVERIFY(client.host.log.contains(
            QStringLiteral("--> SEND(1021): AUTH PLAIN\r\n<-- RECEIVED: + \r\n"
                           "--> SEND(1021): <hidden>\r\n")));
        // The password text itself must not appear anywhere in the log, only the <hidden> marker.
        QVERIFY(!client.host.log.contains(server.Password()));
    }

    void headsFillTheColumns() {
        DovecotServer server;
        // Raw Latin-1 octets in the subject; the +0100 date is expected as 09:00 because the list
        // is set to UTC.
        server.AddMessage(Message(1, "From: \"Erika Mustermann\" <erika@beispiel.example>\r\n"
                                     "To: max@beispiel.example, moritz@beispiel.example\r\n"
                                     "Subject: Gr\xFC\xDF"
                                     "e aus K\xF6ln\r\n"
                                     "Date: Mon, 1 Jan 2024 10:00:00 +0100\r\n"));
        // Only a name in From, only an angle-bracketed address in To, no space after "Subject:",
        // and two Date lines. The expected row shows the second Date line winning.
        server.AddMessage(Message(2, "From: Nur Ein Name\r\n"
                                     "To: <ziel@beispiel.example>\r\n"
                                     "Subject:OhneLeerzeichen\r\n"
                                     "Date: erstes Datum\r\n"
                                     "Date: zweites Datum\r\n"));
        // A folded subject, an upper-case "TO" name and no Date at all. The 40 body lines feed the
        // size check further down.
        server.AddMessage(Message(3,
                                  "From: lang@beispiel.example\r\n"
                                  "Subject: Erste Zeile\r\n"
                                  " der Faltung\r\n"
                                  "TO: GROSS@beispiel.example\r\n"
                                  "Reply-To: antwort@beispiel.example\r\n",
                                  40));
        // Today's mail: encoded words (split, folded, several charsets), raw
        // UTF-8, raw Windows-1252, a tab after the colon.
        server.AddMessage(Message(4, "From: =?UTF-8?Q?J=C3=BCrgen_M=C3=BCller?=\r\n"
                                     "To:\t=?iso-8859-1?q?B=E4rbel?= <baerbel@beispiel.example>\r\n"
                                     "Subject: =?UTF-8?B?R3LDvMOfZSBh?=\r\n"
                                     " =?UTF-8?B?dXMgS8O2bG4=?=\r\n"
                                     "Date: Tue, 2 Jan 2024 09:30:00 +0000\r\n"));
        // Raw UTF-8 octets in the name and subject. The date cannot be parsed, so it is shown as
        // written.
        server.AddMessage(Message(5, "From: \"Z\xC3\xBCrich\" <z@beispiel.example>\r\n"
                                     "Subject: Gr\xC3\xBC\xC3\x9F"
                                     "e, \xE2\x82\xAC 5\r\n"
                                     "Date: kein Datum\r\n"));
        // No From or To. The expected subject keeps the unknown charset's encoded word verbatim
        // and shows the lone high octets as Windows-1252 characters.
        server.AddMessage(Message(6, "Subject: =?koi8-r?B?8NLJ18XU?= =?x-unbekannt?q?a?= "
                                     "\x80 \x93Zitat\x94\r\n"));
        START_SERVER(server);
        Client client;
        // Fixes the date column's zone, so "10:00:00 +0100" shows as 09:00 on any machine.
        client.list.SetTimeZone(QTimeZone::utc());
        client.LogOn(server);
        QTRY_VERIFY_WITH_TIMEOUT(client.engine.ListComplete(), kWaitMs);
        QCOMPARE(client.Messages(), QString());
        QCOMPARE(client.list.RowCount(), 6);
        // The frame caption carries the row count in parentheses.
        QCOMPARE(client.host.frameCaption, QStringLiteral("Nachrichtenübersicht (6)"));
        // Reads columns 1 to 6 of a 1-based list position; the comparisons below keep only the
        // first five of them.
        const auto row = [&](int position) {
            QStringList texts;
            for (int column = 1; column <= 6; ++column) {
                texts.append(client.list.Text(position, column));
            }
            return texts;
        };
        // Addresses first, then the names; dates in the list's time zone.
        QCOMPARE(row(1).mid(0, 5),
                 (QStringList{"1", "erika@beispiel.example (Erika Mustermann)",
                              "max@beispiel.example, moritz@beispiel.example",
                              QStringLiteral("Grüße aus Köln"), "01.01.2024 09:00"}));
        // A bare name stays as written, the brackets around a lone address are dropped, and the
        // later of the two Date lines is the one shown.
        QCOMPARE(row(2).mid(0, 5), (QStringList{"2", "Nur Ein Name", "ziel@beispiel.example",
                                                "OhneLeerzeichen", "zweites Datum"}));
        QCOMPARE(row(3).mid(0, 5),
                 (QStringList{"3", "lang@beispiel.example", "GROSS@beispiel.example",
                              "Erste Zeile der Faltung", ""}));
        // "+0000" in a UTC list keeps 09:30 unchanged.
        QCOMPARE(row(4).mid(0, 5),
                 (QStringList{"4", QStringLiteral("Jürgen Müller"),
                              QStringLiteral("baerbel@beispiel.example (Bärbel)"),
                              QStringLiteral("Grüße aus Köln"), "02.01.2024 09:30"}));
        // A message without a To header gives an empty QString in that column.
        QCOMPARE(row(5).mid(0, 5),
                 (QStringList{"5", QStringLiteral("z@beispiel.example (Zürich)"), QString(),
                              QStringLiteral("Grüße, € 5"), "kein Datum"}));
        QCOMPARE(client.list.Text(6, ListColumn::kSubject),
                 QStringLiteral("Привет =?x-unbekannt?q?a?= € “Zitat”"));
        // The size is the scan listing's octet count of the whole message.
        QVERIFY(client.list.Text(3, ListColumn::kSize).toInt() > 40 * 8);
        // "Erhalten" sorts by the time: the unparsable dates first.
        client.list.ColumnClick(ListColumn::kDate);
        QStringList byDate;
        for (int position = 1; position <= 6; ++position) {
            byDate.append(client.list.Text(position, ListColumn::kNumber));
        }
        // Messages 1 and 4 hold the only dates that can be parsed, 1 Jan before 2 Jan. Messages 2,
        // 3, 5 and 6 take the first four places, so only the last two positions are checked.
        QCOMPARE(byDate.mid(4), (QStringList{"1", "4"}));
    }

    // Dovecot allows pipelining: the walk sent in windows gives the same rows
    // and the same log as the walk that waits for every reply.
    void pipelinedAndSequentialAgree_data() {
        // Covers an empty mailbox, one message, the count that the row name calls the window
        // boundary, and a count that spans several windows.
        QTest::addColumn<int>("messages");
        QTest::newRow("empty") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("window boundary") << 32;
        QTest::newRow("several windows") << 150;
    }
    void pipelinedAndSequentialAgree() {
        QFETCH(int, messages);
        DovecotServer server;
        // Each message gets its own sender and subject, so a reply matched to the wrong message
        // would change a row.
        for (int n = 1; n <= messages; ++n) {
            server.AddMessage(Message(n, "From: Absender " + QByteArray::number(n) + " <a" +
                                             QByteArray::number(n) +
                                             "@beispiel.example>\r\nSubject: Nachricht " +
                                             QByteArray::number(n) + "\r\n"));
        }
        START_SERVER(server);
        // Reads the same server with a fresh Client for the given window. It waits for a complete
        // list and for no reply still outstanding, so that replies in flight are in the log before
        // it is copied.
        const auto read = [&](int window, QStringList* rows, QString* log) {
            Client client;
            // Window 1 sends one command at a time and waits for its reply.
            client.engine.SetPipelineWindow(window);
            client.LogOn(server);
            QTRY_VERIFY_WITH_TIMEOUT(client.engine.ListComplete() && !client.engine.AwaitingReply(),
                                     kWaitMs);
            QCOMPARE(client.Messages(), QString());
            // The engine must have found from the server's replies that pipelining is allowed;
            // otherwise the second run would prove nothing.
            QVERIFY(client.engine.ServerPipelines());
            QCOMPARE(client.engine.MessageCount(), messages);
            for (int position = 1; position <= client.list.RowCount(); ++position) {
                QStringList texts;
                // Joins every column from kNumber to kSize with '|', so any difference in a single
                // column shows up in the row comparison.
                for (int column = ListColumn::kNumber; column <= ListColumn::kSize; ++column) {
                    texts.append(client.list.Text(position, column));
                }
                rows->append(texts.join(u'|'));
            }
            *log = client.host.log;
        };
        QStringList sequentialRows;
        QString sequentialLog;
        read(1, &sequentialRows, &sequentialLog);
        QStringList pipelinedRows;
        QString pipelinedLog;
        read(ScanPipeline::kDefaultWindow, &pipelinedRows, &pipelinedLog);
        // Guards against two empty lists comparing equal by accident; with zero messages both
        // lists are rightly empty.
        QCOMPARE(pipelinedRows.size(), messages);
        QCOMPARE(pipelinedRows, sequentialRows);
        // Identical logs mean the windows change only the timing: the same commands and replies
        // are logged, in the same order.
        QCOMPARE(pipelinedLog, sequentialLog);
    }

    void wrongPasswordAborts() {
        DovecotServer server;
        server.AddMessage(Message(1));
        START_SERVER(server);
        Client client;
        // A wrong password against a mailbox that does exist.
        client.LogOn(server, QStringLiteral("falsch"));
        QTRY_VERIFY_WITH_TIMEOUT(!client.dialogs.messages.isEmpty(), kWaitMs);
        // Dovecot says "[AUTH]": the password, not a client holding the mailbox.
        QCOMPARE(client.Messages(), QStringLiteral("Postfach und/oder Passwort nicht korrekt."));
        // The status text keeps its leading space as the engine sets it.
        QCOMPARE(client.host.status, QStringLiteral(" Abbruch wegen Fehler"));
        // After the abort, log-on is offered again and the socket is closed.
        QVERIFY(client.host.logOnEnabled);
        QVERIFY(!client.socket.IsOpen());
    }

    void deletionRunRemovesTheMarkedMessages() {
        DovecotServer server;
        QStringList files;
        for (int n = 1; n <= 6; ++n) {
            // AddMessage returns the stored file name, kept so the surviving files can be checked
            // after the run.
            files.append(server.AddMessage(Message(n)));
        }
        START_SERVER(server);
        Client client;
        client.LogOn(server);
        QTRY_VERIFY_WITH_TIMEOUT(client.engine.ListComplete(), kWaitMs);
        QCOMPARE(client.list.RowCount(), 6);
        // Positions 2 and 5 are marked; with no sort applied, these are messages 2 and 5.
        client.list.SetMarked(2, true);
        client.list.SetMarked(5, true);
        client.engine.DeleteMarked();
        // DeleteMarked clears the list's complete state at once, before any reply arrives, so the
        // waits below see the re-read and not the old list.
        QVERIFY(!client.engine.ListComplete());
        // QUIT, then a new log-on reads the mailbox as it now is.
        QTRY_VERIFY_WITH_TIMEOUT(
            client.host.log.contains(QStringLiteral("Verbindung wurde abgebaut")), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(client.engine.ListComplete(), kWaitMs);
        QCOMPARE(client.Messages(), QString());
        QCOMPARE(client.list.RowCount(), 4);
        QStringList subjects;
        for (int position = 1; position <= 4; ++position) {
            subjects.append(client.list.Text(position, ListColumn::kSubject));
        }
        QCOMPARE(subjects,
                 (QStringList{"Nachricht 1", "Nachricht 3", "Nachricht 4", "Nachricht 6"}));
        // DELE uses the server's message numbers from the first session, 2 and 5.
        QVERIFY(client.host.log.contains(QStringLiteral("--> SEND(2002): DELE 2\r\n")));
        QVERIFY(client.host.log.contains(QStringLiteral("--> SEND(2002): DELE 5\r\n")));
        // Dovecot may have renamed the files it kept; their unique part stays.
        QStringList kept;
        for (const QString& name : server.MessageFiles()) {
            // Keeps the file name up to its first comma, the part Dovecot leaves unchanged.
            kept.append(name.section(u',', 0, 0));
        }
        QStringList expected;
        for (const int n : {1, 3, 4, 6}) {
            expected.append(files[n - 1].section(u',', 0, 0));
        }
        // The comparison is ordered, so MessageFiles must list the kept files in the order they
        // were added.
        QCOMPARE(kept, expected);
    }

    void previewShowsTheHeadAndFirstLines() {
        DovecotServer server;
        server.AddMessage(Message(1));
        // 1250 body lines, more than the 1000 lines the caption names as the preview's limit.
        server.AddMessage(Message(2, {}, 1250));
        START_SERVER(server);
        Client client;
        client.LogOn(server);
        QTRY_VERIFY_WITH_TIMEOUT(client.engine.ListComplete(), kWaitMs);
        client.engine.RequestPreview(2);
        QTRY_COMPARE_WITH_TIMEOUT(client.host.previews.size(), 1, kWaitMs);
        const auto& preview = client.host.previews[0];
        QCOMPARE(preview.caption,
                 QStringLiteral("Kontoblick - 127.0.0.1 für KONTOBLICK, erste (max.) 1000 Zeilen "
                                "der Nachricht 2"));
        // The head is shown with German labels, and the sender as "address (name)".
        QVERIFY(preview.text.startsWith(QStringLiteral(
            "Von: absender@beispiel.example (Absender)\r\nBetreff: Nachricht 2\r\n")));
        // The body is cut after exactly 1000 lines: "Zeile 1000" is shown and "Zeile 1001" is not.
        QVERIFY(preview.text.contains(QStringLiteral("\r\nZeile 1000\r\n")));
        QVERIFY(!preview.text.contains(QStringLiteral("Zeile 1001")));
        // The TOP status line is not part of the text shown.
        QVERIFY(!preview.text.contains(QStringLiteral("+OK")));
        // The engine stays in the preview step after the reply has been shown.
        QCOMPARE(client.engine.CurrentStep(), Step::kPreview);
        QCOMPARE(client.Messages(), QString());
    }

    // A one-line HTML newsletter of 98 KB: the preview shows the line cut
    // with a note, and the session goes on.
    void previewCutsAnOverlongLine() {
        DovecotServer server;
        // 6 + 98 × 1024 + 7 = 100365 octets on a single line.
        const QByteArray line = "<html>" + QByteArray(98 * 1024, 'x') + "</html>";
        server.AddMessage("Subject: Newsletter\r\n\r\n" + line + "\r\nZweite Zeile\r\n");
        server.AddMessage(Message(2));
        START_SERVER(server);
        Client client;
        client.LogOn(server);
        QTRY_VERIFY_WITH_TIMEOUT(client.engine.ListComplete(), kWaitMs);
        client.engine.RequestPreview(1);
        QTRY_COMPARE_WITH_TIMEOUT(client.host.previews.size(), 1, kWaitMs);
        QCOMPARE(client.Messages(), QString());
        const QString text = client.host.previews[0].text;
        // The text must hold the first kMaxDataLine characters of the line, then the cut note for
        // its full length, then the line that follows it.
        QVERIFY(text.contains(QString::fromLatin1(line.left(ReplyLineLimit::kMaxDataLine)) +
                              ReplyLineLimit::CutNote(line.size()) +
                              QStringLiteral("\r\nZweite Zeile")));
        QVERIFY(!text.contains(QStringLiteral("</html>")));
        // A second preview on the same session shows that the cut did not end the connection.
        client.engine.RequestPreview(2);
        QTRY_COMPARE_WITH_TIMEOUT(client.host.previews.size(), 2, kWaitMs);
        QVERIFY(client.host.previews[1].text.contains(QStringLiteral("Betreff: Nachricht 2")));
        QVERIFY(client.socket.IsOpen());
    }

    void serverStoppedInTheMiddleOfARead_data() {
        QTest::addColumn<bool>("crash");
        QTest::newRow("killed") << true;
        QTest::newRow("shut down") << false;
    }
    void serverStoppedInTheMiddleOfARead() {
        QFETCH(bool, crash);
        DovecotServer server;
        // 1000 messages keep the read running long enough for the server to be stopped in its
        // middle.
        for (int n = 1; n <= 1000; ++n) {
            server.AddMessage(Message(n));
        }
        START_SERVER(server);
        Client client;
        client.LogOn(server);
        // Waits until part of the list is in, so the stop hits a read that has started but not
        // finished.
        QTRY_VERIFY_WITH_TIMEOUT(client.list.RowCount() >= 5, kWaitMs);
        if (crash) {
            server.Kill();
            QTRY_VERIFY_WITH_TIMEOUT(!client.dialogs.messages.isEmpty(), kWaitMs);
            QCOMPARE(client.Messages(),
                     QStringLiteral("Der POP3-Server hat die Verbindung beendet, bevor seine "
                                    "Antwort vollständig war."));
        } else {
            // Its "-ERR" may end the walk like the end of the mailbox; the
            // close that follows then leaves the session waiting for a new
            // log-on. Either way nothing hangs.
            server.Stop();
        }
        // Both ways of stopping must end with log-on offered again and nothing left running.
        QTRY_VERIFY_WITH_TIMEOUT(client.host.logOnEnabled, kWaitMs);
        QVERIFY(!client.host.deleteEnabled);
        QVERIFY(client.list.RowCount() < 1000);
        QVERIFY(client.list.RowCount() >= 5); // the rows read so far stay
        QVERIFY(client.engine.ListComplete());
        QVERIFY(!client.host.tickRunning);
        QVERIFY(!client.socket.IsOpen());
    }

    void serverGoneAfterTheReadNeedsANewLogOn() {
        DovecotServer server;
        server.AddMessage(Message(1));
        START_SERVER(server);
        Client client;
        client.LogOn(server);
        QTRY_VERIFY_WITH_TIMEOUT(client.engine.ListComplete(), kWaitMs);
        server.Stop();
        // The server's close after a complete read offers log-on again without a dialog.
        QTRY_VERIFY_WITH_TIMEOUT(client.host.logOnEnabled, kWaitMs);
        QVERIFY(client.dialogs.messages.isEmpty());
        QVERIFY(!client.host.deleteEnabled);
        client.list.SetMarked(1, true);
        client.engine.DeleteMarked();
        // Deleting after the close reports the lost connection at once.
        QVERIFY(client.Messages().startsWith(
            QStringLiteral("Die Verbindung zum POP3-Server besteht nicht mehr.")));
        // No NOOP was sent, so the engine reports from the closed state it already knows rather
        // than sending a command to find out.
        QVERIFY(!client.host.log.contains(QStringLiteral("NOOP")));
    }

    void refusedConnectionIsReportedAtOnce() {
        // Port 0 lets the system pick a free port; the probe closes it at the end of the block, so
        // nothing listens there afterwards.
        quint16 closedPort = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            closedPort = probe.serverPort();
        }
        Client client;
        // No plain-text permission is set here and the user name and password are never used,
        // since no connection is made.
        client.engine.SetLogOn(QStringLiteral("127.0.0.1"), closedPort, QStringLiteral("ich"),
                               QStringLiteral("pw"));
        client.engine.StartSession();
        QTRY_VERIFY_WITH_TIMEOUT(!client.dialogs.messages.isEmpty(), kWaitMs);
        // The message names both the host and the port that refused.
        QCOMPARE(client.Messages(),
                 QStringLiteral("Keine Verbindung zu 127.0.0.1, Port %1: Der Server nimmt auf "
                                "diesem Port keine Verbindung an.")
                     .arg(closedPort));
        QVERIFY(client.host.logOnEnabled);
    }
};

// Runs without a GUI; the QTRY macros turn the event loop that drives the sockets.
QTEST_GUILESS_MAIN(DovecotSessionTest)
#include "tst_dovecot_session.moc"
