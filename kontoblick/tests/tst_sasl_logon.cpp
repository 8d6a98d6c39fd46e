// The engine's log-on mechanisms over the real socket against Dovecot with
// STLS and a certificate of a throw-away authority: SCRAM-SHA-256 when
// offered, PLAIN over TLS, APOP, USER/PASS from a server without SASL,
// and OAuth2 access tokens (OAUTHBEARER, two-step XOAUTH2) that Dovecot's
// passdb oauth2 checks against the test's own token endpoint, valid and
// revoked. No password or token may appear in the log.
#include "KontoblickIdentity.h"
#include "MessageList.h"
#include "Pop3Engine.h"
#include "TcpPop3Socket.h"
#include "kontoblick/testing/DovecotServer.h"
#include "kontoblick/testing/LiveEngine.h"
#include "kontoblick/testing/OAuthTestProvider.h"
#include "kontoblick/testing/RecordingHost.h"
#include "kontoblick/testing/StartServer.h"
#include "kontoblick/testing/TrustedTestAuthority.h"
#include "marelkon/Dialogs.h"
#include "marelkon/testing/FakeDialogs.h"
#include "marelkon/testing/TestCertificates.h"
#include "marelkon/testing/TestSandbox.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

using namespace kontoblick;
using kontoblick::testing::DovecotServer;
using kontoblick::testing::OAuthTestProvider;
using kontoblick::testing::RecordingHost;
using kontoblick::testing::TrustedTestAuthority;
using marelkon::testing::TestCertificates;

namespace {

// Upper bound for the QTRY waits. It covers the TLS handshake, the token check and the Dovecot
// round trips.
constexpr int kWaitMs = 30000;
const QString kHost = QStringLiteral("127.0.0.1");
// Lowercase and space-separated, as passed into DovecotServer::Options::mechanisms. APOP is added
// separately where a row wants it.
const QString kAllMechanisms = QStringLiteral("plain scram-sha-256 xoauth2 oauthbearer");

// Wraps LiveEngine. Its engine, host log, dialogs, message list and socket are what the tests
// inspect. LogOn sets the address, the secret and the options before StartSession, so the session
// starts with all of them in place.
struct Client : kontoblick::testing::LiveEngine {
    using LiveEngine::LiveEngine;

    void LogOn(const DovecotServer& server, const QString& secret, LogOnOptions options = {}) {
        engine.SetLogOn(kHost, server.Port(), server.User(), secret);
        engine.SetLogOnOptions(options);
        engine.StartSession();
    }
    // The commands and SASL responses as the log shows them, in order.
    [[nodiscard]] QStringList Sent() const {
        // Captures what follows `--> SEND(n): ` up to the carriage return, so each sent command
        // appears once without its line end. The pattern is static, so it is compiled once.
        static const QRegularExpression sent(QStringLiteral("--> SEND\\(\\d+\\): ([^\\r]*)"));
        QStringList lines;
        for (auto match = sent.globalMatch(host.log); match.hasNext();) {
            lines.append(match.next().captured(1));
        }
        return lines;
    }
    // Sent() up to the first STAT.
    [[nodiscard]] QStringList LogOnLines() const {
        const QStringList lines = Sent();
        // When no STAT was sent, for example after a refused log-on, indexOf gives -1 and the
        // whole list is returned.
        const qsizetype stat = lines.indexOf(QStringLiteral("STAT"));
        return lines.mid(0, stat < 0 ? lines.size() : stat);
    }
    [[nodiscard]] bool Ended() const { return engine.ListComplete(); }
};

// Dovecot's log lines of successful log-ons, with the mechanism used.
QStringList LogOns(const DovecotServer& server) {
    QStringList lines;
    for (const QString& line : server.LogText().split(u'\n')) {
        if (line.contains(QStringLiteral("Login: user=<"))) {
            lines.append(line);
        }
    }
    return lines;
}

// A minimal CRLF message whose subject carries `n`, so the messages of one mailbox differ.
QByteArray Message(int n) {
    return QByteArray("From: Absender <absender@beispiel.example>\r\nSubject: Nachricht ") +
           QByteArray::number(n) + "\r\n\r\nZeile\r\n";
}

// Stands between the client and a plain-text Dovecot and takes the "SASL"
// line out of its capabilities, as from a server that knows no SASL.
class SaslHidingRelay final : public QObject {
public:
    // Forwards client bytes unchanged. Server bytes are forwarded line by line, with any line
    // starting with SASL dropped.
    explicit SaslHidingRelay(quint16 target)
        : target_(target) {
        connect(&server_, &QTcpServer::newConnection, this, &SaslHidingRelay::Accept);
    }
    bool Listen() { return server_.listen(QHostAddress::LocalHost, 0); }
    [[nodiscard]] quint16 Port() const { return server_.serverPort(); }

private:
    void Accept() {
        QTcpSocket* client = server_.nextPendingConnection();
        // The upstream socket is a child of the client socket, so deleting the client on
        // disconnect also frees the upstream.
        auto* upstream = new QTcpSocket(client);
        // Server data may arrive in pieces that split a line. The buffer lives in a shared_ptr
        // owned by the lambda so that partial lines survive between readyRead calls.
        auto pending = std::make_shared<QByteArray>();
        connect(client, &QTcpSocket::readyRead, upstream,
                [client, upstream] { upstream->write(client->readAll()); });
        connect(upstream, &QTcpSocket::readyRead, client, [client, upstream, pending] {
            *pending += upstream->readAll();
            // Only complete lines are handled. From "SASL PLAIN\r\nTOP\r" the first line is
            // dropped and "TOP\r" waits for its '\n'.
            for (qsizetype end = pending->indexOf('\n'); end >= 0; end = pending->indexOf('\n')) {
                const QByteArray line = pending->left(end + 1);
                pending->remove(0, end + 1);
                // Upper-cased before the check, so a lowercase "sasl" line is dropped too.
                if (!line.toUpper().startsWith("SASL")) {
                    client->write(line);
                }
            }
        });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        // When Dovecot closes, the client side is closed as well, so the engine sees the end of
        // the connection.
        connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
        // Port 0 in Listen lets the system pick a free port, which Port then reports.
        upstream->connectToHost(QHostAddress::LocalHost, target_);
    }

    QTcpServer server_;
    quint16 target_;
};

} // namespace

class SaslLogOnTest : public QObject {
    Q_OBJECT

private:
    // Filled once in initTestCase and shared by every test function. Each server gets the same
    // certificate and token provider.
    TestCertificates pki_;
    TestCertificates::Issued certificate_;
    OAuthTestProvider provider_;

    // A server with STLS, two messages and `mechanisms`, its tokens checked
    // by provider_.
    std::unique_ptr<DovecotServer> Server(const QString& mechanisms) {
        DovecotServer::Options options;
        options.mechanisms = mechanisms;
        options.certificateFile = certificate_.certificateFile;
        options.keyFile = certificate_.keyFile;
        options.oauth2Settings = provider_.DovecotSettings();
        auto server = std::make_unique<DovecotServer>(options);
        server->AddMessage(Message(1));
        server->AddMessage(Message(2));
        return server;
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(pki_.Create(&error), qPrintable(error));
        const auto issued = pki_.Issue({"IP:127.0.0.1"}, false, &error);
        QVERIFY2(issued, qPrintable(error));
        certificate_ = *issued;
        QVERIFY2(provider_.Start(&error), qPrintable(error));
    }

    void passwordMechanisms_data() {
        QTest::addColumn<QString>("mechanisms");
        QTest::addColumn<bool>("allowApop");
        QTest::addColumn<QStringList>("logOn"); // as logged, after STLS and CAPA
        QTest::addColumn<QString>("dovecotMethod");
        // SCRAM: the client's first message (user and nonce) is shown; the
        // proof is not; the server's proof is answered with an empty line.
        QTest::newRow("SCRAM-SHA-256 before all others")
            << kAllMechanisms + QStringLiteral(" apop") << true
            << QStringList{"AUTH SCRAM-SHA-256", "*", "<hidden>", ""}
            << QStringLiteral("SCRAM-SHA-256");
        QTest::newRow("PLAIN over TLS")
            << QStringLiteral("plain xoauth2") << false << QStringList{"AUTH PLAIN", "<hidden>"}
            << QStringLiteral("PLAIN");
        QTest::newRow("APOP when allowed")
            << QStringLiteral("plain apop") << true << QStringList{"APOP kontoblick <hidden>"}
            << QStringLiteral("APOP");
        // Same server as the APOP row. With APOP not allowed, the engine must fall back to AUTH
        // PLAIN.
        QTest::newRow("no APOP unless allowed")
            << QStringLiteral("plain apop") << false << QStringList{"AUTH PLAIN", "<hidden>"}
            << QStringLiteral("PLAIN");
    }
    void passwordMechanisms() {
        QFETCH(QString, mechanisms);
        QFETCH(bool, allowApop);
        QFETCH(QStringList, logOn);
        QFETCH(QString, dovecotMethod);
        auto server = Server(mechanisms);
        START_SERVER(*server);
        Client client(pki_.AuthorityFile());
        client.LogOn(*server, server->Password(), {LogOnMethod::Password, allowApop});
        QTRY_VERIFY_WITH_TIMEOUT(client.Ended(), kWaitMs);
        QCOMPARE(client.dialogs.messages.size(), 0);
        QCOMPARE(client.list.RowCount(), 2);
        const QStringList sent = client.LogOnLines();
        // CAPA is sent again after STLS, because the capabilities offered before TLS are not used
        // for the log-on.
        QCOMPARE(sent.mid(0, 3), (QStringList{"CAPA", "STLS", "CAPA"}));
        // Checking the count makes sure no further log-on attempt slipped in before STAT.
        QCOMPARE(sent.size(), 3 + logOn.size());
        for (qsizetype i = 0; i < logOn.size(); ++i) {
            if (logOn[i] != u"*") {
                QCOMPARE(sent[3 + i], logOn[i]);
            }
        }
        QVERIFY(client.host.log.contains(QStringLiteral("[ Angemeldet mit ")));
        QVERIFY(!client.host.log.contains(server->Password()));
        QCOMPARE(LogOns(*server).size(), 1);
        // The trailing comma pins the exact method name, so a longer name that merely begins with
        // it does not match.
        QVERIFY2(LogOns(*server)[0].contains(QStringLiteral("method=") + dovecotMethod + u','),
                 qPrintable(LogOns(*server)[0]));
    }

    // A wrong password must end after the single SCRAM attempt. There must be no retry with PLAIN,
    // USER or APOP, and only one error dialog.
    void wrongPasswordIsNotRetriedWeaker() {
        auto server = Server(kAllMechanisms);
        START_SERVER(*server);
        Client client(pki_.AuthorityFile());
        client.LogOn(*server, QStringLiteral("falsch"));
        QTRY_VERIFY_WITH_TIMEOUT(client.dialogs.messages.size() == 1, kWaitMs);
        QCOMPARE(client.dialogs.messages[0].text, QStringLiteral("Postfach und/oder Passwort nicht "
                                                                 "korrekt."));
        const QStringList sent = client.Sent();
        QCOMPARE(sent.filter(QRegularExpression(QStringLiteral("^(AUTH|USER|APOP)"))),
                 QStringList{"AUTH SCRAM-SHA-256"});
        QVERIFY(!client.host.log.contains(QStringLiteral("falsch")));
        // A password failure must not be counted as a refused access token.
        QCOMPARE(client.host.accessTokenRefusals, 0);
    }

    void accessToken_data() {
        QTest::addColumn<QString>("mechanisms");
        QTest::addColumn<QString>("mechanism");
        QTest::newRow("OAUTHBEARER preferred") << kAllMechanisms << QStringLiteral("OAUTHBEARER");
        QTest::newRow("XOAUTH2 in two steps")
            << QStringLiteral("plain xoauth2") << QStringLiteral("XOAUTH2");
    }
    void accessToken() {
        QFETCH(QString, mechanisms);
        QFETCH(QString, mechanism);
        auto server = Server(mechanisms);
        START_SERVER(*server);
        const QString token = provider_.IssueAccessToken(server->User());
        // Counted before the log-on. The check below then proves that Dovecot asked the token
        // endpoint exactly once for this session.
        const qsizetype checksBefore = provider_.RequestCount("/introspect");
        Client client(pki_.AuthorityFile());
        client.LogOn(*server, token, {LogOnMethod::OAuth2, false});
        QTRY_VERIFY_WITH_TIMEOUT(client.Ended(), kWaitMs);
        QCOMPARE(client.dialogs.messages.size(), 0);
        QCOMPARE(client.list.RowCount(), 2);
        // mid(3) skips CAPA, STLS and CAPA. XOAUTH2 counts as two steps, yet both mechanisms show
        // just the AUTH line and the hidden token.
        QCOMPARE(client.LogOnLines().mid(3),
                 (QStringList{QStringLiteral("AUTH ") + mechanism, "<hidden>"}));
        QVERIFY(!client.host.log.contains(token));
        // value(0) gives an empty string when there was no log-on, so the check fails instead of
        // indexing an empty list.
        QVERIFY(LogOns(*server).value(0).contains(QStringLiteral("method=") + mechanism));
        QCOMPARE(provider_.RequestCount("/introspect"), checksBefore + 1);
        QCOMPARE(client.host.accessTokenRefusals, 0);
    }

    void refusedAccessToken_data() {
        QTest::addColumn<QString>("mechanisms");
        // The client's reply to the server's error challenge differs per mechanism. For XOAUTH2 it
        // is an empty line.
        QTest::addColumn<QString>("acknowledgement"); // the answer to the error
        QTest::newRow("OAUTHBEARER") << kAllMechanisms << QStringLiteral("AQ==");
        QTest::newRow("XOAUTH2") << QStringLiteral("plain xoauth2") << QString();
    }
    void refusedAccessToken() {
        QFETCH(QString, mechanisms);
        QFETCH(QString, acknowledgement);
        auto server = Server(mechanisms);
        START_SERVER(*server);
        const QString token = provider_.IssueAccessToken(server->User());
        // Revoked before use, so the provider's check refuses it and Dovecot rejects the log-on.
        provider_.RevokeAccessToken(token);
        Client client(pki_.AuthorityFile());
        client.LogOn(*server, token, {LogOnMethod::OAuth2, false});
        QTRY_COMPARE_WITH_TIMEOUT(client.host.accessTokenRefusals, 1, kWaitMs);
        // No error box: the window refreshes the token or asks the user to
        // log on at the provider.
        QCOMPARE(client.dialogs.messages.size(), 0);
        // The session is over, with the socket closed and log-on enabled again, so the window can
        // retry with a new token.
        QVERIFY(client.host.logOnEnabled);
        QVERIFY(!client.socket.IsOpen());
        // mid(4) skips CAPA, STLS, CAPA and the AUTH line. What remains is the hidden token and
        // the answer to the error.
        QCOMPARE(client.LogOnLines().mid(4), (QStringList{"<hidden>", acknowledgement}));
        QVERIFY(client.host.log.contains(QStringLiteral("[ Der Server lehnt das Zugriffstoken ab "
                                                        "(Status ")));
        QVERIFY(!client.host.log.contains(token));
        // Compared to an empty list, which proves Dovecot recorded no successful log-on.
        QCOMPARE(LogOns(*server), QStringList());
    }

    // Without a SASL line, the password goes with USER and PASS, and only
    // after the user allowed plain text for this server.
    void serverWithoutSasl() {
        // No certificate or key is set, so this Dovecot offers no STLS and the session stays in
        // plain text.
        DovecotServer::Options options;
        options.mechanisms = QStringLiteral("plain scram-sha-256");
        DovecotServer server(options);
        server.AddMessage(Message(1));
        START_SERVER(server);
        // The client talks to the relay's port, never to Dovecot directly. From the client's view
        // the server therefore lists no SASL mechanisms.
        SaslHidingRelay relay(server.Port());
        QVERIFY(relay.Listen());
        Client client(pki_.AuthorityFile());
        client.engine.SetLogOn(kHost, relay.Port(), server.User(), server.Password());
        client.engine.StartSession();
        QTRY_VERIFY_WITH_TIMEOUT(client.Ended(), kWaitMs);
        // One dialog about the missing encryption is expected, yet the log-on still succeeds and
        // lists the single message.
        QCOMPARE(client.dialogs.messages.size(), 1);
        QVERIFY(client.dialogs.messages[0].text.contains(QStringLiteral("keine verschlüsselte")));
        QCOMPARE(client.list.RowCount(), 1);
        // Neither STLS nor AUTH is sent here, only CAPA, USER and PASS.
        QCOMPARE(client.LogOnLines(), (QStringList{"CAPA", "USER kontoblick", "PASS <hidden>"}));
        QVERIFY(client.engine.ServerMechanisms().isEmpty());
        // Dovecot records this USER/PASS log-on as method PLAIN.
        QVERIFY(LogOns(server).value(0).contains(QStringLiteral("method=PLAIN")));
    }

    // With OAuth2 chosen but neither OAUTHBEARER nor XOAUTH2 offered, the engine must stop after
    // the capabilities. It must not send the token by another mechanism, and it must not count the
    // case as a token refusal.
    void serverWithoutOAuth() {
        auto server = Server(QStringLiteral("plain scram-sha-256"));
        START_SERVER(*server);
        Client client(pki_.AuthorityFile());
        client.LogOn(*server, provider_.IssueAccessToken(server->User()),
                     {LogOnMethod::OAuth2, false});
        QTRY_VERIFY_WITH_TIMEOUT(client.dialogs.messages.size() == 1, kWaitMs);
        QVERIFY(client.dialogs.messages[0].text.startsWith(
            QStringLiteral("Der Server bietet keine Anmeldung mit OAuth2 an")));
        QCOMPARE(client.LogOnLines(), (QStringList{"CAPA", "STLS", "CAPA"}));
        QCOMPARE(client.host.accessTokenRefusals, 0);
    }
};

// The sockets need an event loop, but no GUI, so a core application is enough.
QTEST_GUILESS_MAIN(SaslLogOnTest)
#include "tst_sasl_logon.moc"
