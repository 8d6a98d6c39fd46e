// Requests to an "https" service: TLS from the first byte through nginx on
// port 443 (the port the address implies) with certificates of a throw-away
// authority that only this test trusts (SSL_CERT_FILE), certificates that
// fail the check and the question about them, a connection dropped after
// the request, the CONNECT tunnel through tinyproxy and the desktop's proxy.
// A plain listener on port 80 must never hear from Tarnpost. Everything runs
// in a network namespace of the test's own.
#include "marelkon/CertificateTexts.h"
#include "marelkon/CertificateTrust.h"
#include "marelkon/Dialogs.h"
#include "marelkon/testing/TestCertificates.h"
#include "marelkon/testing/TestSandbox.h"
#include "tarnpost/protocol/ReplyTexts.h"
#include "tarnpost/protocol/TransferFailures.h"
#include "tarnpost/testing/ConnectionTrap.h"
#include "tarnpost/testing/NginxTlsFront.h"
#include "tarnpost/testing/PrivateNetwork.h"
#include "tarnpost/testing/ServiceTestRig.h"
#include "tarnpost/testing/TinyproxyFixture.h"

#include <QTest>

#include <memory>

using namespace tarnpost;
using namespace tarnpost::testing;
using marelkon::testing::TestCertificates;
using Issued = TestCertificates::Issued;
namespace Answer = marelkon::MessageAnswer;

Q_DECLARE_METATYPE(tarnpost::AccessType)

namespace {

const QString kHost = QStringLiteral("localhost");
constexpr int kQuestionStyle = marelkon::MessageStyle::kQuestion | marelkon::MessageStyle::kYesNo |
                               marelkon::MessageStyle::kDefaultButton2;

// The service as the test serves it: the scripted server behind nginx.
struct HttpsRig {
    ServiceTestRig rig;
    NginxTlsFront front;

    bool Start(const Issued& certificate, quint16 port = 443,
               NginxTlsFront::Mode mode = NginxTlsFront::Mode::Stream) {
        const QString url = QStringLiteral("https://") + kHost +
                            (port == 443 ? QString() : u':' + QString::number(port));
        if (!rig.Start([&](ServiceSettings& settings) { settings.serviceUrl = url; })) {
            return false;
        }
        return front.Start({.certificateFile = certificate.certificateFile,
                            .keyFile = certificate.keyFile,
                            .port = port,
                            .upstreamPort = rig.server.Port(),
                            .mode = mode});
    }
};

} // namespace

class HttpsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY2(PrivateNetworkProblem().isEmpty(), qPrintable(PrivateNetworkProblem()));
        QVERIFY2(!NginxTlsFront::Executable().isEmpty(), "nginx is missing (Debian package nginx)");
        QVERIFY2(TinyproxyFixture::IsInstalled(),
                 "tinyproxy is missing (Debian package tinyproxy)");
        QString error;
        QVERIFY2(pki_.Create(&error), qPrintable(error));
        QVERIFY2(strangers_.Create(&error), qPrintable(error));
        const auto issue = [&](TestCertificates& authority, const QStringList& names,
                               bool selfSigned, Issued& into) {
            const auto issued = authority.Issue(names, selfSigned, &error);
            QVERIFY2(issued, qPrintable(error));
            into = *issued;
        };
        issue(pki_, {QStringLiteral("DNS:localhost"), QStringLiteral("IP:127.0.0.1")}, false,
              trusted_);
        issue(pki_, {QStringLiteral("DNS:woanders.example")}, false, otherName_);
        issue(pki_, {QStringLiteral("DNS:localhost")}, true, selfSigned_);
        issue(strangers_, {QStringLiteral("DNS:localhost")}, false, unknownAuthority_);
        // Only the test's authority is trusted, and no proxy from outside.
        qputenv("SSL_CERT_FILE", pki_.AuthorityFile().toUtf8());
        qunsetenv("SSL_CERT_DIR");
        for (const char* variable : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy",
                                     "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
            qunsetenv(variable);
        }
        QVERIFY(plainPort_.Listen(80));
        QVERIFY2(proxy_.Start(), qPrintable(proxy_.Log()));
    }

    void init() { sandbox_ = std::make_unique<marelkon::testing::TestSandbox>(); }
    void cleanup() {
        sandbox_.reset();
        // Not one connection to the plain port, whatever the test did.
        QCOMPARE(plainPort_.Connections(), 0);
    }

    void requestTravelsOverTls_data() {
        QTest::addColumn<quint16>("port");
        QTest::addColumn<QByteArray>("hostHeader");
        QTest::newRow("port 443 implied") << quint16(443) << QByteArray("localhost");
        QTest::newRow("port named") << quint16(8443) << QByteArray("localhost:8443");
    }
    void requestTravelsOverTls() {
        QFETCH(quint16, port);
        QFETCH(QByteArray, hostHeader);
        HttpsRig https;
        QVERIFY2(https.Start(trusted_, port), qPrintable(https.front.Log()));
        https.rig.server.QueueFields(QStringLiteral("0::a@tarnpost.example;"));
        https.rig.Commands().RequestMenuList();
        QVERIFY(https.rig.WaitUntilIdle());
        QVERIFY(https.rig.host.dialogs.messages.isEmpty());
        QCOMPARE(https.rig.host.savedMenuLists, QStringList{QStringLiteral("a@tarnpost.example;")});
        // The bytes nginx took the TLS off: one request, as sent.
        QCOMPARE(https.rig.server.Requests().size(), 1);
        QCOMPARE(https.rig.server.Requests()[0].headers.value("host"), hostHeader);
        QCOMPARE(https.rig.server.Requests()[0].CommandAndValues().value(0),
                 QStringLiteral("list"));
    }

    // Nothing is sent before the user trusts the certificate; "Nein" ends in
    // the communication error, "Ja" keeps the fingerprint and sends.
    void certificateThatFailsTheCheck_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("reason");
        QTest::newRow("self-signed")
            << QStringLiteral("selfSigned") << QStringLiteral("Es ist selbst ausgestellt");
        QTest::newRow("unknown authority")
            << QStringLiteral("unknownAuthority")
            << QStringLiteral("Sein Aussteller ist keine bekannte vertrauenswürdige Stelle.");
        QTest::newRow("other name")
            << QStringLiteral("otherName")
            << QStringLiteral("Es ist nicht für den Namen „localhost“ ausgestellt.");
    }
    void certificateThatFailsTheCheck() {
        QFETCH(QString, which);
        QFETCH(QString, reason);
        const Issued& certificate = which == u"selfSigned"         ? selfSigned_
                                    : which == u"unknownAuthority" ? unknownAuthority_
                                                                   : otherName_;
        const QString fingerprint = TestCertificates::Fingerprint(certificate.certificateFile);
        HttpsRig https;
        QVERIFY2(https.Start(certificate), qPrintable(https.front.Log()));
        FakeProtocolHost& host = https.rig.host;

        https.rig.server.QueueFields(QStringLiteral("0"));
        host.dialogs.QueueAnswer(Answer::kNo);
        https.rig.Commands().RequestNewPassword();
        QVERIFY(https.rig.WaitUntilIdle());
        QVERIFY(https.rig.server.Requests().isEmpty());
        QCOMPARE(host.dialogs.messages.size(), 2);
        const QString question = host.dialogs.messages[0].text;
        QCOMPARE(host.dialogs.messages[0].style, kQuestionStyle);
        QVERIFY2(question.contains(reason), qPrintable(question));
        QVERIFY(question.contains(marelkon::FingerprintLines(fingerprint, QStringLiteral("\r\n"))));
        QVERIFY(question.contains(QStringLiteral("„localhost“ (Port 443)")));
        QVERIFY(!question.contains(QStringLiteral("ACHTUNG")));
        const QString refused = host.dialogs.messages[1].text;
        QCOMPARE(host.dialogs.messages[1].style, 17);
        QVERIFY2(refused.startsWith(CommunicationErrorText(QString()).section(u'\r', 0, 0)),
                 qPrintable(refused));
        QVERIFY(refused.contains(QStringLiteral("Das Zertifikat des Servers „localhost“ (Port "
                                                "443) hat die Prüfung nicht bestanden:\r\n- ")));
        QVERIFY(refused.contains(reason));
        QVERIFY(refused.contains(QStringLiteral("Ihr Passwort wurde nicht gesendet.")));
        QCOMPARE(host.statusPanel, StatusText::kCommunicationError);
        QVERIFY(marelkon::AcceptedCertificateFingerprint(kHost, 443).isEmpty());

        // "Ja": kept in the settings as Kontoblick keeps it, and sent once.
        host.dialogs.messages.clear();
        host.dialogs.QueueAnswer(Answer::kYes);
        https.rig.Commands().RequestNewPassword();
        QVERIFY(https.rig.WaitUntilIdle());
        QCOMPARE(host.dialogs.messages.size(), 1);
        QCOMPARE(host.dialogs.messages[0].style, kQuestionStyle);
        QCOMPARE(marelkon::GetAppSetting(QStringLiteral("CERT_SHA256_localhost_443"), QString()),
                 fingerprint);
        QCOMPARE(https.rig.server.Requests().size(), 1);
        QCOMPARE(host.statusPanel, QStringLiteral("Passwort wurde angefordert."));

        // The next request goes through without a question.
        https.rig.server.QueueFields(QStringLiteral("0"));
        https.rig.Commands().RequestNewPassword();
        QVERIFY(https.rig.WaitUntilIdle());
        QCOMPARE(host.dialogs.messages.size(), 1);
        QCOMPARE(https.rig.server.Requests().size(), 2);
    }

    // A certificate other than the trusted one asks again, with a warning.
    void changedCertificateAsksAgain() {
        const QString trustedBefore = TestCertificates::Fingerprint(selfSigned_.certificateFile);
        marelkon::AcceptCertificateFingerprint(kHost, 443, trustedBefore);
        HttpsRig https;
        QVERIFY2(https.Start(unknownAuthority_), qPrintable(https.front.Log()));
        https.rig.host.dialogs.QueueAnswer(Answer::kNo);
        https.rig.Commands().RequestNewPassword();
        QVERIFY(https.rig.WaitUntilIdle());
        QVERIFY(https.rig.server.Requests().isEmpty());
        const QString question = https.rig.host.dialogs.messages.value(0).text;
        QVERIFY2(question.startsWith(QStringLiteral("ACHTUNG: Der Server zeigt ein anderes "
                                                    "Zertifikat")),
                 qPrintable(question));
        QVERIFY(
            question.contains(marelkon::FingerprintLines(trustedBefore, QStringLiteral("\r\n"))));
        QCOMPARE(marelkon::AcceptedCertificateFingerprint(kHost, 443), trustedBefore);
    }

    // The service did the work but the connection broke before the answer:
    // over TLS too the request is not sent again, only looked up with a "list".
    void droppedConnectionSendsOnce() {
        HttpsRig https;
        QVERIFY2(https.Start(trusted_), qPrintable(https.front.Log()));
        https.rig.server.Queue({.body = {}, .drop = true});
        https.rig.server.QueueFields(QStringLiteral("0:x:andere@tarnpost.example;\n"));
        https.rig.host.newAddress = {QStringLiteral("einmal"), QStringLiteral("tarnpost.example"),
                                     QStringLiteral("Zweck"), QString()};
        https.rig.Commands().RequestAdd();
        QVERIFY(https.rig.WaitUntilIdle());
        QTest::qWait(200); // a repeat would arrive within milliseconds
        QCOMPARE(https.rig.server.Requests().size(), 2);
        QCOMPARE(https.rig.server.Requests()[0].CommandAndValues().value(0), QStringLiteral("add"));
        QCOMPARE(https.rig.server.Requests()[1].CommandAndValues().value(0),
                 QStringLiteral("list"));
        QCOMPARE(https.rig.host.dialogs.messages.size(), 1);
        QCOMPARE(https.rig.host.dialogs.messages[0].text,
                 CommunicationErrorText(
                     QStringLiteral("2: Verbindung vom Server vorzeitig geschlossen")));
        QVERIFY(https.rig.host.purposeNotes.isEmpty());
    }

    // The named proxy sees only CONNECT; the service sees the request
    // without the proxy's Via header, because it went through the tunnel.
    void throughProxyTunnel_data() {
        QTest::addColumn<bool>("useLogin");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("problem"); // empty: the request passes
        QTest::newRow("log-on") << true << QStringLiteral("geheim") << QString();
        QTest::newRow("wrong password")
            << true << QStringLiteral("falsch")
            << QStringLiteral("Der Proxy hat die Anmeldung abgelehnt. Bitte prüfen Sie Name und "
                              "Passwort für den Proxy auf der Seite „Optionen“.");
        QTest::newRow("no log-on")
            << false << QString()
            << QStringLiteral("407: Der Proxy verlangt eine Anmeldung. Bitte kreuzen Sie auf der "
                              "Seite „Optionen“ „Mit Anmeldung“ an und tragen Sie Name und "
                              "Passwort ein.");
    }
    void throughProxyTunnel() {
        QFETCH(bool, useLogin);
        QFETCH(QString, password);
        QFETCH(QString, problem);
        HttpsRig https;
        QVERIFY2(https.Start(trusted_), qPrintable(https.front.Log()));
        https.rig.host.proxy = {.useProxy = true,
                                .proxyName = QStringLiteral("127.0.0.1"),
                                .proxyPort = QString::number(proxy_.Port()),
                                .useLogin = useLogin,
                                .loginName = QStringLiteral("nutzer"),
                                .loginPassword = password};
        const qsizetype connectsBefore = proxy_.Log().count(QStringLiteral("CONNECT"));
        https.rig.server.QueueFields(QStringLiteral("0"));
        https.rig.Commands().RequestNewPassword();
        QVERIFY(https.rig.WaitUntilIdle());
        QVERIFY(proxy_.Log().count(QStringLiteral("CONNECT")) > connectsBefore);
        if (problem.isEmpty()) {
            QVERIFY2(https.rig.host.dialogs.messages.isEmpty(),
                     qPrintable(https.rig.host.dialogs.messages.value(0).text));
            QCOMPARE(https.rig.server.Requests().size(), 1);
            QVERIFY(!https.rig.server.Requests()[0].headers.contains("via"));
        } else {
            QVERIFY(https.rig.server.Requests().isEmpty());
            QCOMPARE(https.rig.host.dialogs.messages.size(), 1);
            QVERIFY2(https.rig.host.dialogs.messages[0].text.contains(problem),
                     qPrintable(https.rig.host.dialogs.messages[0].text));
        }
    }

    // The desktop's proxy: the environment's variables, with no_proxy; the
    // direct way ignores them.
    void desktopProxy_data() {
        QTest::addColumn<AccessType>("accessType");
        QTest::addColumn<QByteArray>("noProxy");
        QTest::addColumn<bool>("tunnelled");
        QTest::newRow("system settings") << AccessType::SystemSettings << QByteArray() << true;
        QTest::newRow("system settings, no_proxy")
            << AccessType::SystemSettings << QByteArray("example.org,localhost") << false;
        QTest::newRow("direct") << AccessType::Direct << QByteArray() << false;
    }
    void desktopProxy() {
        QFETCH(AccessType, accessType);
        QFETCH(QByteArray, noProxy);
        QFETCH(bool, tunnelled);
        HttpsRig https;
        QVERIFY2(https.Start(trusted_), qPrintable(https.front.Log()));
        https.rig.server.QueueFields(QStringLiteral("0"));
        qputenv("https_proxy",
                "http://nutzer:geheim@127.0.0.1:" + QByteArray::number(proxy_.Port()));
        if (!noProxy.isEmpty()) {
            qputenv("no_proxy", noProxy);
        }
        const qsizetype connectsBefore = proxy_.Log().count(QStringLiteral("CONNECT"));
        CurlHttpTransfer transfer;
        TransferSettings settings;
        settings.accessType = accessType;
        transfer.ApplySettings(settings);
        QList<int> states;
        transfer.SetStateHandler([&](int state) { states.append(state); });
        transfer.Execute(QStringLiteral("https://localhost/?tpq-a7c3k9x2&reqpw&ich@example.org"));
        const bool ended = QTest::qWaitFor([&] { return !states.isEmpty(); }, 10000);
        qunsetenv("https_proxy");
        qunsetenv("no_proxy");
        QVERIFY(ended);
        QCOMPARE(states, QList<int>{TransferState::kResponseCompleted});
        QCOMPARE(https.rig.server.Requests().size(), 1);
        QCOMPARE(proxy_.Log().count(QStringLiteral("CONNECT")) > connectsBefore, tunnelled);
    }

private:
    TestCertificates pki_;
    TestCertificates strangers_; // an authority nobody trusts
    Issued trusted_;
    Issued otherName_;
    Issued selfSigned_;
    Issued unknownAuthority_;
    ConnectionTrap plainPort_;
    TinyproxyFixture proxy_{QStringLiteral("nutzer"), QStringLiteral("geheim")};
    std::unique_ptr<marelkon::testing::TestSandbox> sandbox_;
};

TARNPOST_PRIVATE_NETWORK_TEST_MAIN(HttpsTest)
#include "tst_https.moc"
