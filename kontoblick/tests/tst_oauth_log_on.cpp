// The OAuth2 log-on without a network: the browser request with PKCE and
// state, the redirect checks, the token forms, the tokens in memory, the
// silent refresh and the way back to the browser when a token is refused.
#include "KontoblickIdentity.h"
#include "OAuthLogOn.h"
#include "marelkon/Dialogs.h"
#include "marelkon/testing/FakeDialogs.h"
#include "marelkon/testing/TestSandbox.h"

#include <QCryptographicHash>
#include <QTest>
#include <QUrlQuery>

using namespace kontoblick;

namespace {

// Stands in for the network, the listener and the browser. It records each URL opened and each
// token form posted so the test can check them, and it answers from its fields.
struct FakeTransport final : OAuthTransport {
    quint16 ListenForRedirect(QString* failure) override {
        // Port 0 reports failure with a text, as the "noport" case uses.
        if (port == 0) {
            *failure = QStringLiteral("kein Port frei");
        }
        // `listening` tracks whether the flow has a listener open; several tests check that it is
        // closed at the end.
        listening = port != 0;
        return port;
    }
    void StopListening() override { listening = false; }
    bool OpenBrowser(const QUrl& url) override {
        opened.append(url);
        return browserStarts;
    }
    void PostToken(const QUrl& endpoint, const QByteArray& form) override {
        // The form is parsed back into a query so that single fields can be compared decoded.
        posts.append({endpoint, QUrlQuery(QString::fromLatin1(form))});
    }
    void CancelTokenRequest() override { ++cancels; }

    quint16 port = 43123;
    bool listening = false;
    bool browserStarts = true;
    QList<QUrl> opened;
    QList<QPair<QUrl, QUrlQuery>> posts;
    int cancels = 0;
};

// Records what the flow reports: each access token handed out, each change of the stored refresh
// token (an empty string when it is dropped), how often the attempt ended, and the last status
// text.
struct RecordingOutcome final : OAuthOutcome {
    void AccessTokenReady(const QString& token) override { tokens.append(token); }
    void RefreshTokenChanged(const QString& token) override { refreshTokens.append(token); }
    void OAuthEnded() override { ++ended; }
    void ShowOAuthStatus(const QString& text) override { status = text; }
    QStringList tokens;
    QStringList refreshTokens;
    int ended = 0;
    QString status;
};

// The third value holds the authorize URL, the token URL and a scope of two blank-separated
// entries. The failure cases clear clientId or swap tokenUrl.
OAuthClient TestClient() {
    return {QStringLiteral("microsoft"),
            QStringLiteral("Outlook.com / Microsoft 365"),
            {QStringLiteral("https://login.example/authorize"),
             QStringLiteral("https://login.example/token"),
             QStringLiteral("https://outlook.office.com/POP.AccessAsUser.All offline_access"),
             {}},
            QStringLiteral("kontoblick-id"),
            {}};
}

// Builds a token endpoint reply in JSON with both tokens and the lifetime in seconds.
QByteArray Tokens(const QByteArray& access, const QByteArray& refresh, int expiresIn = 3600) {
    return "{\"token_type\":\"Bearer\",\"access_token\":\"" + access + "\",\"refresh_token\":\"" +
           refresh + "\",\"expires_in\":" + QByteArray::number(expiresIn) + '}';
}

// Decodes fully so that %20 and other escapes compare as plain text.
QString Value(const QUrlQuery& query, const char* name) {
    return query.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
}

// A fixed clock in seconds. The flow gets the time with each call, so token lifetimes are exact in
// these tests.
constexpr qint64 kNow = 1'800'000'000;

// Members are built in order: the sandbox, then the fake dialogs that ScopedService registers for
// the life of the rig, then transport and outcome, which the flow is given and which must
// therefore exist before it. The random source returns `count` copies of one letter, with a new
// letter for each draw, so state and verifier are fixed and differ from each other.
struct Rig {
    marelkon::testing::TestSandbox sandbox{KontoblickIdentity()};
    marelkon::testing::FakeDialogs dialogs;
    marelkon::ScopedService<marelkon::Dialogs> dialogsScope{dialogs};
    FakeTransport transport;
    RecordingOutcome outcome;
    int draws = 0;
    OAuthLogOn flow{transport, outcome, [this](int count) {
                        return QByteArray(count, char('A' + draws++));
                    }};

    // The browser comes back with the code of the last opened request.
    RedirectPage Consent(const QString& code = QStringLiteral("der-code")) {
        // Reads the state of the last opened request, so the reply passes the state check.
        const QUrlQuery asked(transport.opened.last());
        return flow.HandleRedirectRequest(QStringLiteral("/?code=") + code +
                                          QStringLiteral("&state=") + Value(asked, "state"));
    }
    // Collects the texts of all message boxes shown so far.
    QStringList MessageTexts() const {
        QStringList texts;
        for (const auto& message : dialogs.messages) {
            texts.append(message.text);
        }
        return texts;
    }
};

} // namespace

// Each slot builds its own Rig, so no token or listener carries over.
class OAuthLogOnTest : public QObject {
    Q_OBJECT
private slots:
    // An account with no refresh token must go to the browser: the flow starts listening and opens
    // the authorize URL.
    void firstLogOnInTheBrowser() {
        Rig rig;
        rig.flow.SetAccount(QStringLiteral("a"), TestClient(), QStringLiteral("ich@outlook.de"),
                            {});
        rig.flow.RequestAccessToken(kNow);
        QVERIFY(rig.transport.listening);
        QCOMPARE(rig.transport.opened.size(), 1);
        const QUrl opened = rig.transport.opened.first();
        QCOMPARE(opened.host(), QStringLiteral("login.example"));
        // Blanks of the scope as %20: a "+" would be read as a blank by some
        // and as a plus by others.
        QVERIFY(opened.toString(QUrl::FullyEncoded)
                    .contains(QStringLiteral("POP.AccessAsUser.All%20offline_access")));
        const QUrlQuery asked(opened);
        QCOMPARE(Value(asked, "response_type"), QStringLiteral("code"));
        QCOMPARE(Value(asked, "client_id"), QStringLiteral("kontoblick-id"));
        // The redirect URI points at the local listener's port.
        QCOMPARE(Value(asked, "redirect_uri"), QStringLiteral("http://127.0.0.1:43123/"));
        QCOMPARE(Value(asked, "code_challenge_method"), QStringLiteral("S256"));
        // login_hint passes on the account address given to SetAccount.
        QCOMPARE(Value(asked, "login_hint"), QStringLiteral("ich@outlook.de"));
        QCOMPARE(Value(asked, "state").size(), 22);
        QVERIFY(rig.outcome.status.contains(QStringLiteral("im Browser")));

        // Other requests to the listener do not end the wait.
        const RedirectPage favicon = rig.flow.HandleRedirectRequest(QStringLiteral("/favicon.ico"));
        QCOMPARE(favicon.status, 404);
        QVERIFY(!favicon.done);
        // A wrong state gives 400, and so does a missing state. No token request goes out.
        const RedirectPage forged =
            rig.flow.HandleRedirectRequest(QStringLiteral("/?code=boese&state=fremd"));
        QCOMPARE(forged.status, 400);
        QVERIFY(!forged.done);
        QVERIFY(rig.flow.HandleRedirectRequest(QStringLiteral("/?code=boese")).status == 400);
        QVERIFY(rig.transport.posts.isEmpty());

        const RedirectPage page = rig.Consent();
        QVERIFY(page.done);
        QCOMPARE(page.status, 200);
        QVERIFY(QString::fromUtf8(page.html).contains(
            QStringLiteral("Sie können dieses Fenster schließen.")));
        // The listener closes once a valid redirect arrives.
        QVERIFY(!rig.transport.listening);

        QCOMPARE(rig.transport.posts.size(), 1);
        // The code goes to the token URL with the same redirect URI that was in the browser
        // request.
        const auto& [endpoint, form] = rig.transport.posts.first();
        QCOMPARE(endpoint, QUrl(QStringLiteral("https://login.example/token")));
        QCOMPARE(Value(form, "grant_type"), QStringLiteral("authorization_code"));
        QCOMPARE(Value(form, "code"), QStringLiteral("der-code"));
        QCOMPARE(Value(form, "redirect_uri"), QStringLiteral("http://127.0.0.1:43123/"));
        // No client secret is sent; the verifier below proves that the request came from the same
        // flow.
        QVERIFY(!form.hasQueryItem(QStringLiteral("client_secret")));
        // The verifier answers the challenge (RFC 7636, S256).
        const QByteArray verifier = Value(form, "code_verifier").toLatin1();
        // RFC 7636 allows 43 to 128 characters, and this verifier is 43 long.
        QCOMPARE(verifier.size(), 43);
        // The challenge in the browser request must equal the unpadded base64url form of the
        // verifier's SHA-256.
        QCOMPARE(QString::fromLatin1(
                     QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                         .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)),
                 Value(asked, "code_challenge"));

        // The reply carries the status, the body and a transport error text. A 200 with both
        // tokens hands out the access token and reports the new refresh token.
        rig.flow.HandleTokenReply({200, Tokens("zugang-1", "erneuern-1"), {}}, kNow);
        QCOMPARE(rig.outcome.tokens, QStringList{QStringLiteral("zugang-1")});
        QCOMPARE(rig.outcome.refreshTokens, QStringList{QStringLiteral("erneuern-1")});
        QVERIFY(rig.dialogs.messages.isEmpty());
        QVERIFY(!rig.flow.Busy());
    }

    // The token in memory serves until shortly before its end; then the
    // refresh token gets a new one without the browser.
    void tokenInMemoryThenSilentRefresh() {
        // A stored refresh token lets the flow skip the browser and post a refresh_token grant at
        // once.
        Rig rig;
        rig.flow.SetAccount(QStringLiteral("a"), TestClient(), {}, QStringLiteral("erneuern-0"));
        rig.flow.RequestAccessToken(kNow);
        QVERIFY(rig.transport.opened.isEmpty());
        QCOMPARE(rig.transport.posts.size(), 1);
        const QUrlQuery form = rig.transport.posts.last().second;
        QCOMPARE(Value(form, "grant_type"), QStringLiteral("refresh_token"));
        QCOMPARE(Value(form, "refresh_token"), QStringLiteral("erneuern-0"));
        // A provider that keeps the refresh token sends none back.
        rig.flow.HandleTokenReply(
            {200, "{\"token_type\":\"bearer\",\"access_token\":\"z1\",\"expires_in\":\"600\"}", {}},
            kNow);
        // The lower-case token type and an expires_in given as a string are both accepted. A reply
        // without a refresh token reports no change.
        QCOMPARE(rig.outcome.tokens.last(), QStringLiteral("z1"));
        QVERIFY(rig.outcome.refreshTokens.isEmpty());

        // At kNow + 500 the 600-second token has 100 seconds left and is handed out from memory
        // without a post. At kNow + 550, with 50 seconds left, it is refreshed, so refreshing
        // starts somewhere between 100 and 50 seconds before the end.
        rig.flow.RequestAccessToken(kNow + 500);
        QCOMPARE(rig.outcome.tokens.size(), 2);
        QCOMPARE(rig.transport.posts.size(), 1);
        rig.flow.RequestAccessToken(kNow + 550);
        QCOMPARE(rig.transport.posts.size(), 2);

        // Another account does not get this one's token.
        rig.flow.SetAccount(QStringLiteral("b"), TestClient(), {}, {});
        // Account b has no refresh token, so the browser opens, and the refresh still pending for
        // account a is cancelled.
        rig.flow.RequestAccessToken(kNow);
        QCOMPARE(rig.transport.opened.size(), 1);
        QCOMPARE(rig.transport.cancels, 1);
    }

    // Refused by the mail server: from memory, refresh silently; after a
    // refresh, explain and go to the browser; fresh from the browser, give up.
    void refusedTokenRefreshesThenBrowserThenGivesUp() {
        Rig rig;
        rig.flow.SetAccount(QStringLiteral("a"), TestClient(), {}, QStringLiteral("r0"));
        rig.flow.RequestAccessToken(kNow);
        rig.flow.HandleTokenReply({200, Tokens("z1", "r1"), {}}, kNow);
        // The second request within the token's life reuses z1.
        rig.flow.RequestAccessToken(kNow + 10); // from memory
        QCOMPARE(rig.outcome.tokens, (QStringList{QStringLiteral("z1"), QStringLiteral("z1")}));

        // The refresh uses r1, the token from the last reply.
        rig.flow.TokenRefused(kNow + 10);
        QCOMPARE(rig.transport.posts.size(), 2);
        QCOMPARE(Value(rig.transport.posts.last().second, "refresh_token"), QStringLiteral("r1"));
        QVERIFY(rig.dialogs.messages.isEmpty());
        rig.flow.HandleTokenReply({200, Tokens("z2", "r1"), {}}, kNow + 10);
        QCOMPARE(rig.outcome.tokens.last(), QStringLiteral("z2"));

        rig.flow.TokenRefused(kNow + 11);
        QCOMPARE(rig.dialogs.messages.size(), 1);
        // The explanation comes in a box of style 64, not the style 16 of the error boxes.
        QCOMPARE(rig.dialogs.messages.last().style, 64);
        QVERIFY(rig.dialogs.messages.last().text.contains(QStringLiteral("im Browser neu an")));
        QCOMPARE(rig.transport.opened.size(), 1);
        rig.Consent();
        rig.flow.HandleTokenReply({200, Tokens("z3", "r3"), {}}, kNow + 20);
        QCOMPARE(rig.outcome.tokens.last(), QStringLiteral("z3"));

        // A refusal right after browser consent opens no second browser window; it ends the
        // attempt with an error that names POP3.
        rig.flow.TokenRefused(kNow + 21);
        QCOMPARE(rig.transport.opened.size(), 1);
        QCOMPARE(rig.dialogs.messages.last().style, 16);
        QVERIFY(rig.dialogs.messages.last().text.contains(QStringLiteral("POP3")));
        QCOMPARE(rig.outcome.ended, 1);
    }

    void revokedRefreshTokenLeadsToTheBrowser() {
        Rig rig;
        rig.flow.SetAccount(QStringLiteral("a"), TestClient(), {}, QStringLiteral("widerrufen"));
        rig.flow.RequestAccessToken(kNow);
        // The refresh grant fails with 400 and invalid_grant.
        rig.flow.HandleTokenReply(
            {400, R"({"error":"invalid_grant","error_description":"AADSTS70008: expired"})", {}},
            kNow);
        // The stored refresh token is reported as cleared with an empty string.
        QCOMPARE(rig.outcome.refreshTokens, QStringList{QString()});
        QCOMPARE(rig.dialogs.messages.size(), 1);
        QCOMPARE(rig.dialogs.messages.first().style, 64);
        // The message names the client's display name from TestClient and quotes the provider's
        // error_description.
        QVERIFY(rig.dialogs.messages.first().text.startsWith(
            QStringLiteral("Ihre gespeicherte Anmeldung bei Outlook.com / Microsoft 365 gilt "
                           "nicht mehr")));
        QVERIFY(rig.dialogs.messages.first().text.contains(QStringLiteral("AADSTS70008")));
        // The flow then opens the browser itself and waits without ending the attempt.
        QCOMPARE(rig.transport.opened.size(), 1);
        QVERIFY(rig.flow.WaitingForBrowser());
        QCOMPARE(rig.outcome.ended, 0);
    }

    // Everything that ends the attempt with an error box.
    void failures_data() {
        // `step` says where the attempt fails, `status` and `body` make up the token reply for the
        // "token" cases, and `message` is part of the error text expected.
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused in the browser")
            << "denied" << 0 << QByteArray()
            << "Die Anmeldung wurde im Browser abgelehnt oder abgebrochen.";
        QTest::newRow("browser never came back")
            << "timeout" << 0 << QByteArray()
            << "Die Anmeldung im Browser wurde nicht innerhalb von 5 Minuten abgeschlossen.";
        QTest::newRow("no port") << "noport" << 0 << QByteArray()
                                 << "Kontoblick kann die Antwort des Browsers nicht empfangen";
        // Status 0 with the transport text "weg" means no HTTP answer came, and that text ends up
        // in the message.
        QTest::newRow("endpoint unreachable")
            << "token" << 0 << QByteArray()
            << "Der Anmeldedienst des Anbieters ist nicht erreichbar: weg";
        QTest::newRow("unknown client")
            << "token" << 401 << QByteArray(R"({"error":"invalid_client"})")
            << "Der Anbieter kennt die Client-ID dieses Programms nicht";
        QTest::newRow("server error") << "token" << 503 << QByteArray("<html>")
                                      << "Der Anmeldedienst des Anbieters hat mit dem Fehler 503";
        QTest::newRow("no token in the answer")
            << "token" << 200 << QByteArray(R"({"token_type":"Bearer"})")
            << "Der Anmeldedienst des Anbieters hat keine verwertbare Antwort geschickt.";
        // An access token that holds CR LF counts as unusable, just like a reply with no token.
        QTest::newRow("token with a line break")
            << "token" << 200
            << QByteArray(R"({"token_type":"Bearer","access_token":"a\r\nDELE 1"})")
            << "Der Anmeldedienst des Anbieters hat keine verwertbare Antwort geschickt.";
        // A refused code ends the attempt with an error instead of starting a new browser round as
        // a refused refresh token does.
        QTest::newRow("code refused")
            << "token" << 400 << QByteArray(R"({"error":"invalid_grant"})")
            << "Der Anbieter hat die gespeicherte Anmeldung nicht mehr";
        // A missing client ID or a token URL that is not https is refused on the request itself.
        QTest::newRow("no client ID")
            << "noclient" << 0 << QByteArray() << "fehlt die Client-ID dieses Programms";
        QTest::newRow("plain http endpoint")
            << "http" << 0 << QByteArray() << "müssen mit https:// beginnen";
    }
    // The client and transport are changed before SetAccount, so the failure hits at the intended
    // step.
    void failures() {
        QFETCH(QString, step);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        Rig rig;
        OAuthClient client = TestClient();
        if (step == u"noclient") {
            client.clientId.clear();
        } else if (step == u"http") {
            client.endpoints.tokenUrl = QStringLiteral("http://login.example/token");
        } else if (step == u"noport") {
            rig.transport.port = 0;
        }
        rig.flow.SetAccount(QStringLiteral("a"), client, {}, {});
        rig.flow.RequestAccessToken(kNow);
        // The refusal carries the right state, so it ends the wait, and the page tells the browser
        // the log-on was refused.
        if (step == u"denied") {
            const QUrlQuery asked(rig.transport.opened.last());
            const RedirectPage page = rig.flow.HandleRedirectRequest(
                QStringLiteral("/?error=access_denied&state=") + Value(asked, "state"));
            QVERIFY(page.done);
            QVERIFY(QString::fromUtf8(page.html).contains(QStringLiteral("abgelehnt")));
        } else if (step == u"timeout") {
            // Stands in for the listener's timer running out.
            rig.flow.HandleRedirectTimeout();
        } else if (step == u"token") {
            // The token cases first get through the browser step and then fail at the token reply.
            rig.Consent();
            rig.flow.HandleTokenReply({status, body, QStringLiteral("weg")}, kNow);
        }
        // Every failure shows exactly one box of style 16, ends the attempt once, hands out no
        // token and leaves no listener open.
        QCOMPARE(rig.dialogs.messages.size(), 1);
        QCOMPARE(rig.dialogs.messages.first().style, 16);
        QVERIFY2(rig.dialogs.messages.first().text.contains(message),
                 qPrintable(rig.dialogs.messages.first().text));
        QCOMPARE(rig.outcome.ended, 1);
        QVERIFY(rig.outcome.tokens.isEmpty());
        QVERIFY(!rig.flow.Busy());
        QVERIFY(!rig.transport.listening);
    }

    // Without a browser the user gets the address to open himself, and the
    // listener keeps waiting for it.
    void noBrowserGivesTheAddress() {
        Rig rig;
        // OpenBrowser fails, yet the URL is still recorded, and it appears fully encoded in the
        // one message box.
        rig.transport.browserStarts = false;
        rig.flow.SetAccount(QStringLiteral("a"), TestClient(), {}, {});
        rig.flow.RequestAccessToken(kNow);
        QCOMPARE(rig.dialogs.messages.size(), 1);
        QVERIFY(rig.dialogs.messages.first().text.contains(
            rig.transport.opened.first().toString(QUrl::FullyEncoded)));
        QVERIFY(rig.flow.WaitingForBrowser());
        QVERIFY(rig.Consent().done);
    }
};

// Runs with a core application only, with no GUI.
QTEST_GUILESS_MAIN(OAuthLogOnTest)
#include "tst_oauth_log_on.moc"
