// The engine's ways to an encrypted log-on, driven through a recording host
// and socket: STLS after CAPA, TLS from the start, the question before a
// log-on without encryption, a certificate that fails the check, and the
// upgrade that fails without ever falling back to plain text.
#include "KontoblickIdentity.h"
#include "MessageList.h"
#include "Pop3Engine.h"
#include "SecurityTexts.h"
#include "ServerTrust.h"
#include "kontoblick/testing/EngineParts.h"
#include "kontoblick/testing/FakePop3Socket.h"
#include "kontoblick/testing/RecordingHost.h"
#include "marelkon/Dialogs.h"
#include "marelkon/SettingsStore.h"
#include "marelkon/testing/FakeDialogs.h"
#include "marelkon/testing/FakeNetState.h"
#include "marelkon/testing/TestSandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace kontoblick;
using kontoblick::testing::FakePop3Socket;
using kontoblick::testing::RecordingHost;
using marelkon::MessageAnswer::kNo;
using marelkon::MessageAnswer::kYes;

namespace {

// Host every session logs on to. The keys checked below use its lower-case form, and
// "POP.X.example" in noTlsAsksBeforeTheLogOn reaches the same key, so host names are compared
// without regard to case.
const QString kServer = QStringLiteral("pop.x.example");
// Thirty-one "AB:" groups plus "CD" give 32 colon-separated hex pairs, 31*3+2 = 95 characters.
// kOtherFingerprint has the same shape but differs in every pair, so a stored copy of one never
// matches the other.
const QString kFingerprint = QString(QStringLiteral("AB:")).repeated(31) + QStringLiteral("CD");
const QString kOtherFingerprint =
    QString(QStringLiteral("12:")).repeated(31) + QStringLiteral("34");
// Multi-line CAPA reply that ends with a lone "." line. STLS stands as a capability of its own on
// its line, which is what makes the engine send STLS next.
const QString kCapabilitiesWithStls = QStringLiteral("+OK\r\nTOP\r\nSTLS\r\nUSER\r\n.\r\n");
// Style the engine must pass for its yes/no questions. It is compared as a raw number against what
// FakeDialogs recorded.
constexpr int kQuestionNoByDefault = 292;

// What HandleEncrypted receives once a handshake succeeds. Its fingerprint and host name match
// kServer, so the log reports a certificate checked for pop.x.example.
TlsDetails Details() {
    return {QStringLiteral("TLSv1.3"),
            QStringLiteral("TLS_AES_256_GCM_SHA384"),
            {kFingerprint, kServer, QStringLiteral("Test-CA"), QDateTime(), {}, {}}};
}

// Certificate issued for another name with two problems, each shown as a bullet line in the
// question. The fingerprint is a parameter: rows can match a stored fingerprint, differ from it,
// or pass an empty one to model a missing certificate.
ServerCertificate Failing(const QString& fingerprint) {
    return {fingerprint,
            QStringLiteral("anderer.example"),
            QStringLiteral("anderer.example"),
            QDateTime(QDate(2031, 5, 17), QTime(12, 0)),
            {CertificateProblem::HostNameMismatch, CertificateProblem::SelfSigned},
            {}};
}

// Adds helpers to the shared engine parts. Replies are handed to the engine directly as if read
// from the socket, and commands the engine sends are read back from the fake socket.
struct Session : kontoblick::testing::EngineParts {

    // Port 110 is the default. Whether the connection starts with TLS follows from the port and
    // the POP3S_PORTS setting, as implicitTlsPorts checks.
    void Start(qint32 port = 110) {
        engine.SetLogOn(kServer, port, QStringLiteral("user@x.example"), QStringLiteral("geheim"));
        engine.StartSession();
    }
    // The text may be only part of a reply. The engine must buffer pieces until the reply is
    // complete, as the "lower case, in pieces" row checks.
    void Feed(const QString& text) { engine.HandleReply(text); }
    // Greeting, capabilities with STLS and its "+OK": the handshake is on.
    void UpToTheHandshake() {
        Start();
        Feed(QStringLiteral("+OK ready\r\n"));
        Feed(kCapabilitiesWithStls);
        // After this "+OK" the engine has started TLS on the socket and waits. HandleEncrypted or
        // HandleCertificateProblem must come next.
        Feed(QStringLiteral("+OK Begin TLS\r\n"));
    }
    // Scans every command sent, not only the last, so a USER or PASS at any point counts. AUTH is
    // not counted.
    [[nodiscard]] bool SentLogOn() const {
        return std::any_of(socket.sent.begin(), socket.sent.end(), [](const QString& command) {
            return command.startsWith(u"USER") || command.startsWith(u"PASS");
        });
    }
};

} // namespace

class Pop3SecurityTest : public QObject {
    Q_OBJECT
private slots:
    // Full STLS path: CAPA, STLS, handshake, CAPA again over the encrypted line, then USER and
    // PASS. Capabilities are asked again because those learned before the upgrade are not used
    // after it.
    void stlsUpgradesBeforeTheLogOn() {
        Session s;
        s.Start();
        // Port 110 is not an implicit-TLS port, so the connection opens in plain text and waits
        // for STLS.
        QVERIFY(!s.socket.connects[0].implicitTls);
        s.Feed(QStringLiteral("+OK ready\r\n"));
        s.Feed(kCapabilitiesWithStls);
        s.Feed(QStringLiteral("+OK Begin TLS\r\n"));
        QCOMPARE(s.socket.tlsStarts, 1);
        QCOMPARE(s.engine.CurrentStep(), Step::kTlsHandshake);
        QVERIFY(s.host.tickRunning); // a stalled handshake runs into the time-out
        s.engine.HandleEncrypted(Details());
        // The second CAPA reply no longer lists STLS. The engine is already encrypted, so it goes
        // straight to USER instead of asking about plain text.
        s.Feed(QStringLiteral("+OK\r\nTOP\r\nUSER\r\n.\r\n"));
        s.Feed(QStringLiteral("+OK\r\n"));
        QCOMPARE(s.socket.Commands(),
                 (QStringList{"CAPA", "STLS", "CAPA", "USER user@x.example", "PASS geheim"}));
        // Each status line is indented and bracketed and followed by an empty line.
        const QString status = QStringLiteral("     [ %1 ]\r\n\r\n");
        // The log starts with a line of 90 underscores and the connect line. Each SEND entry
        // carries the number the engine gives that command, compared exactly as shown. The
        // password reaches the socket but appears in the log only as "<hidden>".
        const QString expected =
            QString(90, u'_') + "\r\n--> Connecting to pop.x.example, Port 110\r\n\r\n" +
            "<-- RECEIVED: +OK ready\r\n" + status.arg("Verbindung zum Server steht") +
            "--> SEND(1010): CAPA\r\n" + "<-- RECEIVED: " + kCapabilitiesWithStls +
            status.arg("Der Server bietet STLS an") + "--> SEND(1011): STLS\r\n" +
            "<-- RECEIVED: +OK Begin TLS\r\n" +
            status.arg("Die Verschlüsselung wird ausgehandelt") +
            status.arg("Verbindung verschlüsselt: TLSv1.3, TLS_AES_256_GCM_SHA384 - Zertifikat "
                       "für pop.x.example geprüft") +
            "--> SEND(1013): CAPA\r\n" + "<-- RECEIVED: +OK\r\nTOP\r\nUSER\r\n.\r\n" +
            status.arg("Fähigkeiten des Servers erneut abgefragt") +
            "--> SEND(1001): USER user@x.example\r\n" + "<-- RECEIVED: +OK\r\n" +
            status.arg("Postfachname akzeptiert") + "--> SEND(1002): PASS <hidden>\r\n";
        QCOMPARE(s.host.log, expected);
        QCOMPARE(s.host.security, ConnectionSecurity::Encrypted);
        QCOMPARE(s.host.securityText, QStringLiteral("Verschlüsselt (TLSv1.3)"));
        // The details name the way of encryption and the port first, then the protocol.
        QVERIFY(s.host.securityDetails.startsWith(
            QStringLiteral("Mit STLS verschlüsselt, Port 110\nProtokoll: TLSv1.3\n")));
        // A clean upgrade shows no dialog at all.
        QVERIFY(s.dialogs.messages.isEmpty());
    }

    // Rows for how the CAPA reply chooses the next command. Only a line whose first word is STLS
    // offers the upgrade: after "IMPLEMENTATION STLS" the engine instead logs on with AUTH PLAIN,
    // which it takes from the SASL line. A "-ERR" reply means no capabilities and falls back to
    // USER.
    void capabilitiesDecideTheWay_data() {
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<bool>("offersStls");
        QTest::addColumn<QString>("logOn"); // the first command without STLS
        const QString user = QStringLiteral("USER user@x.example");
        QTest::newRow("STLS listed") << QStringList{kCapabilitiesWithStls} << true << QString();
        // The reply arrives in three reads that split "top" and the closing ".\r\n". The keywords
        // are lower case and must still be recognised.
        QTest::newRow("lower case, in pieces")
            << QStringList{"+OK Capability list follows\r\nto", "p\r\nstls\r\n.", "\r\n"} << true
            << QString();
        QTest::newRow("STLS only as an argument")
            << QStringList{"+OK\r\nIMPLEMENTATION STLS\r\nSASL PLAIN\r\n.\r\n"} << false
            << QStringLiteral("AUTH PLAIN");
        QTest::newRow("no STLS") << QStringList{"+OK\r\nTOP\r\nUSER\r\n.\r\n"} << false << user;
        QTest::newRow("no CAPA at all") << QStringList{"-ERR unknown command\r\n"} << false << user;
    }
    void capabilitiesDecideTheWay() {
        QFETCH(QStringList, pieces);
        QFETCH(bool, offersStls);
        QFETCH(QString, logOn);
        Session s;
        // Stored consent keeps the plain-text question from blocking rows without STLS. The STLS
        // rows never reach it.
        AllowPlainText(kServer, 110);
        s.Start();
        s.Feed(QStringLiteral("+OK ready\r\n"));
        for (const QString& piece : pieces) {
            // Until the last piece, CAPA must stay the last command sent: nothing goes out before
            // the reply is complete.
            QCOMPARE(s.socket.Commands().last(), QStringLiteral("CAPA"));
            s.Feed(piece);
        }
        QCOMPARE(s.socket.Commands().last(), offersStls ? QStringLiteral("STLS") : logOn);
        // While STLS is pending the state stays Unknown. It becomes Unencrypted only when the
        // engine logs on without TLS.
        QCOMPARE(s.host.security,
                 offersStls ? ConnectionSecurity::Unknown : ConnectionSecurity::Unencrypted);
        QVERIFY(s.dialogs.messages.isEmpty());
    }

    // In the "agreed earlier" row a "No" answer is queued but never read, because the stored
    // consent skips the dialog.
    void noTlsAsksBeforeTheLogOn_data() {
        QTest::addColumn<bool>("agreedEarlier");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("logsOn");
        QTest::newRow("refused") << false << kNo << false;
        QTest::newRow("agreed") << false << kYes << true;
        QTest::newRow("agreed earlier") << true << kNo << true;
    }
    void noTlsAsksBeforeTheLogOn() {
        QFETCH(bool, agreedEarlier);
        QFETCH(int, answer);
        QFETCH(bool, logsOn);
        Session s;
        if (agreedEarlier) {
            // Stored under an upper-case host name, yet it must match kServer and land under the
            // lower-case key checked below.
            AllowPlainText(QStringLiteral("POP.X.example"), 110);
        }
        s.dialogs.QueueAnswer(answer);
        s.Start();
        s.Feed(QStringLiteral("+OK ready\r\n"));
        // A CAPA reply without STLS is what triggers the question before USER.
        s.Feed(QStringLiteral("+OK\r\nUSER\r\n.\r\n"));
        QCOMPARE(s.dialogs.messages.size(), agreedEarlier ? 0 : 1);
        if (!agreedEarlier) {
            QCOMPARE(s.dialogs.messages[0].text, PlainTextQuestion(kServer, 110));
            QVERIFY(s.dialogs.messages[0].text.startsWith(
                QStringLiteral("Der Server „pop.x.example“ (Port 110) bietet keine verschlüsselte "
                               "Verbindung an.")));
            QCOMPARE(s.dialogs.messages[0].style, kQuestionNoByDefault);
        }
        QCOMPARE(s.SentLogOn(), logsOn);
        // A refusal closes the socket. Consent keeps it open for the log-on.
        QCOMPARE(s.socket.open, logsOn);
        QCOMPARE(IsPlainTextAllowed(kServer, 110), logsOn);
        // Consent is saved as "1" under the per-server, per-port key. A refusal writes nothing.
        QCOMPARE(marelkon::GetAppSetting(QStringLiteral("PLAINTEXT_pop.x.example_110"), QString()),
                 logsOn ? QStringLiteral("1") : QString());
        QCOMPARE(s.host.security,
                 logsOn ? ConnectionSecurity::Unencrypted : ConnectionSecurity::Unknown);
        // Log-on stays disabled while an accepted session runs and is enabled again after a
        // refusal.
        QCOMPARE(s.host.logOnEnabled, !logsOn);
        // The consent is for this server only.
        QVERIFY(!IsPlainTextAllowed(kServer, 3125));
    }

    // Command-line mode stores nothing: the answers hold for this run only.
    void decisionsOfACommandLineRunAreNotSaved() {
        Session s;
        // Answers still count for later sessions of this engine object but are not written to the
        // settings.
        s.engine.SetSaveDecisions(false);
        s.dialogs.QueueAnswer(kYes);
        s.Start();
        s.Feed(QStringLiteral("+OK ready\r\n"));
        s.Feed(QStringLiteral("+OK\r\nUSER\r\n.\r\n"));
        QVERIFY(s.SentLogOn());
        // The session ends and a new one starts on the same engine. The earlier "yes" must still
        // apply.
        s.engine.AbortSession(QString());
        s.Start(); // the same run: not asked again
        s.Feed(QStringLiteral("+OK ready\r\n"));
        s.Feed(QStringLiteral("+OK\r\nUSER\r\n.\r\n"));
        // Still one message: the second session reused the first answer without asking.
        QCOMPARE(s.dialogs.messages.size(), 1);
        QCOMPARE(s.socket.Commands().last(), QStringLiteral("USER user@x.example"));

        // Second queued answer, for the certificate question that follows the STLS handshake.
        s.dialogs.QueueAnswer(kYes);
        s.UpToTheHandshake();
        s.engine.HandleCertificateProblem(Failing(kFingerprint));
        QCOMPARE(s.socket.certificateContinues, 1);
        QVERIFY(s.host.log.contains(
            QStringLiteral("Zertifikat von Ihnen für diesen Programmlauf angenommen")));
        // Neither the plain-text consent nor the fingerprint reached the settings. The settings
        // file was not even created.
        QVERIFY(!IsPlainTextAllowed(kServer, 110));
        QCOMPARE(AcceptedFingerprint(kServer, 110), QString());
        QVERIFY(
            !QFile::exists(s.sandbox.Settings().FilePath(KontoblickIdentity().settingsSection)));
    }

    void stlsNeverFallsBack_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("event"); // after the reply: 0 none, 1 failure, 2 close, 3 data
        QTest::addColumn<QString>("message");
        // The server offers STLS in CAPA but refuses the STLS command itself.
        QTest::newRow("STLS refused")
            << "-ERR not now\r\n"
            << 0
            << "Der Server bietet STLS an, lehnt die Verschlüsselung aber "
               "ab. Ohne Verschlüsselung wird Ihr Passwort nicht "
               "gesendet.";
        // Data that arrives in the same read right after the STLS "+OK" would be read before
        // encryption, so the engine must abort.
        QTest::newRow("plain text after the +OK")
            << "+OK Begin TLS\r\n+OK fake\r\n"
            << 0
            << "Der Server hat nach seiner Zusage zu STLS weitere unverschlüsselte Daten "
               "geschickt. Die Verbindung wird aus Sicherheitsgründen abgebrochen.";
        QTest::newRow("handshake fails")
            << "+OK Begin TLS\r\n"
            << 1
            << "Der Server bietet STLS an, die Verschlüsselung ist aber gescheitert: Die "
               "Verschlüsselung ließ sich nicht aushandeln (handshake failure). Ihr Passwort "
               "wurde nicht gesendet.";
        QTest::newRow("closed in the handshake")
            << "+OK Begin TLS\r\n"
            << 2
            << "Der POP3-Server hat die Verbindung beendet, bevor seine Antwort vollständig war.";
        // A reply fed while the handshake is running counts as plain text and ends the session.
        QTest::newRow("plain text in the handshake")
            << "+OK Begin TLS\r\n"
            << 3
            << "Der Server hat während der Aushandlung der Verschlüsselung unverschlüsselte Daten "
               "geschickt. Die Verbindung wird aus Sicherheitsgründen abgebrochen.";
    }
    void stlsNeverFallsBack() {
        QFETCH(QString, reply);
        QFETCH(int, event);
        QFETCH(QString, message);
        Session s;
        // Even the consent to plain text does not let a failed upgrade through.
        AllowPlainText(kServer, 110);
        s.Start();
        s.Feed(QStringLiteral("+OK ready\r\n"));
        s.Feed(kCapabilitiesWithStls);
        s.Feed(reply);
        // The event column picks what follows the reply: a TLS failure from the socket, a closed
        // connection, or more data.
        if (event == 1) {
            s.engine.HandleConnectionFailure(SocketFailure::Tls,
                                             QStringLiteral("handshake failure"));
        } else if (event == 2) {
            s.engine.HandleConnectionClosed();
        } else if (event == 3) {
            s.Feed(QStringLiteral("+OK\r\n"));
        }
        // Every row ends with exactly one error message with this style. No USER or PASS was sent,
        // the socket is closed, log-on is enabled again, the tick is stopped, and the state falls
        // back to Unknown.
        QCOMPARE(s.dialogs.messages.size(), 1);
        QCOMPARE(s.dialogs.messages[0].text, message);
        QCOMPARE(s.dialogs.messages[0].style, 16);
        QVERIFY(!s.SentLogOn());
        QVERIFY(!s.socket.open);
        QVERIFY(s.host.logOnEnabled);
        QVERIFY(!s.host.tickRunning);
        QCOMPARE(s.host.security, ConnectionSecurity::Unknown);
    }

    // "changed since" stores another fingerprint first: the question opens with a warning and
    // shows the old fingerprint, and "No" keeps the old one stored. "no certificate" passes an
    // empty fingerprint: there is no question, only an error listing the problems, and the session
    // stops even though "Yes" is queued.
    void certificateFailingTheCheck_data() {
        QTest::addColumn<bool>("implicitTls");
        QTest::addColumn<QString>("acceptedBefore");
        QTest::addColumn<QString>("fingerprint");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<bool>("goesOn");
        QTest::newRow("asked, accepted") << false << "" << kFingerprint << kYes << true << true;
        QTest::newRow("asked, accepted, POP3S")
            << true << "" << kFingerprint << kYes << true << true;
        QTest::newRow("asked, refused") << false << "" << kFingerprint << kNo << true << false;
        QTest::newRow("accepted earlier")
            << false << kFingerprint << kFingerprint << kNo << false << true;
        QTest::newRow("changed since")
            << true << kOtherFingerprint << kFingerprint << kNo << true << false;
        QTest::newRow("no certificate") << false << ""
                                        << "" << kYes << false << false;
    }
    void certificateFailingTheCheck() {
        QFETCH(bool, implicitTls);
        QFETCH(QString, acceptedBefore);
        QFETCH(QString, fingerprint);
        QFETCH(int, answer);
        QFETCH(bool, asks);
        QFETCH(bool, goesOn);
        Session s;
        // Port 995 opens with TLS by default, so Start(995) reaches the certificate check without
        // any greeting. Port 110 needs the STLS exchange first.
        const qint32 port = implicitTls ? 995 : 110;
        if (!acceptedBefore.isEmpty()) {
            AcceptFingerprint(kServer, port, acceptedBefore);
        }
        s.dialogs.QueueAnswer(answer);
        if (implicitTls) {
            s.Start(995);
        } else {
            s.UpToTheHandshake();
        }
        // Deciding on the certificate sends no command. Going on is seen only in the socket's
        // certificateContinues count.
        const qsizetype sentBefore = s.socket.sent.size();
        s.engine.HandleCertificateProblem(Failing(fingerprint));

        QCOMPARE(s.socket.certificateContinues, goesOn ? 1 : 0);
        QCOMPARE(s.socket.open, goesOn);
        QCOMPARE(s.socket.sent.size(), sentBefore);
        QCOMPARE(s.host.tickRunning, goesOn);
        // On going on, the presented fingerprint replaces any stored one. Otherwise the earlier
        // value, empty or not, stays unchanged.
        QCOMPARE(AcceptedFingerprint(kServer, port), goesOn ? fingerprint : acceptedBefore);
        // The stored value lives under "CERT_SHA256_" plus host and port, the same key serverKeys
        // checks.
        QCOMPARE(marelkon::GetAppSetting(QStringLiteral("CERT_SHA256_pop.x.example_%1").arg(port),
                                         QString()),
                 AcceptedFingerprint(kServer, port));
        if (asks) {
            QCOMPARE(s.dialogs.messages.size(), 1);
            const QString& question = s.dialogs.messages[0].text;
            QCOMPARE(s.dialogs.messages[0].style, kQuestionNoByDefault);
            QCOMPARE(question,
                     CertificateQuestion(Failing(fingerprint), kServer, port, acceptedBefore));
            QVERIFY(question.contains(
                QStringLiteral("- Es ist nicht für den Namen „pop.x.example“ ausgestellt.\r\n- Es "
                               "ist selbst ausgestellt")));
            // The fingerprint is shown in lines produced by FingerprintLines with CRLF between
            // them, under its own heading.
            QVERIFY(question.contains(QStringLiteral("SHA-256-Fingerabdruck:\r\n") +
                                      FingerprintLines(fingerprint, QStringLiteral("\r\n"))));
            QVERIFY(question.contains(QStringLiteral("Gültig bis: 17.05.2031")));
            // The warning opening appears only when a different fingerprint was stored before.
            QCOMPARE(question.startsWith(QStringLiteral("ACHTUNG: Der Server zeigt ein anderes "
                                                        "Zertifikat")),
                     !acceptedBefore.isEmpty());
            if (!acceptedBefore.isEmpty()) {
                QVERIFY(
                    question.contains(FingerprintLines(acceptedBefore, QStringLiteral("\r\n"))));
            }
        } else if (!goesOn) {
            QCOMPARE(s.dialogs.messages.size(), 1);
            QCOMPARE(s.dialogs.messages[0].style, 16);
            QVERIFY(s.dialogs.messages[0].text.contains(
                QStringLiteral("- Es ist nicht für den Namen „pop.x.example“ ausgestellt.")));
        } else {
            QVERIFY(s.dialogs.messages.isEmpty());
        }
        if (!goesOn) {
            QVERIFY(s.host.logOnEnabled);
            QVERIFY(!s.SentLogOn());
            return;
        }
        // Only once the handshake finishes does the security text note that the certificate was
        // accepted.
        s.engine.HandleEncrypted(Details());
        QCOMPARE(s.host.securityText,
                 QStringLiteral("Verschlüsselt (TLSv1.3, Zertifikat angenommen)"));
        QVERIFY(s.host.log.contains(QStringLiteral("Zertifikat von Ihnen angenommen ]")));
        // With implicit TLS the greeting arrives only after the handshake and then leads to CAPA
        // and USER. On the STLS path the repeat CAPA goes out right after encryption.
        if (implicitTls) {
            s.Feed(QStringLiteral("+OK ready\r\n"));
            QCOMPARE(s.socket.Commands().last(), QStringLiteral("CAPA"));
            s.Feed(QStringLiteral("+OK\r\nUSER\r\n.\r\n"));
            QCOMPARE(s.socket.Commands().last(), QStringLiteral("USER user@x.example"));
        } else {
            QCOMPARE(s.socket.Commands().last(), QStringLiteral("CAPA"));
        }
    }

    // Port 995 is implicit even when the setting lists only other ports. List entries may be split
    // by commas, blanks or semicolons, and any port listed becomes implicit.
    void implicitTlsPorts_data() {
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("implicitTls");
        QTest::newRow("995") << 995 << "" << true;
        QTest::newRow("995 with a setting") << 995 << "2995" << true;
        QTest::newRow("110") << 110 << "" << false;
        QTest::newRow("listed alone") << 12345 << "12345" << true;
        QTest::newRow("listed with others") << 12345 << "2000, 12345;40000" << true;
        QTest::newRow("not listed") << 1234 << "12345" << false;
    }
    void implicitTlsPorts() {
        QFETCH(int, port);
        QFETCH(QString, setting);
        QFETCH(bool, implicitTls);
        Session s;
        if (!setting.isEmpty()) {
            marelkon::SaveAppSetting(QStringLiteral("POP3S_PORTS"), setting);
        }
        s.Start(port);
        QCOMPARE(s.socket.connects[0].implicitTls, implicitTls);
        QCOMPARE(s.engine.ImplicitTls(), implicitTls);
        // The connect line in the log marks an implicit-TLS connection.
        QCOMPARE(s.host.log.contains(QStringLiteral(" (TLS-encrypted)\r\n")), implicitTls);
        // A greeting the backend let through before the handshake would be
        // plain text.
        s.Feed(QStringLiteral("+OK ready\r\n"));
        // In implicit mode a greeting before the handshake gets no reply and closes the socket. A
        // plain connection answers it with CAPA.
        QCOMPARE(s.socket.Commands(), implicitTls ? QStringList{} : QStringList{"CAPA"});
        QCOMPARE(s.socket.open, !implicitTls);
    }

    // The settings file as a user edits it: no quotes around the list.
    void handWrittenPortLists_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("problem"); // the entry named, or empty
        QTest::newRow("commas") << "POP3S_PORTS=2995,3995"
                                << "";
        QTest::newRow("commas and blanks") << "POP3S_PORTS=2995, 3995"
                                           << "";
        // Unquoted, a semicolon starts a comment in the settings file.
        QTest::newRow("semicolon, quoted") << "POP3S_PORTS=\"2995;3995\""
                                           << "";
        // A blank between ports also separates them, even without quotes.
        QTest::newRow("blanks") << "POP3S_PORTS=2995 3995"
                                << "";
        QTest::newRow("quoted") << "POP3S_PORTS=\"2995 , 3995\""
                                << "";
        // Each row names the first entry that is not a port number, or is empty when the whole
        // list is valid.
        QTest::newRow("a word") << "POP3S_PORTS=2995,pop3s"
                                << "pop3s";
        QTest::newRow("digits and letters") << "POP3S_PORTS=3995x"
                                            << "3995x";
        // 70000 and 0 lie outside the port range 1 to 65535 and are rejected like words.
        QTest::newRow("beyond 65535") << "POP3S_PORTS=70000"
                                      << "70000";
        QTest::newRow("port 0") << "POP3S_PORTS=0"
                                << "0";
    }
    void handWrittenPortLists() {
        QFETCH(QString, line);
        QFETCH(QString, problem);
        Session s;
        {
            // The file is written by hand, bypassing SaveAppSetting. The inner block closes it
            // before Start reads the settings.
            QFile file(s.sandbox.Settings().FilePath(KontoblickIdentity().settingsSection));
            QVERIFY(QDir().mkpath(QFileInfo(file).path()));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[General]\n" + line.toUtf8() + "\n");
        }
        // Port 3995 appears in every valid list, so each valid row must open with TLS.
        s.Start(3995);
        if (problem.isEmpty()) {
            QVERIFY(s.dialogs.messages.isEmpty());
            QVERIFY(s.socket.connects[0].implicitTls);
            return;
        }
        // A bad entry stops the session before any connection attempt and shows one message naming
        // the entry.
        QVERIFY(s.socket.connects.isEmpty());
        QCOMPARE(s.dialogs.messages.size(), 1);
        QVERIFY(s.dialogs.messages[0].text.startsWith(
            QStringLiteral("Die Einstellung „POP3S_PORTS“ enthält „%1“, das ist keine "
                           "Portnummer.")
                .arg(problem)));
    }

    void serverKeys_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("key");
        // Host names are lower-cased for the key.
        QTest::newRow("any case") << "Pop.X.Example" << 995 << "CERT_SHA256_pop.x.example_995";
        QTest::newRow("address") << "127.0.0.1" << 40123 << "CERT_SHA256_127.0.0.1_40123";
        // Characters outside a plain name are percent-encoded, non-ASCII ones by their UTF-8
        // bytes: "ü" becomes %C3%BC.
        QTest::newRow("odd characters") << "a b/ü" << 110 << "CERT_SHA256_a%20b%2F%C3%BC_110";
    }
    void serverKeys() {
        QFETCH(QString, server);
        QFETCH(int, port);
        QFETCH(QString, key);
        // Only the settings functions are used here, so a sandbox suffices without an engine.
        marelkon::testing::TestSandbox sandbox(KontoblickIdentity());
        QCOMPARE(FingerprintKey(server, port), key);
        // "CERT_SHA256_" is 12 characters, so mid(12) leaves "host_port". The plain-text key is
        // "PLAINTEXT_" followed by that same suffix.
        QCOMPARE(PlainTextKey(server, port), QStringLiteral("PLAINTEXT_") + key.mid(12));
        AcceptFingerprint(server, port, kFingerprint);
        QCOMPARE(marelkon::GetAppSetting(key, QString()), kFingerprint);
        // Keys include the port, so a fingerprint accepted for one port is unknown on the next.
        QCOMPARE(AcceptedFingerprint(server, port + 1), QString());
    }
};

// Runs without a GUI event loop. Every dialog goes through the FakeDialogs queue.
QTEST_GUILESS_MAIN(Pop3SecurityTest)
#include "tst_pop3_security.moc"
