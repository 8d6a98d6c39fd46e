// A server that ends idle sessions, as Dovecot does after ten minutes (its
// limit is built in, so a scripted server stands in with a limit of a
// second and a half): the keep-alive holds the session, and without it the
// log names the server's end and the marks come back at the next log-on by
// the messages' unique ids.
#include "KontoblickIdentity.h"
#include "MessageList.h"
#include "Pop3Engine.h"
#include "ServerTrust.h"
#include "TcpPop3Socket.h"
#include "kontoblick/testing/LiveEngine.h"
#include "kontoblick/testing/RecordingHost.h"
#include "marelkon/Dialogs.h"
#include "marelkon/testing/FakeDialogs.h"
#include "marelkon/testing/TestSandbox.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace kontoblick;
using kontoblick::testing::RecordingHost;

namespace {

// Far below Dovecot's limit, so a test sees the server end the session within seconds.
constexpr int kIdleLimitMs = 1500;
constexpr int kWaitMs = 10'000;

// POP3 over plain TCP with two messages, UIDL, and an idle limit.
class IdleServer : public QObject {
public:
    // Listens on any free loopback port. The loop serves every pending connection, since one
    // newConnection signal can stand for several.
    IdleServer() {
        QVERIFY(server_.listen(QHostAddress::LocalHost));
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = server_.nextPendingConnection()) {
                Serve(client);
            }
        });
    }
    [[nodiscard]] quint16 Port() const { return server_.serverPort(); }
    // The test may replace these between sessions; the message count, the UIDL listing and each
    // TOP subject all follow them.
    QStringList uids{QStringLiteral("uid-a"), QStringLiteral("uid-b")};
    // Counts the sessions this server ended for being idle.
    int idleEnds = 0;

private:
    void Serve(QTcpSocket* client) {
        // One single-shot timer per connection, owned by the socket so that it goes away with it.
        auto* idle = new QTimer(client);
        idle->setSingleShot(true);
        idle->setInterval(kIdleLimitMs);
        // When the limit passes, the server sends an -ERR line and then closes, so the client sees
        // a reason before the close.
        connect(idle, &QTimer::timeout, client, [this, client] {
            ++idleEnds;
            client->write("-ERR Disconnected for inactivity.\r\n");
            client->disconnectFromHost();
        });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QTcpSocket::readyRead, client, [this, client, idle] {
            while (client->canReadLine()) {
                // Any complete command line, NOOP included, restarts the idle limit.
                idle->start();
                const QByteArray line = client->readLine().trimmed();
                client->write(Answer(line));
                // The reply to QUIT is written before the disconnect, so the client still receives
                // it.
                if (line == "QUIT") {
                    client->disconnectFromHost();
                }
            }
        });
        client->write("+OK ready\r\n");
        idle->start();
    }
    [[nodiscard]] QByteArray Answer(const QByteArray& line) const {
        const qsizetype count = uids.size();
        if (line == "CAPA") {
            // CAPA lists USER, UIDL and TOP only.
            return "+OK\r\nUSER\r\nUIDL\r\nTOP\r\n.\r\n";
        }
        if (line == "STAT") {
            // STAT reports the current number of ids with a fixed total of 200 octets.
            return "+OK " + QByteArray::number(count) + " 200\r\n";
        }
        if (line == "UIDL") {
            QByteArray listing = "+OK\r\n";
            for (qsizetype n = 1; n <= count; ++n) {
                listing += QByteArray::number(n) + ' ' + uids[n - 1].toLatin1() + "\r\n";
            }
            return listing + ".\r\n";
        }
        // Takes the first argument after the command: "TOP 2 0" gives 2. A line without a space
        // gives 0, because the whole line then fails to parse as a number.
        const qsizetype n = line.mid(line.indexOf(' ') + 1).split(' ').value(0).toLongLong();
        if (line.startsWith("LIST ")) {
            // Only numbers 1 to count exist, each 100 octets.
            return n >= 1 && n <= count ? "+OK " + QByteArray::number(n) + " 100\r\n"
                                        : QByteArray("-ERR no such message\r\n");
        }
        if (line.startsWith("TOP ")) {
            // The subject is the message's unique id, so a test can tell which message a row
            // shows. A number out of range gives an empty subject.
            return "+OK\r\nSubject: " + uids.value(n - 1).toLatin1() + "\r\n\r\n.\r\n";
        }
        // Any other command is accepted, PASS with any password included.
        return "+OK\r\n"; // USER, PASS, NOOP, DELE, QUIT
    }

    QTcpServer server_;
};

struct Client : kontoblick::testing::LiveEngine {
    // The window's one-second clock, ten times as fast.
    QTimer clock;

    Client() {
        // Every 100 ms stands for one second, so keep-alive seconds last a tenth as long here.
        clock.setInterval(100);
        QObject::connect(&clock, &QTimer::timeout, [this] { engine.IdleTick(); });
        clock.start();
    }

    void LogOn(const IdleServer& server) {
        AllowPlainText(QStringLiteral("127.0.0.1"), server.Port());
        engine.SetLogOn(QStringLiteral("127.0.0.1"), server.Port(), QStringLiteral("ich"),
                        QStringLiteral("geheim"));
        engine.StartSession();
    }
};

} // namespace

class IdleServerTest : public QObject {
    Q_OBJECT
private slots:
    void keepAliveHoldsTheSession() {
        IdleServer server;
        Client client;
        // Five ticks of 100 ms send a NOOP about every 0.5 s, well inside the 1.5 s limit.
        client.engine.SetKeepAliveSeconds(5); // half a second at this clock
        client.LogOn(server);
        QTRY_VERIFY_WITH_TIMEOUT(client.engine.ListComplete(), kWaitMs);
        // Waits three idle limits, 4.5 s, in which a session without keep-alive would have been
        // ended three times over.
        QTest::qWait(3 * kIdleLimitMs);
        QCOMPARE(server.idleEnds, 0);
        QVERIFY(client.socket.IsOpen());
        // About nine NOOPs fit into the wait; at least three leaves room for a slow scheduler.
        QVERIFY(client.host.log.count(QStringLiteral("--> SEND(4000): NOOP")) >= 3);
        client.engine.RequestPreview(2);
        QTRY_COMPARE_WITH_TIMEOUT(client.host.previews.size(), 1, kWaitMs);
        QVERIFY(client.dialogs.messages.isEmpty());
    }

    void marksSurviveTheServersEnd() {
        IdleServer server;
        Client client;
        // Zero sends no NOOP, so the server ends the session after 1.5 s of silence.
        client.engine.SetKeepAliveSeconds(0);
        client.LogOn(server);
        QTRY_VERIFY_WITH_TIMEOUT(client.engine.ListComplete(), kWaitMs);
        // Marks message 2, whose unique id is uid-b.
        client.list.SetMarked(2, true);
        QTRY_COMPARE_WITH_TIMEOUT(server.idleEnds, 1, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(client.host.log.contains(QStringLiteral(
                                     "[ Der Server hat die Verbindung beendet: „-ERR "
                                     "Disconnected for inactivity.“ ]")),
                                 kWaitMs);
        QVERIFY(client.host.logOnEnabled);
        QVERIFY(client.dialogs.messages.isEmpty());

        // Another program deleted the first message meanwhile.
        server.uids = {QStringLiteral("uid-b"), QStringLiteral("uid-c")};
        client.LogOn(server);
        QTRY_VERIFY_WITH_TIMEOUT(client.engine.ListComplete() && client.list.RowCount() == 2,
                                 kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!client.dialogs.messages.isEmpty(), kWaitMs);
        // The dialog tells the user that a marked message now has another number.
        QVERIFY(client.dialogs.messages[0].text.contains(QStringLiteral("andere Nummer")));
        // The mark follows uid-b to position 1, and the new uid-c stays unmarked.
        QVERIFY(client.list.IsMarked(1));
        QVERIFY(!client.list.IsMarked(2));
        // The subject confirms that row 1 is the message with unique id uid-b.
        QCOMPARE(client.list.Text(1, ListColumn::kSubject), QStringLiteral("uid-b"));
    }
};

QTEST_GUILESS_MAIN(IdleServerTest)
#include "tst_idle_server.moc"
