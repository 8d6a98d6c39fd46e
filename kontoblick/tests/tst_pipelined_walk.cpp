// The mailbox walk with pipelining (RFC 2449) against a scripted server:
// windows of commands that never pass the count STAT gave, rows and log as
// in the sequential walk however the replies are cut, the end of the list
// in the middle of a window, a server closing in the middle of one, and the
// strictly sequential walk wherever pipelining is not allowed.
#include "Pop3Engine.h"
#include "ScanPipeline.h"
#include "kontoblick/testing/EngineParts.h"

#include <QTest>

using namespace kontoblick;

namespace {

// Lacks PIPELINING, so the engine must walk one command at a time, and the scripted server closes
// the connection if two commands ever wait together.
const QString kPlainCapabilities = QStringLiteral("+OK\r\nTOP\r\nUSER\r\n.\r\n");
// Advertising PIPELINING lets the engine send a window of LIST and TOP commands without waiting
// for each reply.
const QString kPipelining = QStringLiteral("+OK\r\nTOP\r\nUSER\r\nPIPELINING\r\n.\r\n");
// Used before STLS with kPlainCapabilities after it, so the engine must judge pipelining from the
// list it reads after TLS, not from the one before.
const QString kStlsAndPipelining =
    QStringLiteral("+OK\r\nTOP\r\nSTLS\r\nPIPELINING\r\nUSER\r\n.\r\n");

// Fixed details handed to HandleEncrypted so the engine continues as if a handshake had finished;
// no test here checks their contents.
TlsDetails Details() {
    return {QStringLiteral("TLSv1.3"),
            QStringLiteral("TLS_AES_256_GCM_SHA384"),
            {QStringLiteral("AB:CD"),
             QStringLiteral("pop.x.example"),
             QStringLiteral("Test-CA"),
             QDateTime(),
             {},
             {}}};
}

// A POP3 server played by the test: it answers the commands the engine has
// sent, all that are waiting at once, cut into pieces of `pieceLength`
// characters (0: each reply whole). Without PIPELINING in its capabilities
// it counts a command that comes before the reply to the previous one as a
// fault, as a server that reads one command at a time would break on it.
struct ScriptedServer {
    // The tests fill this by aggregate initialisation in field order, e.g. {40, kPipelining,
    // kPipelining, false, 5, 13}, so reordering fields silently changes what those tests mean.
    struct Script {
        int messages = 0;
        QString capabilities = kPipelining;
        QString capabilitiesAfterTls = kPipelining;
        bool statRefused = false;
        int failingListing = 0; // LIST n and all past it fail although STAT counts more
        int pieceLength = 0;
        int headPadding = 0; // characters of an extra header in every head
    };

    // Session passes itself here; its EngineParts base is built before this member, so the
    // reference is to constructed parts.
    explicit ScriptedServer(testing::EngineParts& parts, Script script)
        : p(parts)
        , s(std::move(script)) {}

    // Reads the flag that matches the encryption state, so after STLS only capabilitiesAfterTls
    // decides.
    [[nodiscard]] bool Pipelines() const {
        return (encrypted ? s.capabilitiesAfterTls : s.capabilities).contains(u"PIPELINING");
    }

    // n comes from the second word and is 0 when there is none, so "STAT" parses as n = 0.
    QString Reply(const QString& command) {
        const QStringList words = command.trimmed().split(u' ');
        const int n = words.value(1).toInt();
        // With messages = 40 and failingListing = 5, n = 4 exists but 5 and 41 do not; with
        // failingListing = 0 only the STAT count limits.
        const bool exists =
            n >= 1 && n <= s.messages && (s.failingListing == 0 || n < s.failingListing);
        // Returns the whole multi-line list (or a one-line -ERR) as a single reply.
        if (words[0] == u"CAPA") {
            return encrypted ? s.capabilitiesAfterTls : s.capabilities;
        }
        if (words[0] == u"STLS") {
            // The encryption switch is deferred to Run, after this +OK has reached the engine, so
            // the engine sees the reply before the TLS event.
            startTls = true;
            return QStringLiteral("+OK Begin TLS\r\n");
        }
        if (words[0] == u"STAT") {
            // The total size is messages × 100, e.g. 3 messages give "+OK 3 300".
            return s.statRefused
                       ? QStringLiteral("-ERR nein\r\n")
                       : QStringLiteral("+OK %1 %2\r\n").arg(s.messages).arg(s.messages * 100);
        }
        if (words[0] == u"LIST") {
            // The size is n × 100, e.g. "LIST 2" gives "+OK 2 200".
            return exists ? QStringLiteral("+OK %1 %2\r\n").arg(n).arg(n * 100)
                          : QStringLiteral("-ERR no such message\r\n");
        }
        if (words[0] == u"TOP") {
            // %2 is either an X-Fill line or empty, and the CRLF after it is the blank line ending
            // the head. A headPadding of 65536 adds 65536 x's plus the "X-Fill: " prefix and CRLF.
            return exists ? QStringLiteral("+OK\r\nFrom: a%1@x.example\r\nSubject: Nachricht "
                                           "%1\r\n%2\r\n.\r\n")
                                .arg(n)
                                .arg(s.headPadding > 0
                                         ? QStringLiteral("X-Fill: ") +
                                               QString(s.headPadding, u'x') + QStringLiteral("\r\n")
                                         : QString())
                          : QStringLiteral("-ERR no such message\r\n");
        }
        // USER, PASS and any other command get a bare +OK.
        return QStringLiteral("+OK\r\n");
    }

    // Greeting, then answers until the engine sends nothing more.
    void Run() {
        p.engine.StartSession();
        // With implicit TLS the session is encrypted before the greeting, so even the first CAPA
        // is answered from capabilitiesAfterTls.
        if (p.engine.ImplicitTls()) {
            encrypted = true;
            p.engine.HandleEncrypted(Details());
        }
        p.engine.HandleReply(QStringLiteral("+OK ready\r\n"));
        // Each round answers everything the engine sent since the last one. The loop ends once a
        // round's replies prompt no new send; the round cap only bounds a walk that never stops.
        for (int round = 0; round < 100000 && answered < p.socket.sent.size(); ++round) {
            QStringList whole;
            // The fake socket records each send; answered is the index of the first send not yet
            // replied to.
            for (; answered < p.socket.sent.size(); ++answered) {
                // The fake records each send; a batch holds several commands.
                for (const QString& command :
                     p.socket.sent[answered].split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
                    commands.append(command);
                    whole.append(Reply(command));
                }
            }
            // The largest number of commands waiting at once. A strictly sequential walk keeps it
            // at 1.
            maxWaiting = std::max(maxWaiting, whole.size());
            // Only a server without PIPELINING treats two waiting commands as cause to close. The
            // sequential tests assert brokenByEarlyCommand stays false.
            if (whole.size() > 1 && !Pipelines()) {
                brokenByEarlyCommand = true;
                p.engine.HandleConnectionClosed();
                return;
            }
            // The walk's replies are cut anywhere; the log-on's come whole.
            const bool walk =
                commands.last().startsWith(u"LIST") || commands.last().startsWith(u"TOP");
            if (s.pieceLength == 0 || !walk) {
                for (const QString& reply : whole) {
                    p.engine.HandleReply(reply);
                }
            } else {
                // Cuts ignore reply boundaries. With pieceLength 7, "+OK 1 100\r\n" (11
                // characters) arrives as 7 characters, then 4 joined to the start of the next
                // reply.
                const QString all = whole.join(QString());
                for (qsizetype at = 0; at < all.size(); at += s.pieceLength) {
                    p.engine.HandleReply(all.mid(at, s.pieceLength));
                }
            }
            // Done after the STLS reply was handed over, so the next CAPA in the loop is answered
            // from the post-TLS list.
            if (startTls) {
                startTls = false;
                encrypted = true;
                p.engine.HandleEncrypted(Details());
            }
        }
    }

    testing::EngineParts& p;
    Script s;
    // Index into p.socket.sent of the next send to answer.
    qsizetype answered = 0;
    qsizetype maxWaiting = 0;
    // Every command in arrival order, split out of batches, for comparing against the expected
    // walk.
    QStringList commands;
    bool encrypted = false;
    bool startTls = false;
    bool brokenByEarlyCommand = false;
};

// Defaults are port 995 and a fixed window of 64. Window 0 leaves SetPipelineWindow uncalled, so
// the engine sizes its window itself.
struct Session : testing::EngineParts {
    explicit Session(ScriptedServer::Script script, int port = 995, int window = 64)
        : server(*this, std::move(script)) {
        engine.SetLogOn(QStringLiteral("pop.x.example"), port, QStringLiteral("user@x.example"),
                        QStringLiteral("geheim"));
        if (window > 0) {
            engine.SetPipelineWindow(window);
        }
    }
    // Logged on over TLS by hand: greeting, capabilities, USER, PASS, STAT.
    void LogOn(const QString& capabilities, const QString& stat) {
        // Bypasses ScriptedServer, so the test chooses exactly which replies arrive and when. The
        // five replies answer the greeting, CAPA, USER, PASS and STAT in that order.
        engine.StartSession();
        engine.HandleEncrypted(Details());
        for (const QString& reply :
             {QStringLiteral("+OK ready\r\n"), capabilities, QStringLiteral("+OK\r\n"),
              QStringLiteral("+OK in\r\n"), stat}) {
            engine.HandleReply(reply);
        }
    }
    [[nodiscard]] QStringList Rows() const {
        QStringList rows;
        // Positions are 1-based. Each row joins the columns from kNumber through kSize with '|',
        // so two walks compare as plain strings.
        for (int position = 1; position <= list.RowCount(); ++position) {
            QStringList texts;
            for (int column = ListColumn::kNumber; column <= ListColumn::kSize; ++column) {
                texts.append(list.Text(position, column));
            }
            rows.append(texts.join(u'|'));
        }
        return rows;
    }
    ScriptedServer server;
};

} // namespace

class PipelinedWalkTest : public QObject {
    Q_OBJECT
private slots:
    void sameRowsAndLogAsTheSequentialWalk_data() {
        QTest::addColumn<int>("messages");
        QTest::addColumn<int>("pieceLength");
        // Counts sit around half the window of 64: 0 ends at once, and 100 needs several windows.
        // Piece 0 sends replies whole, 7 splits almost every reply, and 1000 joins several into
        // one arrival.
        for (const int messages : {0, 1, 31, 32, 100}) {
            for (const int piece : {0, 7, 1000}) {
                QTest::addRow("%d messages, pieces of %d", messages, piece) << messages << piece;
            }
        }
    }
    void sameRowsAndLogAsTheSequentialWalk() {
        QFETCH(int, messages);
        QFETCH(int, pieceLength);
        // Keeps the default window of 64 but has no PIPELINING, so it shows what the engine does
        // sequentially.
        Session sequential({messages, kPlainCapabilities, kPlainCapabilities});
        sequential.server.Run();
        Session pipelined({messages, kPipelining, kPipelining, false, 0, pieceLength});
        pipelined.server.Run();

        QVERIFY(pipelined.engine.ServerPipelines());
        QVERIFY(pipelined.engine.ListComplete());
        QVERIFY(pipelined.dialogs.messages.isEmpty());
        QCOMPARE(pipelined.list.RowCount(), messages);
        QCOMPARE(pipelined.Rows(), sequential.Rows());
        // The capabilities differ in the log; all after them is the same.
        const auto afterCapabilities = [](const QString& log) {
            // Keeps the log from the first numbered send onward; everything before it holds the
            // differing capability replies.
            return log.mid(log.indexOf(QStringLiteral("--> SEND(1001)")));
        };
        QCOMPARE(afterCapabilities(pipelined.host.log), afterCapabilities(sequential.host.log));
        QCOMPARE(pipelined.host.frameCaption, sequential.host.frameCaption);
        QCOMPARE(pipelined.host.status, QStringLiteral(" Konto komplett eingelesen"));
        QVERIFY(!pipelined.host.tickRunning);
        QVERIFY(!pipelined.engine.AwaitingReply());
        // The pipelined state is left once the list is complete.
        QVERIFY(!pipelined.engine.Pipelined());

        // Every command sent once, in the sequential walk's order, and never
        // one past the count plus one.
        QCOMPARE(pipelined.server.commands.mid(0, 5),
                 (QStringList{"CAPA", "USER user@x.example", "PASS geheim", "STAT", "LIST 1"}));
        QStringList walk;
        for (int n = 1; n <= messages; ++n) {
            walk << QStringLiteral("LIST %1").arg(n) << QStringLiteral("TOP %1 0").arg(n);
        }
        // The walk ends with one LIST past the count, whose -ERR ends the list. For 0 messages
        // that is just "LIST 1".
        walk << QStringLiteral("LIST %1").arg(messages + 1);
        QCOMPARE(pipelined.server.commands.mid(4), walk);
        // The fixed window caps waiting commands at 64. With 32 or more messages (at least 65 walk
        // commands), more than 32 waiting shows the window was really filled.
        QVERIFY(pipelined.server.maxWaiting <= 64);
        if (messages >= 32) {
            QVERIFY(pipelined.server.maxWaiting > 32);
        }
        // A preview afterwards goes out alone.
        const qsizetype before = pipelined.socket.sent.size();
        // After the walk the engine is idle, so the preview goes out as a single command.
        pipelined.engine.RequestPreview(1);
        QCOMPARE(pipelined.socket.sent.mid(before), QStringList{"TOP 1 1000\r\n"});
    }

    // Without a fixed window it grows while the replies keep up, bounded by
    // the replies' size in flight and never past the count.
    void windowGrowsWithinItsBounds_data() {
        QTest::addColumn<int>("messages");
        QTest::addColumn<int>("headPadding");
        QTest::addColumn<int>("least");
        QTest::addColumn<int>("most");
        // With small replies the window should climb well past 1000, but never beyond
        // ScanPipeline::kMaxWindow.
        QTest::newRow("small heads") << 2000 << 0 << 1000 << ScanPipeline::kMaxWindow;
        // LIST and TOP of 64 KB heads average 32 KB: 4 MiB hold 128 of them.
        QTest::newRow("large heads") << 400 << 64 * 1024 << 64 << 130;
    }
    void windowGrowsWithinItsBounds() {
        QFETCH(int, messages);
        QFETCH(int, headPadding);
        QFETCH(int, least);
        QFETCH(int, most);
        ScriptedServer::Script script;
        script.messages = messages;
        script.headPadding = headPadding;
        // Window 0: the engine grows its own window from its starting size.
        Session pipelined(script, 995, 0);
        pipelined.server.Run();
        QVERIFY(pipelined.dialogs.messages.isEmpty());
        QCOMPARE(pipelined.list.RowCount(), messages);
        QVERIFY2(pipelined.server.maxWaiting >= least,
                 qPrintable(QString::number(pipelined.server.maxWaiting)));
        QVERIFY2(pipelined.server.maxWaiting <= most,
                 qPrintable(QString::number(pipelined.server.maxWaiting)));
        // The LIST past the count is sent exactly once and is the last command, so the window
        // never runs beyond it.
        QCOMPARE(pipelined.server.commands.last(), QStringLiteral("LIST %1").arg(messages + 1));
        QCOMPARE(pipelined.server.commands.count(QStringLiteral("LIST %1").arg(messages + 1)), 1);
    }

    void negativeListingInTheMiddleOfAWindow() {
        // STAT counts 40, but LIST 5 fails: the list ends there, and the
        // replies to what was sent past it are read and dropped unlogged.
        Session pipelined({40, kPipelining, kPipelining, false, 5, 13});
        pipelined.server.Run();
        Session sequential({40, kPlainCapabilities, kPlainCapabilities, false, 5});
        sequential.server.Run();
        QVERIFY(pipelined.engine.ListComplete());
        QVERIFY(pipelined.dialogs.messages.isEmpty());
        // Only messages 1 to 4 become rows, as in the sequential walk.
        QCOMPARE(pipelined.list.RowCount(), 4);
        QCOMPARE(pipelined.Rows(), sequential.Rows());
        // The log must end with LIST 5 and its end-of-list note; replies to commands sent past it
        // add nothing.
        QVERIFY(pipelined.host.log.endsWith(
            QStringLiteral("--> SEND(1003): LIST 5\r\n<-- RECEIVED: -ERR no such message\r\n     "
                           "[ Ende der Nachrichtenliste erreicht (Trotz ''-ERR'' ist dies KEIN "
                           "Fehler!) ]\r\n\r\n")));
        // Equal counts of received lines confirm the dropped replies were not logged.
        QCOMPARE(pipelined.host.log.count(QStringLiteral("RECEIVED")),
                 sequential.host.log.count(QStringLiteral("RECEIVED")));
        // TOP 20 0 was sent, so the window ran well past the failing LIST 5, yet even TOP 5 0 is
        // absent from the log.
        QVERIFY(pipelined.server.commands.contains(QStringLiteral("TOP 20 0")));
        QVERIFY(!pipelined.host.log.contains(QStringLiteral("TOP 5 0")));
        QVERIFY(!pipelined.engine.AwaitingReply());
        QVERIFY(!pipelined.host.tickRunning);
        const qsizetype before = pipelined.socket.sent.size();
        pipelined.engine.RequestPreview(2);
        QCOMPARE(pipelined.socket.sent.mid(before), QStringList{"TOP 2 1000\r\n"});
    }

    void previewWaitsForTheDroppedReplies() {
        // Three messages with LIST 2 failing, so one window holds commands beyond the end of the
        // list.
        Session s({3, kPipelining, kPipelining, false, 2});
        s.LogOn(kPipelining, QStringLiteral("+OK 3 300\r\n"));
        // LIST 1, TOP 1 0, LIST 2 (fails), TOP 2 0, LIST 3, TOP 3 0, LIST 4 are out.
        QCOMPARE(s.socket.sent.last().count(QStringLiteral("\r\n")), 7);
        // Answers LIST 1, TOP 1, the failing LIST 2 and TOP 2. The list is then complete, but
        // replies to TOP 2 0 and the next two commands are still outstanding.
        s.engine.HandleReply(QStringLiteral("+OK 1 100\r\n+OK\r\nSubject: a\r\n\r\n.\r\n"
                                            "-ERR no such message\r\n-ERR no such message\r\n"));
        QVERIFY(s.engine.ListComplete());
        const qsizetype before = s.socket.sent.size();
        // While dropped replies are outstanding, nothing is sent; the count of one dialog message
        // shows the request got a response instead.
        s.engine.RequestPreview(1);
        QCOMPARE(s.socket.sent.size(), before);
        QCOMPARE(s.dialogs.messages.size(), 1);
        // The three remaining replies arrive and are dropped, leaving the connection idle.
        s.engine.HandleReply(QStringLiteral("+OK 3 300\r\n+OK\r\nSubject: c\r\n\r\n.\r\n"
                                            "-ERR no such message\r\n"));
        s.engine.RequestPreview(1);
        QCOMPARE(s.socket.sent.mid(before), QStringList{"TOP 1 1000\r\n"});
        QCOMPARE(s.list.RowCount(), 1);
    }

    void serverClosesInTheMiddleOfAWindow() {
        // Only LogOn and HandleReply drive this session; the script's zero count is never
        // consulted.
        Session s({0});
        s.LogOn(kPipelining, QStringLiteral("+OK 100 10000\r\n"));
        // LIST 2 arrives whole, but its head stops before the terminating dot.
        s.engine.HandleReply(QStringLiteral("+OK 1 100\r\n+OK\r\nSubject: a\r\n\r\n.\r\n"
                                            "+OK 2 200\r\n+OK\r\nSubject: b\r\n"));
        // Two rows already, so a listing becomes a row before its head completes.
        QCOMPARE(s.list.RowCount(), 2);
        // After the close, existing rows stay, log-on is enabled again and delete is not.
        s.engine.HandleConnectionClosed();
        QCOMPARE(s.dialogs.messages.size(), 1);
        QCOMPARE(s.dialogs.messages[0].text,
                 QStringLiteral("Der POP3-Server hat die Verbindung beendet, bevor seine Antwort "
                                "vollständig war."));
        QCOMPARE(s.list.RowCount(), 2);
        QCOMPARE(s.list.Text(1, ListColumn::kSubject), QStringLiteral("a"));
        QVERIFY(s.host.logOnEnabled);
        QVERIFY(!s.host.deleteEnabled);
        QVERIFY(s.engine.ListComplete());
        QVERIFY(!s.engine.Pipelined());
        QVERIFY(!s.host.tickRunning);
        QVERIFY(!s.socket.open);
    }

    void sequentialWherePipeliningIsNotAllowed_data() {
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("capabilities");
        QTest::addColumn<QString>("capabilitiesAfterTls");
        QTest::addColumn<bool>("statRefused");
        QTest::addColumn<int>("window");
        // Each row must still give a strictly sequential walk of 40 messages.
        QTest::newRow("no PIPELINING")
            << 995 << kPlainCapabilities << kPlainCapabilities << false << 64;
        QTest::newRow("CAPA refused") << 995 << QStringLiteral("-ERR unbekannt\r\n")
                                      << QStringLiteral("-ERR unbekannt\r\n") << false << 64;
        QTest::newRow("PIPELINING only before STLS")
            << 110 << kStlsAndPipelining << kPlainCapabilities << false << 64;
        QTest::newRow("STAT refused") << 995 << kPipelining << kPipelining << true << 64;
        QTest::newRow("window of one") << 995 << kPipelining << kPipelining << false << 1;
    }
    void sequentialWherePipeliningIsNotAllowed() {
        QFETCH(int, port);
        QFETCH(QString, capabilities);
        QFETCH(QString, capabilitiesAfterTls);
        QFETCH(bool, statRefused);
        QFETCH(int, window);
        // A pieceLength of 0 sends every reply whole.
        Session s({40, capabilities, capabilitiesAfterTls, statRefused, 0, 0}, port, window);
        s.server.Run();
        QVERIFY(!s.server.brokenByEarlyCommand);
        // At most one command waiting at any time, in every row.
        QCOMPARE(s.server.maxWaiting, 1);
        QCOMPARE(s.list.RowCount(), 40);
        QVERIFY(s.engine.ListComplete());
        QVERIFY(s.dialogs.messages.isEmpty());
        QCOMPARE(s.host.status, QStringLiteral(" Konto komplett eingelesen"));
        // A refused STAT leaves the count unknown, which the engine reports as -1.
        QCOMPARE(s.engine.MessageCount(), statRefused ? -1 : 40);
    }

    // The same replies, one arrival each, to a sequential and a pipelined
    // walk of a mailbox with one message.
    void overlongStatusLineEndsBothWalks_data() {
        QTest::addColumn<QString>("capabilities");
        QTest::newRow("sequential") << kPlainCapabilities;
        QTest::newRow("pipelined") << kPipelining;
    }
    void overlongStatusLineEndsBothWalks() {
        QFETCH(QString, capabilities);
        // Two messages, so a third reply arrives while the walk is still expecting data.
        Session s({2});
        s.LogOn(capabilities, QStringLiteral("+OK 2 200\r\n"));
        // True only when the capabilities advertised PIPELINING.
        QCOMPARE(s.engine.Pipelined(), capabilities == kPipelining);
        s.engine.HandleReply(QStringLiteral("+OK 1 100\r\n"));
        s.engine.HandleReply(QStringLiteral("+OK\r\nSubject: a\r\n\r\n.\r\n"));
        // 806 characters on one status line, past the 512 limit named in the expected message.
        s.engine.HandleReply(QStringLiteral("+OK 2 ") + QString(800, u'9') +
                             QStringLiteral("\r\n"));
        QCOMPARE(s.list.RowCount(), 1);
        QCOMPARE(s.dialogs.messages.size(), 1);
        QCOMPARE(s.dialogs.messages[0].text,
                 QStringLiteral("Der Server hat eine Zeile mit mehr als 512 Zeichen geschickt. "
                                "Die Verbindung wird daher abgebrochen."));
        QVERIFY(!s.socket.open);
        QVERIFY(!s.engine.Pipelined());
    }

    void nothingUnaskedBecomesARowOrACommand_data() {
        QTest::addColumn<QString>("capabilities");
        QTest::addColumn<QString>("unasked");
        QTest::addColumn<bool>("sameArrival"); // with the reply that ends the list
        // Each walk is crossed with two arrival timings and three reply kinds, giving 12 rows.
        for (const auto& [walk, capabilities] :
             {std::pair{"sequential", kPlainCapabilities}, std::pair{"pipelined", kPipelining}}) {
            for (const bool same : {false, true}) {
                const char* when = same ? "with the end" : "after the end";
                QTest::addRow("%s, listing %s", walk, when)
                    << capabilities << QStringLiteral("+OK 7 120\r\n") << same;
                QTest::addRow("%s, negative reply %s", walk, when)
                    << capabilities << QStringLiteral("-ERR nein\r\n") << same;
                QTest::addRow("%s, head %s", walk, when)
                    << capabilities << QStringLiteral("+OK\r\nSubject: x\r\n\r\n.\r\n") << same;
            }
        }
    }
    void nothingUnaskedBecomesARowOrACommand() {
        QFETCH(QString, capabilities);
        QFETCH(QString, unasked);
        QFETCH(bool, sameArrival);
        Session s({1});
        s.LogOn(capabilities, QStringLiteral("+OK 1 100\r\n"));
        // LIST 1 and TOP 1 are answered. The -ERR that follows ends the list, since STAT counted
        // 1.
        s.engine.HandleReply(QStringLiteral("+OK 1 100\r\n"));
        s.engine.HandleReply(QStringLiteral("+OK\r\nSubject: a\r\n\r\n.\r\n"));
        const QString end = QStringLiteral("-ERR no such message\r\n");
        const qsizetype sent = s.socket.sent.size();
        if (sameArrival) {
            // The unasked text comes in the same arrival as the end of the list, right behind it.
            s.engine.HandleReply(end + unasked);
        } else {
            s.engine.HandleReply(end);
            QVERIFY(s.engine.ListComplete());
            s.engine.HandleReply(unasked);
        }
        QVERIFY(s.engine.ListComplete());
        QCOMPARE(s.list.RowCount(), 1);
        QCOMPARE(s.list.Text(1, ListColumn::kSubject), QStringLiteral("a"));
        // No command was sent because of the unasked reply.
        QCOMPARE(s.socket.sent.size(), sent);
        // The end-of-list note appears once even when more text follows.
        QCOMPARE(s.host.log.count(QStringLiteral("Ende der Nachrichtenliste")), 1);
        QVERIFY(s.host.log.contains(QStringLiteral("<-- RECEIVED: ")));
        QVERIFY(s.host.log.contains(unasked)); // shown, not acted on
        QVERIFY(s.dialogs.messages.isEmpty());
        QVERIFY(!s.host.tickRunning);
        QVERIFY(!s.engine.AwaitingReply());
        // The connection is idle: a preview goes out.
        s.engine.RequestPreview(1);
        QCOMPARE(s.socket.sent.mid(sent), QStringList{"TOP 1 1000\r\n"});
    }

    void overlongHeaderLineLoggedCutInBothWalks() {
        // The Subject line is "Subject: " (9 characters) plus 70000 x's, i.e. 70009 characters.
        // CutNote is called with that length.
        const QString head = QStringLiteral("+OK\r\nSubject: ") + QString(70000, u'x') +
                             QStringLiteral("\r\n\r\n.\r\n");
        QStringList logs;
        for (const QString& capabilities : {kPlainCapabilities, kPipelining}) {
            Session s({1});
            s.LogOn(capabilities, QStringLiteral("+OK 1 100\r\n"));
            for (const QString& reply :
                 {QStringLiteral("+OK 1 100\r\n"), head, QStringLiteral("-ERR\r\n")}) {
                s.engine.HandleReply(reply);
            }
            QVERIFY(s.engine.ListComplete());
            QVERIFY(s.list.Text(1, ListColumn::kSubject).startsWith(QStringLiteral("xxx")));
            // All that was logged; the view's log is shortened at 50 KB.
            QString log;
            // Joins all logged pieces, because the view's own log is shortened at 50 KB.
            for (const auto& piece : s.host.pieces) {
                log += piece.text;
            }
            logs.append(log.mid(log.indexOf(QStringLiteral("--> SEND(1001)"))));
        }
        QCOMPARE(logs[1], logs[0]);
        QVERIFY(logs[0].contains(ReplyLineLimit::CutNote(70009)));
        // No run of kMaxDataLine x's survives in the log, so the long line was cut there.
        QVERIFY(!logs[0].contains(QString(ReplyLineLimit::kMaxDataLine, u'x')));
    }

    void progressAgainstTheCount() {
        // The walk is sequential, with STAT counting 3.
        Session s({3, kPlainCapabilities, kPlainCapabilities});
        s.LogOn(kPlainCapabilities, QStringLiteral("+OK 3 300\r\n"));
        s.engine.HandleReply(QStringLiteral("+OK 1 100\r\n"));
        // With a known count, the status shows position against the total.
        QCOMPARE(s.host.status, QStringLiteral(" Nachricht 1 von 3 wird eingelesen ..."));
        QCOMPARE(s.host.progressTexts, 1);
        QVERIFY(s.host.log.contains(QStringLiteral("[ Das Postfach enthält 3 Nachrichten ]")));
        QVERIFY(s.host.log.contains(QStringLiteral("[ Info über Nachricht 1 eingelesen ]")));

        // STAT is refused, so the status leaves out the total.
        Session unknown({2, kPlainCapabilities, kPlainCapabilities, true});
        unknown.LogOn(kPlainCapabilities, QStringLiteral("-ERR\r\n"));
        unknown.engine.HandleReply(QStringLiteral("+OK 1 100\r\n"));
        QCOMPARE(unknown.host.status, QStringLiteral(" Nachricht 1 wird eingelesen ..."));
        QVERIFY(unknown.host.log.contains(
            QStringLiteral("[ Die Anzahl der Nachrichten ist nicht bekannt ]")));
    }
};

QTEST_GUILESS_MAIN(PipelinedWalkTest)
#include "tst_pipelined_walk.moc"
