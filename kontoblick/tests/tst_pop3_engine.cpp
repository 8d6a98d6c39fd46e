// The POP3 step machine, driven by replayed server transcripts through a
// recording host and socket: log-on, the mailbox walk, heads in pieces,
// deletion runs, previews, failures, the time-out and the reply bounds.
// The sessions here use TLS from the start (port 995); the ways to an
// encrypted log-on on other ports are tested beside this.
#include "KontoblickIdentity.h"
#include "MessageList.h"
#include "Pop3Engine.h"
#include "kontoblick/testing/EngineParts.h"
#include "kontoblick/testing/FakePop3Socket.h"
#include "kontoblick/testing/RecordingHost.h"
#include "marelkon/Dialogs.h"
#include "marelkon/testing/FakeDialogs.h"
#include "marelkon/testing/FakeNetState.h"
#include "marelkon/testing/TestSandbox.h"

#include <QTest>

using namespace kontoblick;
using kontoblick::testing::FakePop3Socket;
using kontoblick::testing::RecordingHost;

namespace {

// Drives Pop3Engine by feeding scripted server text to HandleReply and checking what the faked
// parts recorded: commands and connects on the socket, log text, captions and flags on the host,
// dialogs shown, and rows of the message list. Session layers its helpers so that Connect,
// Encrypt, Greet, LogOn and ReadMailbox each assume the steps before them. Replies are fed blind,
// so every Feed must answer the command the engine last sent. Each test builds its own Session, so
// no state passes between tests. The _data tables supply rows that QFETCH reads one by one.
const QString kCRLF = QStringLiteral("\r\n");
// Capabilities without PIPELINING: the walk waits for every reply.
const QString kCapabilities = QStringLiteral("+OK\r\nTOP\r\nUSER\r\n.\r\n");

QString Head(int n) {
    return QStringLiteral("+OK\r\nFrom: Absender %1 <a%1@x.example>\r\nSubject: Nachricht %1\r\n"
                          "\r\n.\r\n")
        .arg(n);
}

// One engine with everything around it faked.
struct Session : kontoblick::testing::EngineParts {

    // Connects; the TLS handshake has not ended yet.
    void Connect(const QString& password = QStringLiteral("geheim")) {
        // Port 995 makes the socket connect with TLS from the first byte, as the first test checks
        // through implicitTls.
        engine.SetLogOn(QStringLiteral("pop.x.example"), 995, QStringLiteral("user@x.example"),
                        password);
        // Opens the connection and starts the reply tick; no command is sent until the greeting is
        // fed.
        engine.StartSession();
    }
    void Encrypt() {
        // Hands over protocol, cipher and certificate fields. From the protocol and cipher the
        // engine builds its status line and the host's security text "Verschlüsselt (TLSv1.3)".
        // The date and the two lists are left empty.
        engine.HandleEncrypted({QStringLiteral("TLSv1.3"),
                                QStringLiteral("TLS_AES_256_GCM_SHA384"),
                                {QStringLiteral("AB:CD"),
                                 QStringLiteral("pop.x.example"),
                                 QStringLiteral("Test-CA"),
                                 QDateTime(),
                                 {},
                                 {}}});
    }
    // Connected and encrypted: the greeting comes next.
    void Start(const QString& password = QStringLiteral("geheim")) {
        Connect(password);
        Encrypt();
    }
    // Each call is one arrival from the socket, so a reply may be split over several calls and the
    // engine has to buffer it.
    void Feed(const QString& text) { engine.HandleReply(text); }
    // Greeting and capabilities.
    void Greet(const QString& capabilities = kCapabilities) {
        Feed(QStringLiteral("+OK ready\r\n"));
        Feed(capabilities);
    }
    // Greeting, CAPA, USER and PASS accepted; STAT counts `count` messages.
    void LogOn(int count = 1, const QString& capabilities = kCapabilities) {
        Start();
        Greet(capabilities);
        // Answers USER; the next line answers PASS, after which the engine sends STAT.
        Feed(QStringLiteral("+OK\r\n"));
        Feed(QStringLiteral("+OK logged in\r\n"));
        // STAT reply with count messages of 100 octets each, e.g. LogOn(3) feeds "+OK 3 300". With
        // kCapabilities, which has no UIDL, the engine then sends "LIST 1".
        Feed(QStringLiteral("+OK %1 %2\r\n").arg(count).arg(count * 100));
    }
    // A complete read of a mailbox with `count` messages.
    void ReadMailbox(int count) {
        LogOn(count);
        // Each message takes two replies: one to "LIST n" and one to "TOP n 0".
        for (int n = 1; n <= count; ++n) {
            Feed(QStringLiteral("+OK %1 %2\r\n").arg(n).arg(n * 100));
            Feed(Head(n));
        }
        // The walk ends only on a negative answer to LIST count+1, not on the count from STAT.
        Feed(QStringLiteral("-ERR no such message\r\n"));
    }
    // Gathers the text of every dialog shown, in order, so comparing it with a one-item list also
    // proves that exactly one dialog appeared.
    [[nodiscard]] QStringList LastMessages() const {
        QStringList texts;
        for (const auto& shown : dialogs.messages) {
            texts.append(shown.text);
        }
        return texts;
    }
};

} // namespace

// Each private slot is one test; a slot ending in _data fills the table that the slot of the same
// name reads row by row.
class Pop3EngineTest : public QObject {
    Q_OBJECT
private slots:
    void readsOneMessageWithTheExactLog() {
        Session s;
        s.ReadMailbox(1);
        // A full read opens exactly one connection.
        QCOMPARE(s.socket.connects.size(), 1);
        QCOMPARE(s.socket.connects[0].host, QStringLiteral("pop.x.example"));
        QCOMPARE(s.socket.connects[0].port, quint16(995));
        QVERIFY(s.socket.connects[0].implicitTls);
        // The order shows that with one message the walk still sends "LIST 2", and that its "-ERR"
        // ends the list.
        QCOMPARE(s.socket.Commands(), (QStringList{"CAPA", "USER user@x.example", "PASS geheim",
                                                   "STAT", "LIST 1", "TOP 1 0", "LIST 2"}));
        // Every status line is indented five spaces, bracketed and followed by a blank line.
        const QString status = QStringLiteral("     [ %1 ]\r\n\r\n");
        // The log starts with a separator of 90 underscores, then the connect line, which names
        // the TLS on port 995.
        const QString expected =
            QString(90, u'_') + kCRLF +
            "--> Connecting to pop.x.example, Port 995 (TLS-encrypted)\r\n\r\n" +
            status.arg("Verbindung verschlüsselt: TLSv1.3, TLS_AES_256_GCM_SHA384 - Zertifikat "
                       "für pop.x.example geprüft") +
            "<-- RECEIVED: +OK ready\r\n" + status.arg("Verbindung zum Server steht") +
            "--> SEND(1010): CAPA\r\n" + "<-- RECEIVED: " + kCapabilities +
            status.arg("Fähigkeiten des Servers abgefragt") +
            "--> SEND(1001): USER user@x.example\r\n" + "<-- RECEIVED: +OK\r\n" +
            status.arg("Postfachname akzeptiert") + "--> SEND(1002): PASS <hidden>\r\n" +
            "<-- RECEIVED: +OK logged in\r\n" + status.arg("Passwort akzeptiert") +
            "--> SEND(1005): STAT\r\n" + "<-- RECEIVED: +OK 1 100\r\n" +
            status.arg("Das Postfach enthält 1 Nachricht") +
            status.arg("Neue Nachrichten lassen sich nicht erkennen: Der Server nennt keine "
                       "eindeutigen Kennungen der Nachrichten (UIDL)") +
            "--> SEND(1003): LIST 1\r\n" + "<-- RECEIVED: +OK 1 100\r\n" +
            status.arg("Info über Nachricht 1 eingelesen") + "--> SEND(1004): TOP 1 0\r\n" +
            "<-- RECEIVED: " + Head(1) + status.arg("Kopf der Nachricht 1 eingelesen") +
            "--> SEND(1003): LIST 2\r\n" + "<-- RECEIVED: -ERR no such message\r\n" +
            status.arg("Ende der Nachrichtenliste erreicht (Trotz ''-ERR'' ist dies KEIN Fehler!)");
        QCOMPARE(s.host.log, expected);
        // The engine's own log and the host's copy must agree character for character.
        QCOMPARE(s.engine.Log().Text(), expected);
        // The password appears in the log only as "<hidden>".
        QVERIFY(!s.host.log.contains(QStringLiteral("geheim")));
        // Checks the colours of the second, third and fourth recorded log pieces.
        QCOMPARE(s.host.pieces[1].colour, LogColour::Red);
        QCOMPARE(s.host.pieces[2].colour, LogColour::Black);
        QCOMPARE(s.host.pieces[3].colour, LogColour::Blue);
        QCOMPARE(s.host.security, ConnectionSecurity::Encrypted);
        QCOMPARE(s.host.securityText, QStringLiteral("Verschlüsselt (TLSv1.3)"));

        // The caption shows server and mailbox in upper case.
        QCOMPARE(s.host.caption, QStringLiteral("Kontoblick - POP.X.EXAMPLE für USER@X.EXAMPLE"));
        QCOMPARE(s.host.frameCaption, QStringLiteral("Nachrichtenübersicht (1)"));
        // The status text starts with a space, as all status texts in these tests do.
        QCOMPARE(s.host.status, QStringLiteral(" Konto komplett eingelesen"));
        QVERIFY(s.engine.ListComplete());
        QVERIFY(s.host.deleteEnabled);
        QVERIFY(!s.host.logOnEnabled);
        QVERIFY(!s.host.tickRunning);
        QVERIFY(s.socket.open);
        // After the list ends the engine stays in kScanListing, waiting idle, and the socket stays
        // open.
        QCOMPARE(s.engine.CurrentStep(), Step::kScanListing);
        // The sender column shows the address first and the display name in parentheses.
        QCOMPARE(s.list.Text(1, ListColumn::kFrom), QStringLiteral("a1@x.example (Absender 1)"));
        QCOMPARE(s.list.Text(1, ListColumn::kSubject), QStringLiteral("Nachricht 1"));
        QCOMPARE(s.list.Text(1, ListColumn::kSize), QStringLiteral("100"));
        QVERIFY(s.dialogs.messages.isEmpty());
    }

    void emptyMailboxEndsAtTheFirstListing() {
        Session s;
        // STAT counts 0; the "-ERR" to "LIST 1" ends the list with no rows, and deletion is still
        // enabled.
        s.ReadMailbox(0);
        QCOMPARE(s.list.RowCount(), 0);
        QVERIFY(s.engine.ListComplete());
        QVERIFY(s.host.deleteEnabled);
        QCOMPARE(s.host.frameCaption, QStringLiteral("Nachrichtenübersicht (0)"));
    }

    void scanListing_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("addsRow");
        QTest::addColumn<QString>("size");
        // The size column takes the leading digits of the last field: "42octets" gives 42, and a
        // field with no digits gives 0 but still adds a row.
        QTest::newRow("number and size") << "+OK 3 987\r\n" << true << "987";
        QTest::newRow("size with trailing text") << "+OK 1 42octets\r\n" << true << "42";
        QTest::newRow("last field without digits") << "+OK 1 viele\r\n" << true << "0";
        // A bare "+OK" ends the list just like "-ERR" does. A status of lower-case "+ok" counts as
        // negative, so the status test is case-sensitive.
        QTest::newRow("+OK alone ends the list") << "+OK\r\n" << false << "";
        QTest::newRow("-ERR ends the list") << "-ERR no such message\r\n" << false << "";
        QTest::newRow("lower-case +ok is negative") << "+ok 1 5\r\n" << false << "";
    }
    void scanListing() {
        QFETCH(QString, reply);
        QFETCH(bool, addsRow);
        QFETCH(QString, size);
        Session s;
        // LogOn() with one message leaves "LIST 1" as the open command, so the row's reply answers
        // it.
        s.LogOn();
        s.Feed(reply);
        QCOMPARE(s.list.RowCount(), addsRow ? 1 : 0);
        // ListComplete is true exactly when the reply ended the list instead of adding a row.
        QCOMPARE(s.engine.ListComplete(), !addsRow);
        if (addsRow) {
            QCOMPARE(s.list.Text(1, ListColumn::kSize), size);
            // A row that is added is followed at once by a request for the head of that message.
            QCOMPARE(s.socket.Commands().last(), QStringLiteral("TOP 1 0"));
        }
    }

    void repliesInPieces_data() {
        QTest::addColumn<QStringList>("headPieces");
        QTest::addColumn<int>("statusLines");
        // statusLines counts how often the head status line is logged. Each arrival logs it once
        // after the "+OK" line is whole, so three pieces give 3. A first piece that only splits
        // "+OK" logs nothing, so that row gives 1.
        QTest::newRow("whole") << QStringList{"+OK\r\nSubject: Teil\r\n\r\n.\r\n"} << 1;
        QTest::newRow("three pieces")
            << QStringList{"+OK\r\nFrom: a@x.example\r\n", "Subject: Teil\r\n\r\n", ".\r\n"} << 3;
        QTest::newRow("end marker split")
            << QStringList{"+OK\r\nSubject: Teil\r\n\r\n.", "\r\n"} << 2;
        QTest::newRow("status line split")
            << QStringList{"+O", "K\r\nSubject: Teil\r\n\r\n.\r\n"} << 1;
    }
    void repliesInPieces() {
        QFETCH(QStringList, headPieces);
        QFETCH(int, statusLines);
        Session s;
        // Start leaves the engine connected and encrypted, waiting for the greeting, which the
        // next two calls feed split inside "+OK".
        s.Start();
        // Single-line replies split anywhere are judged whole.
        s.Feed(QStringLiteral("+O"));
        s.Feed(QStringLiteral("K ready\r\n"));
        s.Feed(kCapabilities);
        s.Feed(QStringLiteral("+OK\r\n"));
        s.Feed(QStringLiteral("+OK logged in\r\n"));
        s.Feed(QStringLiteral("+OK 1 55\r\n"));
        // The LIST reply is split between number and size and must still give size 55.
        s.Feed(QStringLiteral("+OK 1 "));
        s.Feed(QStringLiteral("55\r\n"));
        for (const QString& piece : headPieces) {
            // Until the final dot line arrives the engine stays on "TOP 1 0" and sends nothing
            // new.
            QCOMPARE(s.socket.Commands().last(), QStringLiteral("TOP 1 0"));
            s.Feed(piece);
        }
        // The terminator in the last piece moves the walk on to "LIST 2".
        QCOMPARE(s.socket.Commands().last(), QStringLiteral("LIST 2"));
        QCOMPARE(s.host.log.count(QStringLiteral("[ Kopf der Nachricht 1 eingelesen ]")),
                 statusLines);
        QCOMPARE(s.list.Text(1, ListColumn::kSize), QStringLiteral("55"));
        QCOMPARE(s.list.Text(1, ListColumn::kSubject), QStringLiteral("Teil"));
        QVERIFY(s.dialogs.messages.isEmpty());
    }

    void negativeRepliesAbort_data() {
        // acceptedBefore counts how many entries of the replies table are fed before the failing
        // one. 0 fails the greeting, 2 the USER reply, 3 the PASS reply, and 6 the reply to "TOP 1
        // 0".
        QTest::addColumn<int>("acceptedBefore");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("message");
        const QString no = QStringLiteral("-ERR nein\r\n");
        QTest::newRow("greeting") << 0 << no << "Host antwortet nicht";
        QTest::newRow("USER") << 2 << no << "Postfach nicht bekannt.";
        QTest::newRow("PASS") << 3 << no
                              << "Postfach und/oder Passwort nicht korrekt - oder Mailbox wird "
                                 "gerade von einem anderen Client benutzt.";
        // A bracketed code after "-ERR" picks a more specific text. "[auth]" in lower case is
        // matched like "[AUTH]". Authentication codes at USER keep the plain USER text, and an
        // unknown code falls back to the plain text.
        QTest::newRow("head") << 6 << no << "TOP nicht OK";
        // Response codes (RFC 2449, RFC 3206) say more than "-ERR".
        QTest::newRow("PASS, in use")
            << 3 << "-ERR [IN-USE] Mailbox locked\r\n"
            << "Das Postfach wird gerade von einem anderen Programm benutzt. Bitte versuchen Sie "
               "es später noch einmal.";
        QTest::newRow("PASS, login delay")
            << 3 << "-ERR [LOGIN-DELAY] wait\r\n"
            << "Der Server erlaubt die nächste Anmeldung erst nach einer Wartezeit. Bitte "
               "versuchen Sie es später noch einmal.";
        QTest::newRow("USER, temporary")
            << 2 << "-ERR [SYS/TEMP] busy\r\n"
            << "Der Server hat gerade ein vorübergehendes Problem. Bitte versuchen Sie es später "
               "noch einmal.";
        QTest::newRow("PASS, authentication") << 3 << "-ERR [auth] Authentication failed.\r\n"
                                              << "Postfach und/oder Passwort nicht korrekt.";
        QTest::newRow("USER, authentication") << 2 << "-ERR [AUTH] no\r\n"
                                              << "Postfach nicht bekannt.";
        QTest::newRow("unknown code") << 3 << "-ERR [XYZ] no\r\n"
                                      << "Postfach und/oder Passwort nicht korrekt - oder "
                                         "Mailbox wird gerade von einem anderen Client benutzt.";
    }
    void negativeRepliesAbort() {
        QFETCH(int, acceptedBefore);
        QFETCH(QString, reply);
        QFETCH(QString, message);
        Session s;
        s.Start();
        // The reply to STAT counts no messages, yet the walk asks for the first.
        const QStringList replies{"+OK ready\r\n", kCapabilities, "+OK\r\n",
                                  "+OK in\r\n",    "+OK 0 0\r\n", "+OK 1 10\r\n"};
        // Feeds the accepted replies in the order the engine asks for them: greeting, CAPA, USER,
        // PASS, STAT, "LIST 1".
        for (int i = 0; i < acceptedBefore; ++i) {
            s.Feed(replies[i]);
        }
        s.Feed(reply);
        // Every abort shows one dialog of style 16. It closes the socket, enables log-on again,
        // disables deletion, marks the list complete, stops the tick and sets the abort status.
        QCOMPARE(s.LastMessages(), QStringList{message});
        QCOMPARE(s.dialogs.messages[0].style, 16);
        QVERIFY(!s.socket.open);
        QVERIFY(s.host.logOnEnabled);
        QVERIFY(!s.host.deleteEnabled);
        QVERIFY(s.engine.ListComplete());
        QVERIFY(!s.host.tickRunning);
        QCOMPARE(s.host.status, QStringLiteral(" Abbruch wegen Fehler"));
        // Only the head failure comes after "LIST 1" has added its row, so the row stays in the
        // list.
        QCOMPARE(s.list.RowCount(), acceptedBefore == 6 ? 1 : 0);
    }

    void passwordNeverReachesTheLog() {
        Session s;
        s.Start(QStringLiteral("Pass Wort ß"));
        s.Greet();
        // Answers USER, so the engine now sends PASS.
        s.Feed(QStringLiteral("+OK\r\n"));
        QVERIFY(s.host.log.contains(QStringLiteral("--> SEND(1002): PASS <hidden>\r\n")));
        // "Wort" occurs only in the password, so its absence shows that no part of it reached the
        // log.
        QVERIFY(!s.host.log.contains(QStringLiteral("Wort")));
        // The password travels as Windows-1252 bytes.
        QCOMPARE(s.socket.sentBytes.last(), QByteArray("PASS Pass Wort \xDF\r\n"));
    }

    void deletionWalk_data() {
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QStringList>("deletes");
        // DELE numbers follow the list rows from top to bottom. In list order, rows 2 and 5 are
        // messages 2 and 5.
        QTest::newRow("list order") << false << QStringList{"DELE 2", "DELE 5"};
        // Sorted descending, rows 2 and 5 hold messages 5 and 2.
        QTest::newRow("sorted descending") << true << QStringList{"DELE 5", "DELE 2"};
    }
    void deletionWalk() {
        QFETCH(bool, descending);
        QFETCH(QStringList, deletes);
        Session s;
        s.ReadMailbox(6);
        if (descending) {
            // Two clicks on the number column sort it descending, so with six messages the rows
            // read 6, 5, 4, 3, 2, 1.
            s.list.ColumnClick(ListColumn::kNumber);
            s.list.ColumnClick(ListColumn::kNumber);
        }
        s.list.SetMarked(2, true);
        s.list.SetMarked(5, true);
        // Commands sent from here on belong to the deletion run alone.
        const qsizetype before = s.socket.sent.size();
        s.engine.DeleteMarked();
        // While the run is going, the list counts as busy.
        QVERIFY(!s.engine.ListComplete());
        QCOMPARE(s.host.status, QStringLiteral(" Die markierten Mails werden gelöscht ..."));
        // A run opens with NOOP, then sends one DELE per marked row, then QUIT.
        s.Feed(QStringLiteral("+OK\r\n")); // NOOP
        s.Feed(QStringLiteral("+OK gelöscht\r\n"));
        s.Feed(QStringLiteral("+OK gelöscht\r\n"));
        // No new connection is made until QUIT has been answered.
        QCOMPARE(s.socket.connects.size(), 1);
        s.Feed(QStringLiteral("+OK bye\r\n")); // QUIT
        QCOMPARE(s.socket.Commands().mid(before),
                 (QStringList{"NOOP", deletes[0], deletes[1], "QUIT"}));
        QVERIFY(s.host.log.contains(QStringLiteral("--> SEND(2001): NOOP\r\n")));
        QVERIFY(s.host.log.contains(QStringLiteral("--> SEND(2002): ") + deletes[0] + kCRLF));
        QVERIFY(s.host.log.contains(QStringLiteral("--> SEND(2003): QUIT\r\n")));
        QCOMPARE(s.host.log.count(QStringLiteral("[ Nachricht wurde gelöscht ]")), 2);
        QVERIFY(s.host.log.contains(QStringLiteral("[ Verbindung wurde abgebaut ]")));
        // Logged on again: a new connection and an empty list to re-read.
        QCOMPARE(s.socket.connects.size(), 2);
        QCOMPARE(s.list.RowCount(), 0);
        QCOMPARE(s.engine.CurrentStep(), Step::kGreeting);
        QVERIFY(!s.engine.Encrypted());
        s.Encrypt();
        s.Greet();
        // The new session logs on by itself, so after the greeting and CAPA the engine sends USER
        // without further action.
        QCOMPARE(s.socket.Commands().last(), QStringLiteral("USER user@x.example"));
    }

    void failingDeleReportsTheListPosition() {
        Session s;
        s.ReadMailbox(6);
        s.list.ColumnClick(ListColumn::kNumber);
        // The dialog names the list position, 4, while the DELE names the message number, 3.
        s.list.ColumnClick(ListColumn::kNumber); // descending: position 4 holds message 3
        s.list.SetMarked(4, true);
        s.engine.DeleteMarked();
        s.Feed(QStringLiteral("+OK\r\n"));
        QCOMPARE(s.socket.Commands().last(), QStringLiteral("DELE 3"));
        s.Feed(QStringLiteral("-ERR gesperrt\r\n"));
        QCOMPARE(s.LastMessages(), QStringList{"Nachricht 4 ließ sich nicht löschen!"});
        // A refused DELE aborts the session; the list keeps all six rows.
        QVERIFY(!s.socket.open);
        QCOMPARE(s.list.RowCount(), 6);
    }

    void deletionNeedsMarks() {
        Session s;
        s.ReadMailbox(2);
        const qsizetype before = s.socket.sent.size();
        // Without marks a hint of style 64 appears, nothing is sent, and the list stays complete.
        s.engine.DeleteMarked();
        QCOMPARE(s.LastMessages(),
                 QStringList{"Sie haben keine Nachrichten zum Löschen markiert ..."});
        QCOMPARE(s.dialogs.messages[0].style, 64);
        QCOMPARE(s.socket.sent.size(), before);
        QVERIFY(s.engine.ListComplete());
    }

    void quitRefusedAborts() {
        Session s;
        s.ReadMailbox(1);
        s.list.SetMarked(1, true);
        s.engine.DeleteMarked();
        // Answers NOOP, and the next line answers "DELE 1".
        s.Feed(QStringLiteral("+OK\r\n"));
        s.Feed(QStringLiteral("+OK\r\n"));
        // A refused QUIT aborts the run with a dialog, and no new log-on follows.
        s.Feed(QStringLiteral("-ERR nicht übernommen\r\n"));
        QCOMPARE(s.LastMessages(), QStringList{"Problem bei der Übernahme der Löschungen."});
        QCOMPARE(s.socket.connects.size(), 1);
    }

    void previewShowsTheWholeReply() {
        Session s;
        s.ReadMailbox(3);
        // A preview asks for the head and up to 1000 lines of the body.
        s.engine.RequestPreview(3);
        QCOMPARE(s.socket.Commands().last(), QStringLiteral("TOP 3 1000"));
        QVERIFY(s.host.log.contains(QStringLiteral("--> SEND(3000): TOP 3 1000\r\n")));
        const QString first = QStringLiteral("+OK\r\nSubject: Hallo\r\n\r\nZeile 1\r\n");
        const QString rest = QStringLiteral("Zeile 2\r\n.\r\n");
        s.Feed(first);
        // Nothing is shown until the terminator arrives, and the reply tick runs while the engine
        // waits.
        QVERIFY(s.host.previews.isEmpty());
        QVERIFY(s.host.tickRunning);
        // The dot line completes the reply.
        s.Feed(rest);
        QCOMPARE(s.host.previews.size(), 1);
        QCOMPARE(s.host.previews[0].caption,
                 QStringLiteral("Kontoblick - POP.X.EXAMPLE für USER@X.EXAMPLE, erste (max.) 1000 "
                                "Zeilen der Nachricht 3"));
        // The message as a reader sees it, without the protocol's lines.
        QCOMPARE(s.host.previews[0].text,
                 QStringLiteral("Betreff: Hallo\r\n\r\nZeile 1\r\nZeile 2\r\n"));
        // The status line is logged once per arrival, and the preview came in two arrivals, so it
        // appears twice.
        QCOMPARE(
            s.host.log.count(QStringLiteral("[ Kopf und etwas Text der Nachricht 3 eingelesen ]")),
            2);
        // After a preview the engine rests in kPreview with the tick stopped, ready for the next
        // request on the same connection.
        QCOMPARE(s.engine.CurrentStep(), Step::kPreview);
        QVERIFY(!s.host.tickRunning);
        // A second preview uses the same idle connection.
        s.engine.RequestPreview(1);
        QCOMPARE(s.socket.Commands().last(), QStringLiteral("TOP 1 1000"));
    }

    // A message of many long lines: the preview keeps its start, reads the
    // rest to the end of the reply, and says it shows only the start.
    void previewIsBoundedInSize() {
        Session s;
        s.ReadMailbox(2);
        s.engine.RequestPreview(2);
        s.Feed(QStringLiteral("+OK\r\nSubject: Gross\r\n\r\n"));
        // Each piece is 100 lines of 1002 characters, 100,200 in all, so the 20 pieces bring about
        // 2 MB.
        const QString lines = (QString(1000, u'z') + QStringLiteral("\r\n")).repeated(100);
        for (int piece = 0; piece < 20; ++piece) {
            s.Feed(lines);
        }
        // The engine keeps no more than kMaxPreviewLength characters, though it goes on reading to
        // the end of the reply.
        QVERIFY(s.engine.ReplyBuffer().size() <= Pop3Engine::kMaxPreviewLength);
        QVERIFY(s.host.previews.isEmpty());
        // The terminator is split between CR and LF and is still found across the two arrivals.
        s.Feed(QStringLiteral("Ende\r\n.\r"));
        s.Feed(QStringLiteral("\n"));
        QCOMPARE(s.host.previews.size(), 1);
        QVERIFY(s.host.previews[0].text.contains(QStringLiteral("nur der Anfang")));
        // The text cut off here includes the last line, and no dialog is shown because the cut is
        // not an error.
        QVERIFY(!s.host.previews[0].text.contains(QStringLiteral("Ende")));
        QVERIFY(s.dialogs.messages.isEmpty());
        s.engine.RequestPreview(1);
        // The whole reply was consumed, so the connection serves the next preview.
        QCOMPARE(s.socket.Commands().last(), QStringLiteral("TOP 1 1000"));
    }

    // Marks survive the end of a session: the server names its messages by
    // unique ids, and at the next log-on the marks come back on the same
    // messages, whatever their numbers are now; moved ones after asking.
    void marksComeBackByUniqueId_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("kept") << int(marelkon::MessageAnswer::kYes);
        QTest::newRow("dropped") << int(marelkon::MessageAnswer::kNo);
    }
    void marksComeBackByUniqueId() {
        QFETCH(int, answer);
        // With UIDL among the capabilities, the engine asks for the unique ids right after STAT
        // and before any "LIST 1".
        const QString capabilities = QStringLiteral("+OK\r\nTOP\r\nUIDL\r\nUSER\r\n.\r\n");
        Session s;
        // Answers one whole session from the greeting on. Each id listing line is "n id", then the
        // per-message LIST and TOP replies follow, ending with "-ERR" to the next LIST.
        const auto read = [&](const QStringList& uids) {
            s.Feed(QStringLiteral("+OK ready\r\n"));
            s.Feed(capabilities);
            s.Feed(QStringLiteral("+OK\r\n"));
            s.Feed(QStringLiteral("+OK logged in\r\n"));
            s.Feed(QStringLiteral("+OK %1 100\r\n").arg(uids.size()));
            QCOMPARE(s.socket.Commands().last(), QStringLiteral("UIDL"));
            QString listing = QStringLiteral("+OK\r\n");
            for (int n = 1; n <= uids.size(); ++n) {
                listing += QStringLiteral("%1 %2\r\n").arg(n).arg(uids[n - 1]);
            }
            s.Feed(listing + QStringLiteral(".\r\n"));
            for (int n = 1; n <= uids.size(); ++n) {
                s.Feed(QStringLiteral("+OK %1 10\r\n").arg(n));
                s.Feed(Head(n));
            }
            s.Feed(QStringLiteral("-ERR no such message\r\n"));
            QVERIFY(s.engine.ListComplete());
        };
        s.Start();
        read({"aaa", "bbb", "ccc", "eee"});
        QVERIFY(s.engine.ServerNamesMessages());
        QCOMPARE(s.list.Uid(2), QStringLiteral("bbb"));
        // Marks rows 2, 3 and 4, which hold "bbb", "ccc" and "eee".
        s.list.SetMarked(2, true);
        s.list.SetMarked(3, true);
        s.list.SetMarked(4, true);

        // The server ends the idle session and says why first.
        s.Feed(QStringLiteral("-ERR Disconnected for inactivity.\r\n"));
        s.engine.HandleConnectionClosed();
        QVERIFY(s.dialogs.messages.isEmpty());
        QVERIFY(s.host.log.contains(QStringLiteral(
            "[ Der Server hat die Verbindung beendet: „-ERR Disconnected for inactivity.“ ]")));
        QVERIFY(s.host.log.contains(
            QStringLiteral("[ Die Markierungen kommen bei der nächsten Anmeldung wieder ]")));

        // Meanwhile another program deleted "aaa" and "ccc": "bbb" is 1 now.
        s.dialogs.QueueAnswer(answer);
        // A closed session is not reopened by itself, so a new Start is needed.
        s.Start();
        // "bbb" has moved from 2 to 1 and is restored only after asking; "ccc" is gone and is only
        // logged; "eee" is still number 4 and is restored without asking.
        read({"bbb", "ddd", "fff", "eee"});
        QCOMPARE(s.LastMessages().size(), 1);
        QVERIFY2(s.dialogs.messages[0].text.contains(
                     QStringLiteral("hat 1 markierte Nachricht eine andere Nummer")),
                 qPrintable(s.dialogs.messages[0].text));
        const bool kept = answer == int(marelkon::MessageAnswer::kYes);
        QCOMPARE(s.list.IsMarked(1), kept);
        QVERIFY(!s.list.IsMarked(2) && !s.list.IsMarked(3));
        QVERIFY(s.list.IsMarked(4)); // "eee" kept its number
        QVERIFY(s.host.log.contains(
            QStringLiteral("[ 1 markierte Nachricht ist nicht mehr auf dem Server ]")));

        // A deletion run deletes the marked messages; nothing comes back.
        s.engine.DeleteMarked();
        s.Feed(QStringLiteral("+OK\r\n"));
        if (kept) {
            QCOMPARE(s.socket.Commands().last(), QStringLiteral("DELE 1"));
            s.Feed(QStringLiteral("+OK\r\n"));
        }
        QCOMPARE(s.socket.Commands().last(), QStringLiteral("DELE 4"));
        s.Feed(QStringLiteral("+OK\r\n"));
        // The QUIT reply starts a new connection; after Encrypt the next session reads only "ddd"
        // and no mark comes back.
        s.Feed(QStringLiteral("+OK bye\r\n"));
        s.Encrypt();
        read({"ddd"});
        QVERIFY(!s.list.AnyMarked());
        // The count is still the one question from before, so the reconnect after deletion asks
        // nothing new.
        QCOMPARE(s.dialogs.messages.size(), 1);
    }

    // Without UIDL the marks end with the session, and the log says why.
    void marksWithoutUniqueIdsAreNamedLost() {
        Session s;
        s.ReadMailbox(2);
        QVERIFY(!s.engine.ServerNamesMessages());
        s.list.SetMarked(1, true);
        // The session ends by close; ReadMailbox then connects again from the start.
        s.engine.HandleConnectionClosed();
        s.ReadMailbox(2);
        QVERIFY(!s.list.AnyMarked());
        QVERIFY(s.host.log.contains(QStringLiteral(
            "[ Die Markierungen lassen sich nicht wiederherstellen: Der Server nennt keine "
            "eindeutigen Kennungen der Nachrichten (UIDL) ]")));
    }

    // An idle connection gets a NOOP every minute, and goes on as before.
    void keepAliveWhileIdle() {
        Session s;
        s.ReadMailbox(2);
        const qsizetype sent = s.socket.sent.size();
        // One tick short of kKeepAliveSeconds sends nothing; the tick after it sends the NOOP.
        for (int second = 1; second < Pop3Engine::kKeepAliveSeconds; ++second) {
            s.engine.IdleTick();
        }
        QCOMPARE(s.socket.sent.size(), sent);
        s.engine.IdleTick();
        QCOMPARE(s.socket.Commands().last(), QStringLiteral("NOOP"));
        QVERIFY(s.host.log.endsWith(QStringLiteral("--> SEND(4000): NOOP\r\n")));
        // No second NOOP while the first is unanswered.
        for (int second = 0; second < 2 * Pop3Engine::kKeepAliveSeconds; ++second) {
            s.engine.IdleTick();
        }
        QCOMPARE(s.socket.sent.size(), sent + 1);
        s.Feed(QStringLiteral("+OK\r\n"));
        // The NOOP's answer returns the engine to its idle step, with the reply tick stopped.
        QCOMPARE(s.engine.CurrentStep(), Step::kScanListing);
        QVERIFY(!s.host.tickRunning);
        s.engine.RequestPreview(2);
        QCOMPARE(s.socket.Commands().last(), QStringLiteral("TOP 2 1000"));
        QVERIFY(s.dialogs.messages.isEmpty());
    }

    void requestsWaitForThePendingReply() {
        Session s;
        s.ReadMailbox(2);
        // While this preview's reply is pending, another preview and a deletion are each refused
        // with a dialog, and nothing is sent.
        s.engine.RequestPreview(1);
        const qsizetype before = s.socket.sent.size();
        s.engine.RequestPreview(2);
        s.list.SetMarked(1, true);
        s.engine.DeleteMarked();
        QCOMPARE(s.socket.sent.size(), before);
        QCOMPARE(s.dialogs.messages.size(), 2);
        QVERIFY(s.engine.ListComplete());
    }

    void lostConnectionNeedsANewLogOn_data() {
        QTest::addColumn<bool>("closedByServer");
        QTest::addColumn<bool>("deleting");
        QTest::newRow("server closed, preview") << true << false;
        QTest::newRow("server closed, deletion") << true << true;
        QTest::newRow("after an abort, preview") << false << false;
        QTest::newRow("after an abort, deletion") << false << true;
    }
    void lostConnectionNeedsANewLogOn() {
        QFETCH(bool, closedByServer);
        QFETCH(bool, deleting);
        Session s;
        s.ReadMailbox(2);
        if (closedByServer) {
            s.Feed(QStringLiteral("-ERR Disconnected for inactivity.\r\n"));
            // The close is reported after the server's parting "-ERR", which produces no dialog;
            // log-on becomes possible and deletion is disabled.
            s.socket.open = false;
            s.engine.HandleConnectionClosed();
            QVERIFY(s.dialogs.messages.isEmpty());
            QVERIFY(s.host.logOnEnabled);
            QVERIFY(!s.host.deleteEnabled);
        } else {
            s.engine.RequestPreview(1);
            // A failed preview aborts; its dialog is cleared so that the count below holds only
            // the refusal.
            s.Feed(QStringLiteral("-ERR kaputt\r\n"));
            s.dialogs.messages.clear();
        }
        const qsizetype sent = s.socket.sent.size();
        if (deleting) {
            s.list.SetMarked(1, true);
            s.engine.DeleteMarked();
        } else {
            s.engine.RequestPreview(2);
        }
        // Neither preview nor deletion sends anything or reconnects. They show one dialog telling
        // the user the connection is gone, and the rows are kept.
        QCOMPARE(s.socket.sent.size(), sent);
        QCOMPARE(s.socket.connects.size(), 1); // never a silent new log-on
        QCOMPARE(s.dialogs.messages.size(), 1);
        QVERIFY(s.dialogs.messages[0].text.startsWith(
            QStringLiteral("Die Verbindung zum POP3-Server besteht nicht mehr.")));
        QVERIFY(s.host.logOnEnabled);
        QVERIFY(!s.host.deleteEnabled);
        QCOMPARE(s.list.RowCount(), 2);
    }

    void socketEventsAbortEarly_data() {
        // The detail text "wrong version number" appears only in the message for a failed TLS
        // handshake. The texts for refused and unknown hosts do not include it.
        QTest::addColumn<int>("event"); // -1 closed, else a SocketFailure
        QTest::addColumn<bool>("afterGreeting");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused") << int(SocketFailure::Refused) << false
                                 << "Keine Verbindung zu pop.x.example, Port 995: Der Server nimmt "
                                    "auf diesem Port keine Verbindung an.";
        QTest::newRow("unknown host") << int(SocketFailure::HostNotFound) << false
                                      << "Keine Verbindung zu pop.x.example, Port 995: Der "
                                         "Server-Name ist nicht bekannt.";
        QTest::newRow("no TLS on the port")
            << int(SocketFailure::Tls) << false
            << "Keine Verbindung zu pop.x.example, Port 995: Die Verschlüsselung ließ sich nicht "
               "aushandeln (wrong version number).";
        // After the greeting the engine has sent CAPA, so a close now falls in the middle of
        // waiting for a reply.
        QTest::newRow("closed while reading")
            << -1 << true
            << "Der POP3-Server hat die Verbindung beendet, bevor seine Antwort vollständig war.";
    }
    void socketEventsAbortEarly() {
        QFETCH(int, event);
        QFETCH(bool, afterGreeting);
        QFETCH(QString, message);
        Session s;
        s.Connect();
        if (afterGreeting) {
            s.Encrypt();
            s.Feed(QStringLiteral("+OK ready\r\n"));
        }
        if (event < 0) {
            s.engine.HandleConnectionClosed();
        } else {
            s.engine.HandleConnectionFailure(static_cast<SocketFailure>(event),
                                             QStringLiteral("wrong version number"));
        }
        QCOMPARE(s.LastMessages(), QStringList{message});
        QCOMPARE(s.host.status, QStringLiteral(" Abbruch wegen Fehler"));
        QVERIFY(s.host.logOnEnabled);
        QVERIFY(!s.host.tickRunning);
        // The abort resets the shown security to Unknown, even in the row where the link had been
        // encrypted.
        QCOMPARE(s.host.security, ConnectionSecurity::Unknown);
    }

    void timeoutAtTheNinetiethTick_data() {
        QTest::addColumn<bool>("midReply");
        QTest::newRow("no answer at all") << false;
        QTest::newRow("reply stops halfway") << true;
    }
    void timeoutAtTheNinetiethTick() {
        QFETCH(bool, midReply);
        Session s;
        // In both rows nothing arrives during the 90 ticks. In one the engine waits for the
        // greeting; in the other it waits for the rest of a started head.
        if (midReply) {
            s.LogOn();
            s.Feed(QStringLiteral("+OK 1 10\r\n"));
            s.Feed(QStringLiteral("+OK\r\nSubject: halb"));
        } else {
            s.Start();
        }
        QVERIFY(s.host.tickRunning);
        for (int second = 1; second < 90; ++second) {
            s.engine.Tick();
        }
        // Each tick moves the host's progress and the engine's wait count up by one, so 89 ticks
        // give 89.
        QCOMPARE(s.host.progress, 89);
        QCOMPARE(s.engine.SecondsWaiting(), 89);
        QVERIFY(s.dialogs.messages.isEmpty());
        QVERIFY(s.socket.open);
        // The 90th silent tick aborts, closes the socket, stops the tick and resets progress to 0.
        s.engine.Tick();
        QCOMPARE(s.LastMessages(),
                 QStringList{"Keine Antwort seit 90 sec. Die Verbindung wird daher abgebrochen."});
        QVERIFY(!s.socket.open);
        QVERIFY(!s.host.tickRunning);
        QCOMPARE(s.host.progress, 0);
        s.engine.Tick(); // a late tick does nothing
        QCOMPARE(s.dialogs.messages.size(), 1);
    }

    void giganticRepliesAreBounded_data() {
        QTest::addColumn<bool>("multiLine");
        QTest::addColumn<QString>("chunk");
        QTest::addColumn<int>("chunksFed");
        QTest::addColumn<QString>("message");
        const QString line = QString(78, u'x') + kCRLF;
        // A chunk holds 262144 / 80 = 3276 whole lines of 80 characters, 262,080 in all. 32 chunks
        // make 8,386,560 characters and 33 make 8,648,640, so the limit falls between them and the
        // 33rd chunk aborts.
        QTest::newRow("head of ordinary lines past 8 MB")
            << true << line.repeated(256 * 1024 / line.size()) << 33
            << "Die Antwort des Servers ist größer als 8 MB. Die Verbindung wird daher "
               "abgebrochen.";
        // One chunk of 262,144 characters with no line end exceeds the 512 allowed for a status
        // line at once.
        QTest::newRow("status line without end")
            << false << QString(256 * 1024, u'+') << 1
            << "Der Server hat eine Zeile mit mehr als 512 Zeichen geschickt. Die Verbindung "
               "wird daher abgebrochen.";
    }
    void giganticRepliesAreBounded() {
        QFETCH(bool, multiLine);
        QFETCH(QString, chunk);
        QFETCH(int, chunksFed);
        QFETCH(QString, message);
        Session s;
        // LogOn leaves "LIST 1" open, which expects a single-line reply; in the multi-line row,
        // "TOP 1 0" is then started with its status line.
        s.LogOn();
        if (multiLine) {
            s.Feed(QStringLiteral("+OK 1 10\r\n"));
            s.Feed(QStringLiteral("+OK\r\n"));
        }
        int fed = 0;
        // The bound of 100 chunks only stops the loop if no abort comes.
        while (s.dialogs.messages.isEmpty() && fed < 100) {
            s.Feed(chunk);
            ++fed;
        }
        QCOMPARE(fed, chunksFed);
        QCOMPARE(s.LastMessages(), QStringList{message});
        QVERIFY(!s.socket.open);
        // Even after the flood the log stays within kMaxLength.
        QVERIFY(s.engine.Log().Text().size() <= ProtocolLog::kMaxLength);
    }

    // A status line holds 512 octets with its CR LF, a line of a multi-line
    // reply 65536.
    void replyLineLimits_data() {
        QTest::addColumn<bool>("statusLine");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("status line of 512") << true << 512 << true;
        QTest::newRow("status line of 513") << true << 513 << false;
        QTest::newRow("head line of 65536") << false << 65536 << true;
        // Longer lines of mail text are cut, see overlongLinesAreCut.
        QTest::newRow("head line of 65537") << false << 65537 << true;
    }
    void replyLineLimits() {
        QFETCH(bool, statusLine);
        QFETCH(int, length);
        QFETCH(bool, accepted);
        Session s;
        s.LogOn();
        if (statusLine) {
            // The line is "+OK 1 10 " (9 characters), then length − 11 filler characters, then CR
            // LF. At 512 that is 9 + 501 + 2.
            const QString start = QStringLiteral("+OK 1 10 ");
            s.Feed(start + QString(length - start.size() - 2, u'x') + kCRLF);
        } else {
            s.Feed(QStringLiteral("+OK 1 10\r\n"));
            const QString start = QStringLiteral("Subject: ");
            // In three pieces, so the count runs across arrivals.
            s.Feed(QStringLiteral("+OK\r\n") + start);
            s.Feed(QString(length - start.size() - 2, u'x'));
            s.Feed(kCRLF + QStringLiteral(".\r\n"));
        }
        const QString next = statusLine ? QStringLiteral("TOP 1 0") : QStringLiteral("LIST 2");
        const QString before = statusLine ? QStringLiteral("LIST 1") : QStringLiteral("TOP 1 0");
        // An accepted status line moves on to "TOP 1 0" and an accepted head line to "LIST 2". A
        // refused line leaves the previous command last, shows a dialog and closes the socket.
        QCOMPARE(s.socket.Commands().last(), accepted ? next : before);
        QCOMPARE(s.dialogs.messages.isEmpty(), accepted);
        QCOMPARE(s.socket.open, accepted);
    }

    // A one-line HTML newsletter of 98 KB: the line is cut with a note, the
    // session goes on, and a line without end costs no more than the limit.
    void overlongLinesAreCut() {
        Session s;
        s.ReadMailbox(2);
        s.engine.RequestPreview(2);
        const QString head = QStringLiteral("+OK\r\nSubject: Newsletter\r\n\r\n");
        // The line has 6 + 100,352 + 9 = 100,367 characters, or 100,365 without its CR LF, which
        // is the length passed to CutNote.
        const QString line =
            QStringLiteral("<html>") + QString(98 * 1024, u'x') + QStringLiteral("</html>\r\n");
        s.Feed(head + line.left(1000));
        // The line comes in 4096-character pieces after a first piece of 1000, so the cut has to
        // count across arrivals.
        for (qsizetype at = 1000; at < line.size(); at += 4096) {
            s.Feed(line.mid(at, 4096));
        }
        s.Feed(QStringLiteral("Zeile 2\r\n.\r\n"));
        QVERIFY(s.dialogs.messages.isEmpty());
        QCOMPARE(s.host.previews.size(), 1);
        // The preview keeps the first kMaxDataLine characters of the line, then the cut note
        // naming the full length, then the following lines unchanged.
        QVERIFY(s.host.previews[0].text.contains(line.left(ReplyLineLimit::kMaxDataLine) +
                                                 ReplyLineLimit::CutNote(line.size() - 2) +
                                                 QStringLiteral("\r\nZeile 2\r\n")));
        QVERIFY(s.socket.open);
        s.engine.RequestPreview(1);
        QCOMPARE(s.socket.Commands().last(), QStringLiteral("TOP 1 1000"));

        s.Feed(QStringLiteral("+OK\r\n"));
        // 64 pieces of 262,144 characters, 16,777,216 in all, with no line end. The part beyond
        // the cut is not kept, so no dialog comes and the buffer stays near kMaxDataLine.
        for (int piece = 0; piece < 64; ++piece) {
            s.Feed(QString(256 * 1024, u'y'));
        }
        QVERIFY(s.dialogs.messages.isEmpty());
        QVERIFY(s.engine.ReplyBuffer().size() <= ReplyLineLimit::kMaxDataLine + 8);
    }

    // A server that drips a byte every five seconds never trips the
    // silence rule; the reply still has to be complete within ten minutes.
    void drippingReplyEndsAfterTenMinutes() {
        Session s;
        s.LogOn();
        s.Feed(QStringLiteral("+OK 1 10\r\n"));
        s.Feed(QStringLiteral("+OK\r\n"));
        // One character every five ticks keeps the silence under 90 seconds, so only the overall
        // deadline per reply applies.
        for (int second = 1; second < ReplyDeadline::kSeconds; ++second) {
            s.engine.Tick();
            if (second % 5 == 0) {
                s.Feed(QStringLiteral("x"));
            }
        }
        QVERIFY(s.dialogs.messages.isEmpty());
        QVERIFY(s.socket.open);
        // The tick that reaches ReplyDeadline::kSeconds aborts, with a message naming 10 minutes.
        s.engine.Tick();
        QCOMPARE(s.LastMessages(),
                 QStringList{"Der Server hat seine Antwort nach 10 Minuten noch nicht "
                             "vollständig geschickt. Die Verbindung wird daher abgebrochen."});
        QVERIFY(!s.socket.open);
        QVERIFY(!s.host.tickRunning);
    }

    // Each reply has its own ten minutes.
    void repliesInTimeAreNotBounded() {
        Session s;
        s.ReadMailbox(3);
        s.engine.RequestPreview(1);
        // The first preview takes kSeconds − 10 ticks, with data every 60 ticks so that the
        // silence rule never fires.
        for (int second = 0; second < ReplyDeadline::kSeconds - 10; ++second) {
            s.engine.Tick();
            if (second % 60 == 0) {
                s.Feed(second == 0 ? QStringLiteral("+OK\r\n") : QStringLiteral("x"));
            }
        }
        s.Feed(QStringLiteral("\r\n.\r\n"));
        QCOMPARE(s.host.previews.size(), 1);
        // The second preview gets 60 more ticks. The total since the first request is then past
        // kSeconds, yet there is no abort, because the deadline restarts with each request.
        s.engine.RequestPreview(2);
        for (int second = 0; second < 60; ++second) {
            s.engine.Tick();
            s.Feed(second == 0 ? QStringLiteral("+OK\r\n") : QStringLiteral("y"));
        }
        QVERIFY(s.dialogs.messages.isEmpty());
        QVERIFY(s.socket.open);
    }

    void unsafeInputIsRefused_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("mailbox");
        QTest::addColumn<QString>("password");
        QTest::newRow("mailbox with CR LF") << "pop.x.example"
                                            << "user\r\nDELE 1"
                                            << "pw";
        QTest::newRow("password with LF") << "pop.x.example"
                                          << "user"
                                          << "pw\nQUIT";
        QTest::newRow("server with CR") << "pop.x.example\r"
                                        << "user"
                                        << "pw";
        QTest::newRow("password outside Windows-1252") << "pop.x.example"
                                                       << "user"
                                                       << "pw€ł";
        // "USER " or "PASS " and CR LF make 255 octets with 248.
        QTest::newRow("mailbox of 249") << "pop.x.example" << QString(249, u'u') << "pw";
        QTest::newRow("password of 249") << "pop.x.example"
                                         << "user" << QString(249, u'p');
    }
    void unsafeInputIsRefused() {
        QFETCH(QString, server);
        QFETCH(QString, mailbox);
        QFETCH(QString, password);
        Session s;
        // Port 110 here; the input is checked in StartSession before any connect or send.
        s.engine.SetLogOn(server, 110, mailbox, password);
        s.engine.StartSession();
        QVERIFY(s.socket.connects.isEmpty());
        QVERIFY(s.socket.sent.isEmpty());
        QCOMPARE(s.dialogs.messages.size(), 1);
        // A refused log-on shows one dialog and leaves the engine in kNone.
        QCOMPARE(s.engine.CurrentStep(), Step::kNone);
    }

    void dialUp_data() {
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("viaModem");
        QTest::addColumn<bool>("dialSucceeds");
        QTest::addColumn<bool>("connects");
        QTest::addColumn<bool>("dialled");
        QTest::newRow("LAN") << true << false << true << true << false;
        QTest::newRow("modem already up") << true << true << true << true << false;
        QTest::newRow("modem dialled") << false << true << true << true << true;
        // Only an offline modem dials. A failed dial makes no connect, leaves DialledHere false
        // and shows "Keine Verbindung ins Internet!".
        QTest::newRow("dialling fails") << false << true << false << false << false;
    }
    void dialUp() {
        QFETCH(bool, online);
        QFETCH(bool, viaModem);
        QFETCH(bool, dialSucceeds);
        QFETCH(bool, connects);
        QFETCH(bool, dialled);
        Session s;
        s.net.online = online;
        s.net.viaModem = viaModem;
        s.net.dialSucceeds = dialSucceeds;
        s.Start();
        QCOMPARE(s.socket.connects.size(), connects ? 1 : 0);
        QCOMPARE(s.engine.DialledHere(), dialled);
        if (!online && viaModem) {
            // Whether or not the dial succeeds, there is exactly one dial call, with 5 as its
            // argument.
            QCOMPARE(s.net.dialCalls, QList<quint32>{5});
        }
        QCOMPARE(s.LastMessages(),
                 connects ? QStringList{} : QStringList{"Keine Verbindung ins Internet!"});
    }

    void busyGuardBeforeTheListIsComplete() {
        Session s;
        // Before any list exists the engine counts as busy, and the check itself shows a hint of
        // style 64.
        QVERIFY(s.engine.IsListBusy());
        QCOMPARE(s.LastMessages(),
                 QStringList{"Bitte warten Sie, bis die Liste komplett eingelesen wurde ..."});
        QCOMPARE(s.dialogs.messages[0].style, 64);
        s.ReadMailbox(1);
        QVERIFY(!s.engine.IsListBusy());
    }

    void logIsTrimmed_data() {
        QTest::addColumn<int>("pieceLength");
        QTest::newRow("small pieces") << 1000;
        QTest::newRow("one huge piece") << 300000;
    }
    void logIsTrimmed() {
        QFETCH(int, pieceLength);
        RecordingHost host;
        // ProtocolLog is tested alone here, with a RecordingHost that receives the same text.
        ProtocolLog log(host);
        const QString notice = QStringLiteral("[Protokoll auf ca. 50 KB gekürzt ...]\r\n");
        QCOMPARE(ProtocolLog::TrimNotice(), notice);
        QString all;
        int piece = 0;
        // Appending stops once the total passes kMaxLength, so only the last append can force a
        // cut.
        while (all.size() <= ProtocolLog::kMaxLength) {
            // Each piece has its own letter, a to z in turn, so any shift in what was kept would
            // show up in the comparison.
            const QString text = QString(pieceLength - 2, QChar(u'a' + piece % 26)) + kCRLF;
            all += text;
            log.Append(text, LogColour::Blue);
            ++piece;
        }
        QVERIFY(log.Text().startsWith(notice));
        QVERIFY(log.Text().size() <= ProtocolLog::kMaxLength);
        // After trimming, the host holds the trimmed text and not the untrimmed total.
        QCOMPARE(host.log, log.Text());
        if (pieceLength == 1000) {
            // Exactly one cut: the first 10240 characters became the notice.
            QCOMPARE(log.Text(), notice + all.mid(ProtocolLog::kCutLength));
        } else {
            // With one huge piece the text after the notice is a tail of everything appended.
            QVERIFY(all.endsWith(log.Text().mid(notice.size())));
        }
    }
};

// Runs every private slot under a QCoreApplication with no GUI; the moc include supplies the
// meta-object code for the Q_OBJECT class defined in this file.
QTEST_GUILESS_MAIN(Pop3EngineTest)
#include "tst_pop3_engine.moc"
