// The engine over the real socket against Dovecot with TLS, certificates
// from a throw-away authority that only this test trusts: TLS from the
// start, STLS on the plain port, a certificate for another name, the
// accepted fingerprint and a changed certificate, a server without TLS, and
// a port that is taken for TLS but speaks plain POP3.
#include "KontoblickIdentity.h"
#include "MessageList.h"
#include "Pop3Engine.h"
#include "ServerTrust.h"
#include "TcpPop3Socket.h"
#include "kontoblick/testing/DovecotServer.h"
#include "kontoblick/testing/LiveEngine.h"
#include "kontoblick/testing/RecordingHost.h"
#include "kontoblick/testing/StartServer.h"
#include "kontoblick/testing/TrustedTestAuthority.h"
#include "marelkon/Dialogs.h"
#include "marelkon/SettingsStore.h"
#include "marelkon/testing/FakeDialogs.h"
#include "marelkon/testing/TestCertificates.h"
#include "marelkon/testing/TestSandbox.h"

#include <QRegularExpression>
#include <QTest>

using namespace kontoblick;
using kontoblick::testing::DovecotServer;
using kontoblick::testing::RecordingHost;
using kontoblick::testing::TrustedTestAuthority;
using marelkon::MessageAnswer::kNo;
using marelkon::MessageAnswer::kYes;
using marelkon::testing::TestCertificates;

namespace {

// Upper bound in milliseconds for every QTRY wait and qWaitFor in this file. A wait that reaches
// it fails the check instead of hanging the run.
constexpr int kWaitMs = 30000;
const QString kHost = QStringLiteral("127.0.0.1");

// The engine, its real socket and everything around it.
struct Client : kontoblick::testing::LiveEngine {
    using LiveEngine::LiveEngine;

    // Hands the server's own user and password to the engine and starts a session. The outcome
    // arrives later through the event loop, so callers poll Finished or the host's state
    // afterwards.
    void LogOn(const DovecotServer& server, quint16 port) {
        engine.SetLogOn(kHost, port, server.User(), server.Password());
        engine.StartSession();
    }
    // The commands as the log shows them, in order.
    [[nodiscard]] QStringList Sent() const {
        // Static, so the pattern is compiled once. It captures everything after "SEND(n): " up to
        // the first CR, so each logged command yields one entry; a password shows here as
        // "<hidden>".
        static const QRegularExpression sent(QStringLiteral("--> SEND\\(\\d+\\): ([^\\r]*)"));
        QStringList commands;
        // globalMatch walks the whole log from its start, so each call returns every command since
        // the client was built, across all sessions. Tests take a later session's commands with
        // mid.
        for (auto match = sent.globalMatch(host.log); match.hasNext();) {
            commands.append(match.next().captured(1));
        }
        return commands;
    }
    // True once the engine reports its message list complete. The certificate-refusal tests wait
    // on logOnEnabled instead.
    [[nodiscard]] bool Finished() const { return engine.ListComplete(); }
};

// A minimal message with CRLF line ends. n goes into the subject so rows can be told apart, e.g.
// Message(2) carries "Subject: Nachricht 2".
QByteArray Message(int n) {
    return QByteArray("From: Absender <absender@beispiel.example>\r\nSubject: Nachricht ") +
           QByteArray::number(n) + "\r\n\r\nZeile\r\n";
}

// Dovecot logs every log-on, with "TLS" when it was encrypted.
QStringList LogOns(const DovecotServer& server) {
    // Counting these lines tells how many sessions got through authentication on the server side,
    // whatever the client logged.
    QStringList lines;
    // Splits on LF only; a trailing CR stays in the line, which the contains checks do not mind.
    for (const QString& line : server.LogText().split(u'\n')) {
        if (line.contains(QStringLiteral("Login: user=<"))) {
            lines.append(line);
        }
    }
    return lines;
}

// Answers Yes to every box; at the first, the server dies before the answer.
class KillingDialogs final : public marelkon::Dialogs {
public:
    // Keeps references only, so the server and the socket must outlive this object; the test holds
    // all three on its stack.
    KillingDialogs(DovecotServer& server, const TcpPop3Socket& socket)
        : server_(server)
        , socket_(socket) {}
    // Each text is recorded first, so texts also collects the later error box. Only the first call
    // finds the server running: it kills the server and waits until the socket sees the close, so
    // the Yes that follows meets a dead connection. The style argument is ignored.
    int MessageBox(const QString& text, int) override {
        texts.append(text);
        if (server_.IsRunning()) {
            server_.Kill();
            // If the socket never sees the close within kWaitMs, a marker text is added, which
            // makes the test's wait for exactly two texts or its comparison of the second one fail
            // visibly.
            if (!QTest::qWaitFor([this] { return !socket_.IsOpen(); }, kWaitMs)) {
                texts.append(QStringLiteral("the socket did not see the server go"));
            }
        }
        // Yes at the plain-text question lets the engine go on towards the dead server, which
        // brings the second box.
        return kYes;
    }
    std::optional<QString> InputBox(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    void Beep() override {}

    QStringList texts;

private:
    DovecotServer& server_;
    const TcpPop3Socket& socket_;
};

} // namespace

class TlsSessionTest : public QObject {
    Q_OBJECT
private:
    // The throw-away authority. It is created once in initTestCase and shared by every test, and
    // its file is what each Client is told to trust.
    TestCertificates pki_;
    TestCertificates::Issued trusted_;
    // Signed by the trusted authority but for another host, so the name is its only fault.
    TestCertificates::Issued otherName_;
    TestCertificates::Issued selfSigned_;
    // A separate self-signed issue for the same address, swapped in to play a changed certificate.
    TestCertificates::Issued selfSignedLater_;

    // Each test sets the certificate before START_SERVER. The changed-certificate test stops the
    // server and starts it again so that the new one is served.
    void ServeWith(DovecotServer& server, const TestCertificates::Issued& certificate) {
        server.SetCertificate(certificate.certificateFile, certificate.keyFile);
    }

private slots:
    // Runs once before all tests; a failed Create stops the run through QVERIFY2.
    void initTestCase() {
        QString error;
        QVERIFY2(pki_.Create(&error), qPrintable(error));
        // QVERIFY would only return from this lambda, which must yield a certificate. A failed
        // issue therefore ends the run with qFatal.
        const auto issue = [&](const QStringList& names, bool selfSigned) {
            const auto issued = pki_.Issue(names, selfSigned, &error);
            if (!issued) {
                qFatal("%s", qPrintable(error));
            }
            return *issued;
        };
        trusted_ = issue({"IP:127.0.0.1", "DNS:localhost"}, false);
        otherName_ = issue({"DNS:anderer-server.example"}, false);
        selfSigned_ = issue({"IP:127.0.0.1"}, true);
        selfSignedLater_ = issue({"IP:127.0.0.1"}, true);
    }

    void tlsFromTheStart() {
        DovecotServer server;
        ServeWith(server, trusted_);
        server.AddMessage(Message(1));
        server.AddMessage(Message(2));
        START_SERVER(server);
        Client client(pki_.AuthorityFile());
        // Puts this port under the implicit-TLS key, which makes the engine handshake right after
        // connecting. The plain-port test leaves the key unset and sees STLS instead.
        marelkon::SaveAppSetting(kImplicitTlsPortsKey, QString::number(server.TlsPort()));
        client.LogOn(server, server.TlsPort());
        // Waits for the whole list walk, not just the log-on, so the row count and UIDs below are
        // final.
        QTRY_VERIFY_WITH_TIMEOUT(client.Finished(), kWaitMs);
        // No question at all: a trusted chain and a matching name raise none.
        QCOMPARE(client.dialogs.messages.size(), 0);
        QCOMPARE(client.list.RowCount(), 2);
        QVERIFY(client.host.log.contains(QStringLiteral("--> Connecting to 127.0.0.1, Port %1 "
                                                        "(TLS-encrypted)\r\n")
                                             .arg(server.TlsPort())));
        // Only the "TLSv1." prefix is checked, so any negotiated TLS 1.x version passes.
        QVERIFY(client.host.log.contains(QStringLiteral("[ Verbindung verschlüsselt: TLSv1.")));
        QVERIFY(client.host.log.contains(QStringLiteral(" - Zertifikat für 127.0.0.1 geprüft ]")));
        // CAPA over TLS too: Dovecot allows pipelining and names its
        // messages (UIDL).
        QCOMPARE(client.Sent().mid(0, 6),
                 (QStringList{"CAPA", "AUTH PLAIN", "<hidden>", "STAT", "UIDL", "LIST 1"}));
        QVERIFY(client.engine.ServerPipelines());
        QVERIFY(client.engine.ServerNamesMessages());
        QVERIFY(!client.list.Uid(2).isEmpty());
        QCOMPARE(client.host.security, ConnectionSecurity::Encrypted);
        QVERIFY(client.host.securityDetails.startsWith(
            QStringLiteral("TLS von Anfang an (POP3S), Port %1").arg(server.TlsPort())));
        QVERIFY(client.host.securityDetails.contains(
            QStringLiteral("Ausgestellt von: Marelkon Test-CA")));
        // Exactly one server-side log-on, and that line carries ", TLS".
        QCOMPARE(LogOns(server).size(), 1);
        QVERIFY(LogOns(server)[0].contains(QStringLiteral(", TLS")));
    }

    void stlsOnThePlainPort() {
        DovecotServer server;
        ServeWith(server, trusted_);
        for (int n = 1; n <= 3; ++n) {
            server.AddMessage(Message(n));
        }
        START_SERVER(server);
        Client client(pki_.AuthorityFile());
        // The plain port, not under the implicit-TLS key, so the engine upgrades with STLS after
        // the first CAPA.
        client.LogOn(server, server.Port());
        QTRY_VERIFY_WITH_TIMEOUT(client.Finished(), kWaitMs);
        QCOMPARE(client.dialogs.messages.size(), 0);
        QCOMPARE(client.list.RowCount(), 3);
        // CAPA is asked again after STLS, and the credentials follow only after the upgrade.
        QCOMPARE(client.Sent().mid(0, 8), (QStringList{"CAPA", "STLS", "CAPA", "AUTH PLAIN",
                                                       "<hidden>", "STAT", "UIDL", "LIST 1"}));
        // The password never reaches the log in clear text.
        QVERIFY(!client.host.log.contains(server.Password()));
        // Only the first 16 characters are compared, which leaves the protocol version open.
        QCOMPARE(client.host.securityText.left(16), QStringLiteral("Verschlüsselt (T"));
        QVERIFY(client.host.securityDetails.startsWith(
            QStringLiteral("Mit STLS verschlüsselt, Port %1").arg(server.Port())));

        // The deletion run logs on anew, and upgrades again.
        client.list.SetMarked(2, true);
        client.engine.DeleteMarked();
        // Waits for two rows as well, because Finished alone could still be true from the first
        // walk.
        QTRY_VERIFY_WITH_TIMEOUT(client.Finished() && client.list.RowCount() == 2, kWaitMs);
        // Sent counts over the whole log: one STLS for the first session and one for the deletion
        // session.
        QCOMPARE(client.Sent().count(QStringLiteral("STLS")), 2);
        QCOMPARE(client.dialogs.messages.size(), 0);
        const QStringList logOns = LogOns(server);
        QCOMPARE(logOns.size(), 2);
        QVERIFY(logOns[0].contains(QStringLiteral(", TLS")) &&
                logOns[1].contains(QStringLiteral(", TLS")));
    }

    void certificateForAnotherName_data() {
        QTest::addColumn<bool>("implicitTls");
        // Each row runs the same test once for each way of reaching TLS.
        QTest::newRow("STLS") << false;
        QTest::newRow("TLS from the start") << true;
    }
    void certificateForAnotherName() {
        QFETCH(bool, implicitTls);
        DovecotServer server;
        ServeWith(server, otherName_);
        server.AddMessage(Message(1));
        START_SERVER(server);
        Client client(pki_.AuthorityFile());
        const quint16 port = implicitTls ? server.TlsPort() : server.Port();
        // Both rows put the TLS port under the key. The STLS row connects to the plain port, which
        // the key does not name.
        marelkon::SaveAppSetting(kImplicitTlsPortsKey, QString::number(server.TlsPort()));
        // The queued No refuses the certificate at the one question.
        client.dialogs.QueueAnswer(kNo);
        client.LogOn(server, port);
        // Waits on logOnEnabled, because a refused certificate ends the session without a list;
        // the returning log-on button marks the end.
        QTRY_VERIFY_WITH_TIMEOUT(client.host.logOnEnabled, kWaitMs);
        QCOMPARE(client.dialogs.messages.size(), 1);
        const QString question = client.dialogs.messages[0].text;
        QVERIFY(question.contains(
            QStringLiteral("- Es ist nicht für den Namen „127.0.0.1“ ausgestellt.")));
        // Signed by the trusted authority: the name is the only problem.
        QVERIFY(!question.contains(QStringLiteral("Aussteller")));
        QVERIFY(question.contains(QStringLiteral("Ausgestellt für: anderer-server.example")));
        // The question must show at least the first 47 characters of the certificate's
        // fingerprint.
        QVERIFY(
            question.contains(TestCertificates::Fingerprint(otherName_.certificateFile).left(47)));
        QCOMPARE(client.host.status, QStringLiteral(" Abbruch wegen Fehler"));
        QVERIFY(!client.socket.IsOpen());
        // With implicit TLS nothing is sent before the handshake. Over STLS only the upgrade
        // commands went out, so no user name or password.
        QCOMPARE(client.Sent(), implicitTls ? QStringList{} : (QStringList{"CAPA", "STLS"}));
        QVERIFY(LogOns(server).isEmpty());
        // A refusal stores no fingerprint for this host and port.
        QCOMPARE(AcceptedFingerprint(kHost, port), QString());
    }

    void acceptedFingerprintAndAChangedCertificate() {
        DovecotServer server;
        ServeWith(server, selfSigned_);
        server.AddMessage(Message(1));
        START_SERVER(server);
        Client client(pki_.AuthorityFile());
        // Read from the certificate file, to compare with what the engine stores.
        const QString fingerprint = TestCertificates::Fingerprint(selfSigned_.certificateFile);

        // Accepted after the question (the fake answers Yes).
        client.LogOn(server, server.Port());
        QTRY_VERIFY_WITH_TIMEOUT(client.Finished(), kWaitMs);
        QCOMPARE(client.dialogs.messages.size(), 1);
        QVERIFY(client.dialogs.messages[0].text.contains(QStringLiteral("selbst ausgestellt")));
        // The accepted fingerprint is stored under host and port.
        QCOMPARE(AcceptedFingerprint(kHost, server.Port()), fingerprint);
        QCOMPARE(client.list.RowCount(), 1);
        QVERIFY(client.host.securityText.endsWith(QStringLiteral(", Zertifikat angenommen)")));

        // The next log-on takes the same certificate without a question.
        client.engine.StartSession();
        QTRY_VERIFY_WITH_TIMEOUT(client.Finished(), kWaitMs);
        QCOMPARE(client.dialogs.messages.size(), 1);
        QCOMPARE(LogOns(server).size(), 2);

        // Another certificate on the same server is not taken.
        server.Stop();
        // The certificate swap needs the restart that follows.
        ServeWith(server, selfSignedLater_);
        START_SERVER(server);
        // No refuses the changed certificate.
        client.dialogs.QueueAnswer(kNo);
        // The number of commands logged so far, so that only the new session's commands are
        // compared below.
        const qsizetype sentBefore = client.Sent().size();
        client.engine.StartSession();
        QTRY_VERIFY_WITH_TIMEOUT(client.host.logOnEnabled, kWaitMs);
        QCOMPARE(client.dialogs.messages.size(), 2);
        const QString warning = client.dialogs.messages[1].text;
        QVERIFY(warning.startsWith(QStringLiteral("ACHTUNG: Der Server zeigt ein anderes")));
        QVERIFY(warning.contains(fingerprint.left(47)));
        QCOMPARE(client.Sent().mid(sentBefore), (QStringList{"CAPA", "STLS"}));
        // A refusal leaves the earlier accepted fingerprint in place.
        QCOMPARE(AcceptedFingerprint(kHost, server.Port()), fingerprint);
        QCOMPARE(LogOns(server).size(), 2); // still the two of before
    }

    void serverWithoutTls_data() {
        // The answer given to the question about the missing encryption.
        QTest::addColumn<int>("answer");
        QTest::newRow("refused") << kNo;
        QTest::newRow("agreed") << kYes;
    }
    void serverWithoutTls() {
        QFETCH(int, answer);
        DovecotServer server;
        server.AddMessage(Message(1));
        START_SERVER(server);
        Client client(pki_.AuthorityFile());
        client.dialogs.QueueAnswer(answer);
        client.LogOn(server, server.Port());
        // Finished holds in both rows; after a refusal the list ends empty.
        QTRY_VERIFY_WITH_TIMEOUT(client.Finished(), kWaitMs);
        QCOMPARE(client.dialogs.messages.size(), 1);
        QVERIFY(client.dialogs.messages[0].text.startsWith(
            QStringLiteral("Der Server „127.0.0.1“ (Port %1) bietet keine verschlüsselte "
                           "Verbindung an.")
                .arg(server.Port())));
        if (answer == kNo) {
            // Only CAPA was sent. Its answer showed no way to encrypt, and the refusal came before
            // any credentials.
            QCOMPARE(client.Sent(), QStringList{"CAPA"});
            QVERIFY(LogOns(server).isEmpty());
            // A refusal is not stored as permission.
            QVERIFY(!IsPlainTextAllowed(kHost, server.Port()));
            QCOMPARE(client.list.RowCount(), 0);
            return;
        }
        QCOMPARE(client.list.RowCount(), 1);
        QCOMPARE(client.host.security, ConnectionSecurity::Unencrypted);
        // Agreement is stored under host and port, so the next session does not ask.
        QVERIFY(IsPlainTextAllowed(kHost, server.Port()));
        // Asked once per server.
        client.engine.StartSession();
        // The second server-side log-on proves that the second session really ran.
        QTRY_VERIFY_WITH_TIMEOUT(client.Finished() && LogOns(server).size() == 2, kWaitMs);
        QCOMPARE(client.dialogs.messages.size(), 1);
    }

    // The socket holds back what happens while a question is open, and the
    // engine hears of it once the answer is given.
    void serverGoneWhileTheQuestionIsOpen() {
        // No certificate, so the first box is the question about the missing encryption.
        DovecotServer server;
        START_SERVER(server);
        Client client(pki_.AuthorityFile());
        // While scope lives, the engine's boxes go to KillingDialogs rather than to
        // client.dialogs.
        KillingDialogs dialogs(server, client.socket);
        marelkon::ScopedService<marelkon::Dialogs> scope(dialogs);
        client.LogOn(server, server.Port());
        // Two texts: the question, then the error about the closed connection.
        QTRY_VERIFY_WITH_TIMEOUT(dialogs.texts.size() == 2, kWaitMs);
        QVERIFY(dialogs.texts[0].contains(QStringLiteral("keine verschlüsselte")));
        QCOMPARE(dialogs.texts[1],
                 QStringLiteral("Der POP3-Server hat die Verbindung beendet, bevor seine Antwort "
                                "vollständig war."));
        // The late Yes sent no credentials, in either logged form.
        QVERIFY(!client.Sent().contains(QStringLiteral("<hidden>")));
        QVERIFY(!client.Sent().contains(QStringLiteral("PASS <hidden>")));
        // The session ended cleanly: log-on is possible again and the time-out bar has stopped.
        QVERIFY(client.host.logOnEnabled);
        QVERIFY(!client.host.tickRunning);
    }

    void tlsPortSpeakingPlainText() {
        DovecotServer server;
        START_SERVER(server);
        Client client(pki_.AuthorityFile());
        // The plain port is put under the implicit-TLS key, so the engine tries a handshake
        // against a server that speaks plain POP3.
        marelkon::SaveAppSetting(kImplicitTlsPortsKey, QString::number(server.Port()));
        client.LogOn(server, server.Port());
        QTRY_VERIFY_WITH_TIMEOUT(!client.dialogs.messages.isEmpty(), kWaitMs);
        QVERIFY(client.dialogs.messages[0].text.startsWith(
            QStringLiteral("Keine Verbindung zu 127.0.0.1, Port %1: Die Verschlüsselung ließ sich "
                           "nicht aushandeln (")
                .arg(server.Port())));
        // No command went out, because the failure came before any POP3 exchange.
        QVERIFY(client.Sent().isEmpty());
        QVERIFY(client.host.logOnEnabled);
    }
};

// Runs the tests under a QCoreApplication, since nothing here needs widgets.
QTEST_GUILESS_MAIN(TlsSessionTest)
#include "tst_tls_session.moc"
