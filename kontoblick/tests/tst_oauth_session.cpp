// The OAuth2 log-on for real: the program's window with the account chosen
// on the command line, a browser (BROWSER: curl following the provider's
// redirect with the user's consent), the stand-in provider behind TLS, and
// Dovecot checking the access tokens with the provider (passdb oauth2) over
// POP3S. First log-on, a token that expires, one the server refuses, a
// revoked refresh token, and a password account beside the OAuth2 one.
#include "Accounts.h"
#include "KontoblickIdentity.h"
#include "LoopbackRedirectListener.h"
#include "MainWindow.h"
#include "ServerTrust.h"
#include "kontoblick/testing/DovecotServer.h"
#include "kontoblick/testing/OAuthTestAuthorization.h"
#include "kontoblick/testing/OAuthTestProvider.h"
#include "kontoblick/testing/StartServer.h"
#include "kontoblick/testing/TlsFront.h"
#include "kontoblick/testing/TrustedTestAuthority.h"
#include "kontoblick/testing/WindowFakes.h"
#include "marelkon/Dialogs.h"
#include "marelkon/NetState.h"
#include "marelkon/SettingsStore.h"
#include "marelkon/Shell.h"
#include "marelkon/testing/FakeDialogs.h"
#include "marelkon/testing/FakeNetState.h"
#include "marelkon/testing/FakeShell.h"
#include "marelkon/testing/TestCertificates.h"
#include "marelkon/testing/TestSandbox.h"

#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace kontoblick;
using namespace kontoblick::testing;
using marelkon::testing::TestCertificates;

namespace {

constexpr int kWaitMs = 30000;
const QString kUser = QStringLiteral("kontoblick");
const QString kClientId = QStringLiteral("kontoblick-test");

QByteArray Message(int n) {
    return "From: a@x.example\r\nTo: b@x.example\r\nSubject: Nachricht " + QByteArray::number(n) +
           "\r\n\r\nText\r\n";
}

// Sets BROWSER for the test's life.
class ScriptedBrowser {
public:
    explicit ScriptedBrowser(const QString& authorityFile) {
        script_ = dir_.filePath(QStringLiteral("browser.sh"));
        QFile file(script_);
        if (file.open(QIODevice::WriteOnly)) {
            // The user consents at once: follow the provider's redirect to
            // the loopback listener and show its page.
            file.write("#!/bin/sh\nexec curl -sS --noproxy '*' --max-time 20 --cacert '" +
                       QFile::encodeName(authorityFile) + "' -L -o '" +
                       QFile::encodeName(dir_.filePath(QStringLiteral("seite.html"))) +
                       "' \"$1\"\n");
        }
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("BROWSER", QFile::encodeName(script_));
    }
    ~ScriptedBrowser() { qunsetenv("BROWSER"); }
    ScriptedBrowser(const ScriptedBrowser&) = delete;
    ScriptedBrowser& operator=(const ScriptedBrowser&) = delete;

    // The page the browser showed last.
    QString Page() const {
        QFile file(dir_.filePath(QStringLiteral("seite.html")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QTemporaryDir dir_;
    QString script_;
};

} // namespace

class OAuthSessionTest : public QObject {
    Q_OBJECT
private:
    TestCertificates pki_;
    TestCertificates::Issued certificate_;

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(pki_.Create(&error), qPrintable(error));
        const auto issued = pki_.Issue({QStringLiteral("IP:127.0.0.1")}, false, &error);
        QVERIFY2(issued, qPrintable(error));
        certificate_ = *issued;
    }

    void browserLogOnRefreshAndAccounts() {
        kontoblick::testing::WindowFakes fakes;
        const auto& dialogs = fakes.dialogs;
        TrustedTestAuthority trust(pki_.AuthorityFile());
        ScriptedBrowser browser(pki_.AuthorityFile());

        OAuthTestProvider provider;
        QString error;
        QVERIFY2(provider.Start(&error), qPrintable(error));
        OAuthTestAuthorization authorization(provider, kUser, kClientId);
        TlsFront front;
        QVERIFY2(front.Start(provider.Port(), certificate_.certificateFile, certificate_.keyFile,
                             &error),
                 qPrintable(error));

        DovecotServer::Options options;
        options.user = kUser;
        options.certificateFile = certificate_.certificateFile;
        options.keyFile = certificate_.keyFile;
        options.mechanisms = QStringLiteral("plain xoauth2 oauthbearer");
        options.oauth2Settings = provider.DovecotSettings();
        DovecotServer dovecot(options);
        dovecot.AddMessage(Message(1));
        dovecot.AddMessage(Message(2));
        START_SERVER(dovecot);

        // Two kept accounts: OAuth2 at "Microsoft" (whose endpoints the
        // settings point here) and a password account, both on this server.
        marelkon::SaveAppSetting(kImplicitTlsPortsKey, QString::number(dovecot.TlsPort()));
        marelkon::SaveAppSetting(QStringLiteral("OAuth2_microsoft_AuthorizeUrl"),
                                 front.BaseUrl() + QStringLiteral("/authorize"));
        marelkon::SaveAppSetting(QStringLiteral("OAuth2_microsoft_TokenUrl"),
                                 front.BaseUrl() + QStringLiteral("/token"));
        marelkon::SaveAppSetting(QStringLiteral("OAuth2_microsoft_ClientId"), kClientId);
        AccountBook book;
        book.Load();
        const Account outlook = book.Save({0, QStringLiteral("Outlook"),
                                           QStringLiteral("microsoft"), QStringLiteral("127.0.0.1"),
                                           dovecot.TlsPort(), kUser, LogOnMethod::OAuth2, false});
        const Account withPassword = book.Save({0, QStringLiteral("Mit Passwort"), kOtherServerId,
                                                QStringLiteral("127.0.0.1"), dovecot.TlsPort(),
                                                kUser, LogOnMethod::Password, false});
        book.Password(withPassword.slot).Save(dovecot.Password());
        // Tokens that end within the margin are renewed before use.
        authorization.SetAccessLifetime(30);

        MainWindow window;
        // Each session reads the two messages anew into the emptied list.
        const auto readThrough = [&window] {
            QTRY_VERIFY_WITH_TIMEOUT(window.Engine().ListComplete() &&
                                         window.Engine().CurrentStep() == Step::kScanListing &&
                                         window.List().rowCount() == 2,
                                     kWaitMs);
            QCOMPARE(window.List().rowCount(), 2);
            window.List().Clear();
        };

        // First log-on: in the browser, chosen by name on the command line.
        window.Load({QStringLiteral("outlook")});
        QVERIFY(window.CommandLineMode());
        readThrough();
        QCOMPARE(authorization.CodesExchanged(), 1);
        QVERIFY(browser.Page().contains(QStringLiteral("Sie können dieses Fenster schließen.")));
        QVERIFY2(dialogs.messages.isEmpty(), qPrintable(dialogs.messages.value(0).text));
        marelkon::PasswordSetting& refresh = book.RefreshToken(outlook.slot);
        refresh.Load();
        QTRY_VERIFY(refresh.IsLoaded());
        QVERIFY(!refresh.Text().isEmpty());
        QVERIFY(!window.Engine().Log().Text().contains(refresh.Text()));

        // The token is about to expire: renewed silently before the log-on.
        window.AccountSession().Start(outlook, std::nullopt, false);
        readThrough();
        QCOMPARE(authorization.Refreshes(), 1);
        QCOMPARE(authorization.CodesExchanged(), 1);

        // The server refuses a token that is still in date (revoked): one
        // silent refresh and the log-on again.
        authorization.SetAccessLifetime(3600);
        window.AccountSession().Start(outlook, std::nullopt, false);
        readThrough();
        QCOMPARE(authorization.Refreshes(), 2);
        provider.RevokeAccessTokensOf(kUser);
        window.AccountSession().Start(outlook, std::nullopt, false);
        readThrough();
        QCOMPARE(authorization.Refreshes(), 3);
        QCOMPARE(authorization.CodesExchanged(), 1);
        QVERIFY2(dialogs.messages.isEmpty(), qPrintable(dialogs.messages.value(0).text));

        // The password account beside it; the OAuth2 one's token stays its own.
        window.AccountSession().Start(withPassword, std::nullopt, false);
        readThrough();
        QCOMPARE(authorization.Refreshes(), 3);

        // The refresh token revoked too: explained, then the browser again.
        authorization.RevokeRefreshTokens();
        provider.RevokeAccessTokensOf(kUser);
        window.AccountSession().Start(outlook, std::nullopt, false);
        readThrough();
        QCOMPARE(authorization.CodesExchanged(), 2);
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages.first().style, 64);
        QVERIFY(dialogs.messages.first().text.startsWith(
            QStringLiteral("Ihre gespeicherte Anmeldung bei Outlook.com / Microsoft 365 gilt "
                           "nicht mehr")));
        QVERIFY2(authorization.Problems().size() == 1,
                 qPrintable(authorization.Problems().join(u'\n')));
    }

    // The loopback listener is outside input: a flood of idle connections
    // and an overlong head do not keep the browser's redirect out.
    void listenerWithstandsIdleAndOverlongConnections() {
        LoopbackRedirectListener listener;
        int served = 0;
        QString error;
        const quint16 port = listener.Listen(
            [&served](const QString& target) {
                ++served;
                return RedirectPage{200, "ok", target == u"/?fertig"};
            },
            60, &error);
        QVERIFY2(port != 0, qPrintable(error));
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        for (int i = 0; i < 20; ++i) {
            idle.push_back(std::make_unique<QTcpSocket>());
            idle.back()->connectToHost(QHostAddress::LocalHost, port);
        }
        QTcpSocket overlong;
        overlong.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(overlong.waitForConnected(5000));
        overlong.write("GET /" + QByteArray(LoopbackRedirectListener::kMaxRequestBytes, 'a'));
        QTRY_COMPARE_WITH_TIMEOUT(overlong.state(), QAbstractSocket::UnconnectedState, 5000);
        // The idle ones are cut after their time; then the redirect comes in.
        QTRY_COMPARE_WITH_TIMEOUT(listener.OpenConnections(), 0,
                                  (LoopbackRedirectListener::kConnectionSeconds + 5) * 1000);
        QTcpSocket redirect;
        QByteArray answer;
        connect(&redirect, &QTcpSocket::readyRead, this, [&] { answer += redirect.readAll(); });
        redirect.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(redirect.waitForConnected(5000));
        redirect.write("GET /?fertig HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QTRY_VERIFY(answer.endsWith("\r\n\r\nok"));
        QVERIFY(answer.startsWith("HTTP/1.1 200 OK\r\n"));
        QVERIFY(answer.contains("Connection: close\r\n"));
        QCOMPARE(served, 1);
        QVERIFY(!listener.IsListening());
    }
};

QTEST_MAIN(OAuthSessionTest)
#include "tst_oauth_session.moc"
