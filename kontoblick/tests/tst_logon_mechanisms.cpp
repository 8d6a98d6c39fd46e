// The log-on mechanisms and the new-message marks, driven through a recording
// host and socket: the choice of the mechanism, APOP's digest, the OAuth2
// messages, a SCRAM server that does not prove itself, the refusals of an
// access token, and which messages are new since the last log-on.
#include "LogOnChoice.h"
#include "MessageList.h"
#include "OAuthSasl.h"
#include "Pop3Engine.h"
#include "SeenMessages.h"
#include "kontoblick/testing/EngineParts.h"

#include <QTest>

using namespace kontoblick;

namespace {

// Default mailbox name; it appears verbatim in the APOP command, the OAuth2 messages and the SCRAM
// first message checked below.
const QString kUser = QStringLiteral("user@x.example");

// Builds on EngineParts and uses its engine, recording socket, host, fake dialogs and message
// list; one Session may Read several times, so the seen-message record carries over between reads.
struct Session : kontoblick::testing::EngineParts {
    // Connected over TLS (port 995), the greeting comes next.
    void Start(const QString& secret = QStringLiteral("geheim"), LogOnOptions options = {},
               const QString& user = kUser) {
        engine.SetLogOn(QStringLiteral("pop.x.example"), 995, user, secret);
        engine.SetLogOnOptions(options);
        engine.StartSession();
        // A finished TLS handshake is handed in directly instead of a real connection; the
        // certificate carries a null QDateTime and two empty lists.
        engine.HandleEncrypted({QStringLiteral("TLSv1.3"),
                                QStringLiteral("TLS_AES_256_GCM_SHA384"),
                                {QStringLiteral("AB:CD"),
                                 QStringLiteral("pop.x.example"),
                                 QStringLiteral("Test-CA"),
                                 QDateTime(),
                                 {},
                                 {}}});
    }
    // Passes one server reply, with its CR LF, to the engine as if it had arrived.
    void Feed(const QString& text) { engine.HandleReply(text); }
    [[nodiscard]] QStringList Boxes() const {
        // The texts of every message box shown so far, in order.
        QStringList texts;
        for (const auto& shown : dialogs.messages) {
            texts.append(shown.text);
        }
        return texts;
    }
    // Logs on with USER/PASS and reads a mailbox whose messages have `uids`
    // (no UIDL in the capabilities when `uids` is nullopt).
    void Read(const std::optional<QStringList>& uids, int count, const QString& user = kUser) {
        // Replies follow in the order the engine sends its commands: greeting, capability list
        // (TOP and UIDL only when uids are given), two +OK for USER and PASS, a line giving count
        // messages, the unique-id listing, then two replies per message, the second a header whose
        // Subject is its number; one -ERR reply closes the sequence.
        Start(QStringLiteral("geheim"), {}, user);
        Feed(QStringLiteral("+OK ready\r\n"));
        Feed(uids ? QStringLiteral("+OK\r\nTOP\r\nUIDL\r\n.\r\n") : QStringLiteral("+OK\r\n.\r\n"));
        Feed(QStringLiteral("+OK\r\n"));
        Feed(QStringLiteral("+OK\r\n"));
        Feed(QStringLiteral("+OK %1 100\r\n").arg(count));
        if (uids) {
            QString listing = QStringLiteral("+OK\r\n");
            for (int n = 1; n <= uids->size(); ++n) {
                // Numbers are 1-based: uids {"a", "b"} give the lines "1 a" and "2 b".
                listing += QStringLiteral("%1 %2\r\n").arg(n).arg(uids->at(n - 1));
            }
            Feed(listing + QStringLiteral(".\r\n"));
        }
        for (int n = 1; n <= count; ++n) {
            Feed(QStringLiteral("+OK %1 10\r\n").arg(n));
            Feed(QStringLiteral("+OK\r\nSubject: %1\r\n\r\n.\r\n").arg(n));
        }
        Feed(QStringLiteral("-ERR no such message\r\n"));
    }
    [[nodiscard]] QList<int> NewRows() const {
        QList<int> rows;
        // IsNew takes 1-based positions, while the model's index() is 0-based: position 3 is
        // index(2, …).
        for (int position = 1; position <= list.RowCount(); ++position) {
            if (list.IsNew(position)) {
                rows.append(position);
            }
        }
        return rows;
    }
};

} // namespace

class LogOnMechanismsTest : public QObject {
    Q_OBJECT
private slots:
    void choice_data() {
        QTest::addColumn<bool>("oauth");
        QTest::addColumn<bool>("allowApop");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<bool>("timestamp");
        QTest::addColumn<QString>("chosen"); // empty: none fits
        const QStringList all{"PLAIN", "SCRAM-SHA-256", "XOAUTH2", "OAUTHBEARER"};
        // For a password, SCRAM-SHA-256 beats APOP, APOP beats PLAIN only with a greeting
        // timestamp and the user's consent, and without any password mechanism USER/PASS is used;
        // for a token, OAUTHBEARER beats XOAUTH2, and with neither offered nothing is chosen even
        // though APOP is allowed.
        QTest::newRow("SCRAM first") << false << true << all << true << "SCRAM-SHA-256";
        QTest::newRow("APOP before PLAIN when allowed")
            << false << true << QStringList{"PLAIN"} << true << "APOP";
        QTest::newRow("APOP needs a timestamp")
            << false << true << QStringList{"PLAIN"} << false << "PLAIN";
        QTest::newRow("APOP needs the user's consent")
            << false << false << QStringList{"PLAIN"} << true << "PLAIN";
        QTest::newRow("no SASL") << false << false << QStringList{} << true << "USER/PASS";
        QTest::newRow("only mechanisms without a password")
            << false << false << QStringList{"XOAUTH2", "GSSAPI"} << false << "USER/PASS";
        QTest::newRow("OAUTHBEARER before XOAUTH2")
            << true << false << all << false << "OAUTHBEARER";
        QTest::newRow("XOAUTH2 alone")
            << true << false << QStringList{"PLAIN", "XOAUTH2"} << false << "XOAUTH2";
        QTest::newRow("token, no OAuth2 offered")
            << true << true << QStringList{"PLAIN", "SCRAM-SHA-256"} << true << "";
    }
    void choice() {
        QFETCH(bool, oauth);
        QFETCH(bool, allowApop);
        QFETCH(QStringList, offered);
        QFETCH(bool, timestamp);
        QFETCH(QString, chosen);
        const auto mechanism = ChooseLogOnMechanism(
            {oauth ? LogOnMethod::OAuth2 : LogOnMethod::Password, allowApop}, offered, timestamp);
        // No mechanism compares as an empty name.
        QCOMPARE(mechanism ? MechanismName(*mechanism) : QString(), chosen);
    }

    void capabilitiesAndGreeting() {
        // Only the SASL capability line counts; its words are matched in any case, split on runs
        // of blanks and upper-cased, and a bare SASL gives an empty list.
        QCOMPARE(SaslMechanisms({"TOP", "sasl  plain Scram-Sha-256", "USER"}),
                 (QStringList{"PLAIN", "SCRAM-SHA-256"}));
        QCOMPARE(SaslMechanisms({"TOP", "SASL"}), QStringList());
        // The timestamp is returned with its angle brackets; a bracketed word like
        // "<kein-zeitstempel>", or one padded with blanks inside, gives an empty string.
        QCOMPARE(GreetingTimestamp(QStringLiteral("+OK POP3 server ready "
                                                  "<1896.697170952@dbc.mtview.ca.us>\r\n")),
                 QStringLiteral("<1896.697170952@dbc.mtview.ca.us>"));
        QCOMPARE(GreetingTimestamp(QStringLiteral("+OK ready <kein-zeitstempel>\r\n")), QString());
        QCOMPARE(GreetingTimestamp(QStringLiteral("+OK ready < a@b >\r\n")), QString());
    }

    // The timestamp and password of RFC 1939's example; the digest printed
    // there does not match them (a known erratum), this one is their MD5.
    void apopDigest() {
        Session s;
        // APOP is allowed and the capabilities offer only PLAIN besides, so the greeting timestamp
        // makes the engine choose APOP; the digest goes on the wire, but the log line shows
        // "<hidden>" in its place.
        s.Start(QStringLiteral("tanstaaful"), {LogOnMethod::Password, true});
        s.Feed(QStringLiteral("+OK POP3 server ready <1896.697170952@dbc.mtview.ca.us>\r\n"));
        s.Feed(QStringLiteral("+OK\r\nTOP\r\nSASL PLAIN\r\n.\r\n"));
        QCOMPARE(s.socket.Commands().last(),
                 QStringLiteral("APOP user@x.example d09f2f482b2fde782cb3e64582e217ae"));
        QVERIFY(s.host.log.endsWith(QStringLiteral("--> SEND(1020): APOP user@x.example "
                                                   "<hidden>\r\n")));
        s.Feed(QStringLiteral("-ERR [AUTH] permission denied\r\n"));
        // An [AUTH] refusal leads to exactly one message box, and the digest appears nowhere in
        // the log.
        QCOMPARE(s.Boxes(), QStringList{"Postfach und/oder Passwort nicht korrekt."});
        QVERIFY(!s.host.log.contains(QStringLiteral("d09f2f48")));
    }

    void oauthMessages() {
        QCOMPARE(OAuthResponse(OAuthMechanism::OAuthBearer, QStringLiteral("a,b=c@x.example"),
                               QStringLiteral("vF9dft4qmTc2Nvb3RlckBhbHRhdmlzdGEuY29tCg==")),
                 QByteArray("n,a=a=2Cb=3Dc@x.example,\x01"
                            "auth=Bearer vF9dft4qmTc2Nvb3RlckBhbHRhdmlzdGEuY29tCg==\x01\x01"));
        QCOMPARE(OAuthResponse(OAuthMechanism::XOAuth2, kUser, QStringLiteral("ya29.vF9dft")),
                 QByteArray("user=user@x.example\x01"
                            "auth=Bearer ya29.vF9dft\x01\x01"));
        // A token containing \x01 or a blank, or an empty token, yields no message.
        QVERIFY(!OAuthResponse(OAuthMechanism::XOAuth2, kUser,
                               QStringLiteral("a\x01"
                                              "b")));
        QVERIFY(!OAuthResponse(OAuthMechanism::XOAuth2, kUser, QStringLiteral("a b")));
        QVERIFY(!OAuthResponse(OAuthMechanism::XOAuth2, kUser, QString()));
        // The status is read from base64-encoded JSON; text that is not such JSON gives an empty
        // string.
        QCOMPARE(
            OAuthErrorStatus(QByteArray(R"({"status":"invalid_token","scope":"x"})").toBase64()),
            QStringLiteral("invalid_token"));
        QCOMPARE(OAuthErrorStatus("kein json"), QString());
    }

    // A token of several kilobytes goes out in one line after the "+",
    // past the 255 octets of an ordinary command, and never into the log.
    void longTokenTwoSteps() {
        const QString token = QString(4000, u'T');
        Session s;
        // The response is 19 + 1 + 12 + 4000 + 2 = 4034 bytes, so its base64 line is 4 × 1345 =
        // 5380 characters, sent only after the server's "+ " to a bare AUTH XOAUTH2.
        s.Start(token, {LogOnMethod::OAuth2, false});
        s.Feed(QStringLiteral("+OK ready\r\n"));
        s.Feed(QStringLiteral("+OK\r\nSASL XOAUTH2\r\n.\r\n"));
        QCOMPARE(s.socket.Commands().last(), QStringLiteral("AUTH XOAUTH2"));
        s.Feed(QStringLiteral("+ \r\n"));
        QCOMPARE(QByteArray::fromBase64(s.socket.Commands().last().toLatin1()),
                 "user=user@x.example\x01"
                 "auth=Bearer " +
                     token.toLatin1() + "\x01\x01");
        s.Feed(QStringLiteral("+OK welcome\r\n"));
        // After +OK the engine goes straight on with STAT.
        QCOMPARE(s.socket.Commands().last(), QStringLiteral("STAT"));
        QVERIFY(!s.host.log.contains(QStringLiteral("TTTT")));
        QVERIFY(s.Boxes().isEmpty());
    }

    void refusals_data() {
        QTest::addColumn<QStringList>("replies"); // after the token was sent
        QTest::addColumn<int>("refusals");        // AccessTokenRefused
        QTest::addColumn<QString>("box");
        QTest::newRow("error continuation")
            << QStringList{"+ " + QByteArray(R"({"status":"401"})").toBase64(),
                           "-ERR [AUTH] Authentication failed."}
            << 1 << "";
        // Microsoft 365 says no without the JSON error.
        QTest::newRow("plain -ERR") << QStringList{"-ERR Authentication failure: unknown user "
                                                   "name or bad password."}
                                    << 1 << "";
        // The error is answered once; a server that keeps asking is left.
        QTest::newRow("error continuation again")
            << QStringList{"+ " + QByteArray(R"({"status":"401"})").toBase64(),
                           "+ " + QByteArray(R"({"status":"401"})").toBase64()}
            << 1 << "";
        // A [SYS/TEMP] reply counts as no refusal and shows a message box instead.
        QTest::newRow("server trouble is no refusal")
            << QStringList{"-ERR [SYS/TEMP] Service unavailable"} << 0
            << "Der Server hat gerade ein vorübergehendes Problem. Bitte versuchen Sie es "
               "später noch einmal.";
    }
    void refusals() {
        QFETCH(QStringList, replies);
        QFETCH(int, refusals);
        QFETCH(QString, box);
        Session s;
        // OAUTHBEARER is the only mechanism offered, and the bare "+" asks for the token; each
        // row's replies come after it.
        s.Start(QStringLiteral("abc.def"), {LogOnMethod::OAuth2, false});
        s.Feed(QStringLiteral("+OK ready\r\n"));
        s.Feed(QStringLiteral("+OK\r\nSASL OAUTHBEARER\r\n.\r\n"));
        s.Feed(QStringLiteral("+\r\n"));
        for (const QString& reply : replies) {
            s.Feed(reply + QStringLiteral("\r\n"));
        }
        QCOMPARE(s.host.accessTokenRefusals, refusals);
        QCOMPARE(s.Boxes(), box.isEmpty() ? QStringList() : QStringList{box});
        // In every row the connection ends closed and log-on is enabled again.
        QVERIFY(!s.socket.open);
        QVERIFY(s.host.logOnEnabled);
        if (replies.size() > 1) {
            // With two replies, the engine's one answer to the error continuation is its last
            // command, so the second continuation got no further answer.
            QCOMPARE(s.socket.Commands().last(), QStringLiteral("AQ=="));
            QCOMPARE(s.socket.Commands().count(QStringLiteral("AQ==")), 1);
        }
    }

    // SCRAM ends with the server's proof; a server without it, or with
    // nonsense instead of its first message, is left at once.
    void scramServerMustProveItself_data() {
        QTest::addColumn<QStringList>("replies");
        QTest::addColumn<QString>("box");
        QTest::newRow("success without proof")
            << QStringList{"+OK Logged in."} << "ohne sich vollständig auszuweisen";
        QTest::newRow("malformed first message")
            << QStringList{"+ " + QByteArray("nonsense").toBase64()} << "nicht korrekt ausgewiesen";
    }
    void scramServerMustProveItself() {
        QFETCH(QStringList, replies);
        QFETCH(QString, box);
        Session s;
        // Default secret and options; the capabilities offer SCRAM-SHA-256 and PLAIN, and the
        // command after "+ " must be the client's first message for kUser.
        s.Start();
        s.Feed(QStringLiteral("+OK ready\r\n"));
        s.Feed(QStringLiteral("+OK\r\nSASL SCRAM-SHA-256 PLAIN\r\n.\r\n"));
        s.Feed(QStringLiteral("+ \r\n"));
        const QByteArray first = QByteArray::fromBase64(s.socket.Commands().last().toLatin1());
        QVERIFY2(first.startsWith("n,,n=user@x.example,r="), first.constData());
        for (const QString& reply : replies) {
            s.Feed(reply + QStringLiteral("\r\n"));
        }
        // Either failure shows exactly one box containing the row's text, closes the socket and
        // never reaches STAT.
        QCOMPARE(s.Boxes().size(), 1);
        QVERIFY2(s.Boxes()[0].contains(box), qPrintable(s.Boxes()[0]));
        QVERIFY(!s.socket.open);
        QVERIFY(!s.socket.Commands().contains(QStringLiteral("STAT")));
    }

    void newSinceLastTime() {
        Session s;
        // The first read of a mailbox marks nothing new and logs that it is the first log-on.
        s.Read(QStringList{"a", "b"}, 2);
        QCOMPARE(s.NewRows(), QList<int>());
        QCOMPARE(s.host.status, QStringLiteral(" Konto komplett eingelesen"));
        QVERIFY(s.host.log.contains(QStringLiteral("[ Erste Anmeldung an diesem Postfach")));

        s.Read(QStringList{"a", "b", "c"}, 3);
        // "c" was not seen before, so only position 3 is new: its accessible text says so, and
        // kNewRole is set on its column 3 but not on row 1's.
        QCOMPARE(s.NewRows(), QList<int>{3});
        QCOMPARE(s.host.status, QStringLiteral(" Konto komplett eingelesen - 1 neue Nachricht"));
        QCOMPARE(s.list.data(s.list.index(2, 0), Qt::AccessibleTextRole).toString(),
                 QStringLiteral("Nachricht 3, neu"));
        QVERIFY(s.list.data(s.list.index(2, 3), MessageList::kNewRole).toBool());
        QVERIFY(!s.list.data(s.list.index(1, 3), MessageList::kNewRole).toBool());

        s.Read(QStringList{"a", "b", "c"}, 3);
        QCOMPARE(s.NewRows(), QList<int>());
        QCOMPARE(s.host.status,
                 QStringLiteral(" Konto komplett eingelesen - keine neuen Nachrichten"));

        // Another mailbox on the same server keeps its own record.
        s.Read(QStringList{"a", "x"}, 2, QStringLiteral("other@x.example"));
        // The other mailbox's first read also shows nothing new, and the record for kUser stays
        // {a, b, c}.
        QCOMPARE(s.NewRows(), QList<int>());

        // A read that breaks off does not count as seen.
        s.Start();
        s.Feed(QStringLiteral("+OK ready\r\n"));
        s.Feed(QStringLiteral("+OK\r\nUIDL\r\n.\r\n"));
        s.Feed(QStringLiteral("+OK\r\n"));
        s.Feed(QStringLiteral("+OK\r\n"));
        s.Feed(QStringLiteral("+OK 5 100\r\n"));
        s.Feed(QStringLiteral("+OK\r\n1 b\r\n2 c\r\n3 d\r\n4 e\r\n5 f\r\n.\r\n"));
        // The listing arrives but no message is read before the connection closes, so the record
        // stays {a, b, c}; the next full read then finds d, e and f new at positions 3, 4 and 5.
        s.engine.HandleConnectionClosed();

        s.Read(QStringList{"b", "c", "d", "e", "f"}, 5);
        QCOMPARE(s.NewRows(), (QList<int>{3, 4, 5}));
        QCOMPARE(s.host.status, QStringLiteral(" Konto komplett eingelesen - 3 neue Nachrichten"));
    }

    void withoutUidlNothingIsNew() {
        Session s;
        // With no UIDL in the capabilities, the second read of three messages marks nothing new,
        // keeps the plain status and logs why.
        s.Read(std::nullopt, 2);
        s.Read(std::nullopt, 3);
        QCOMPARE(s.NewRows(), QList<int>());
        QCOMPARE(s.host.status, QStringLiteral(" Konto komplett eingelesen"));
        QVERIFY(s.host.log.contains(QStringLiteral("[ Neue Nachrichten lassen sich nicht "
                                                   "erkennen: Der Server nennt keine eindeutigen "
                                                   "Kennungen der Nachrichten (UIDL) ]")));
    }

    void seenRecordIsBounded() {
        marelkon::testing::TestSandbox sandbox;
        // Saves kMaxAccounts + 5 records under accounts "0", "1" and so on; the checks then find
        // "0" and "4" gone and "5" kept, the server name matching regardless of case.
        for (int account = 0; account < SeenMessages::kMaxAccounts + 5; ++account) {
            SeenMessages(QStringLiteral("pop.x.example"), 995, QString::number(account))
                .Save({QStringLiteral("a")});
        }
        // Load gives no value where no record is kept; compare the empty set stored for an empty
        // mailbox below.
        QVERIFY(!SeenMessages(QStringLiteral("pop.x.example"), 995, QStringLiteral("0")).Load());
        QVERIFY(!SeenMessages(QStringLiteral("pop.x.example"), 995, QStringLiteral("4")).Load());
        QCOMPARE(SeenMessages(QStringLiteral("POP.X.EXAMPLE"), 995, QStringLiteral("5")).Load(),
                 (QSet<QString>{QStringLiteral("a")}));
        QStringList many;
        for (qsizetype i = 0; i < SeenMessages::kMaxIds + 10; ++i) {
            many.append(QString::number(i));
        }
        const SeenMessages big(QStringLiteral("pop.x.example"), 110, QStringLiteral("big"));
        // A record of kMaxIds + 10 ids loads back with exactly kMaxIds of them.
        big.Save(many);
        QCOMPARE(big.Load()->size(), SeenMessages::kMaxIds);
        // An empty mailbox was read, too.
        big.Save({});
        QCOMPARE(big.Load(), QSet<QString>());
    }
};

// No widgets are built, so no GUI application object is needed.
QTEST_GUILESS_MAIN(LogOnMechanismsTest)
#include "tst_logon_mechanisms.moc"
