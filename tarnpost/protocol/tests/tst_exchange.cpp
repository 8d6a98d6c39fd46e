// Requests and reply framing end to end: the real transfer against the
// scripted local service.
#include "marelkon/Dialogs.h"
#include "tarnpost/protocol/ReplyTexts.h"
#include "tarnpost/testing/ServiceTestRig.h"

#include <QTest>

using namespace tarnpost;
using namespace tarnpost::testing;
using marelkon::MessageAnswer::kCancel;

namespace {

// Selects which request method requestValues calls; the data rows store it as an int, and the test
// casts it back to Command before switching on it.
enum class Command {
    Auth,
    NewPassword,
    Add,
    ChangeList,
    DeleteList,
    MenuList,
    DateSet,
    DateClear,
    Delete,
    Rename
};

// The main address as the server should receive it once the host's padding is stripped; most
// commands also repeat it as a later value.
const QString kM = QStringLiteral("ich@example.org");

} // namespace

// Each test builds its own ServiceTestRig, starts it, queues one reply body on the scripted
// server, triggers a single command and waits for the rig to go idle before it inspects host state
// and the recorded requests.
class ExchangeTest : public QObject {
    Q_OBJECT
private slots:
    // An empty problem means the reply was accepted and only the status line is checked; a
    // non-empty problem names the text that the communication error dialog must show.
    void framing_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("problem"); // empty: the reply is handled
        QTest::addColumn<QString>("status");  // the status line after a handled reply
        const QByteArray sig = "tpr-m4w8q2z6";
        const QString requested = QStringLiteral("Passwort wurde angefordert.");
        // A body with no bytes at all gives a different problem from a non-empty body without the
        // framing.
        QTest::newRow("empty body") << QByteArray() << kNoDataProblem << QString();
        QTest::newRow("signature alone") << sig << kIncompleteDataProblem << QString();
        // The same signature in upper case counts as incomplete data, so the signature match is
        // case-sensitive.
        QTest::newRow("signature in upper case")
            << QByteArray("TPR-M4W8Q2Z6:0") << kIncompleteDataProblem << QString();
        QTest::newRow("web page") << QByteArray("<html>Fehler</html>") << kIncompleteDataProblem
                                  << QString();
        // A missing or non-numeric code after the colon is read as code 0, for example "sig:abc"
        // gives 0, and reqpw then reports that the password was requested.
        QTest::newRow("signature and colon: code 0") << sig + ':' << QString() << requested;
        QTest::newRow("letters only: code 0") << sig + ":abc" << QString() << requested;
        // The leading digits become the code and the trailing letters are ignored, so "101abc" is
        // read as 101 and gives the application error status.
        QTest::newRow("code 101 with letters")
            << sig + ":101abc" << QString() << StatusText::kApplicationError;
    }
    // "reqpw" reads no field beyond the code.
    void framing() {
        QFETCH(QByteArray, body);
        QFETCH(QString, problem);
        QFETCH(QString, status);
        ServiceTestRig rig;
        QVERIFY(rig.Start());
        // The queued body answers the next request the rig sends.
        rig.server.Queue({.body = body});
        rig.Commands().RequestNewPassword();
        // Host reactions are only checked after the rig reports idle, so dialogs and page changes
        // triggered by the reply have already happened.
        QVERIFY(rig.WaitUntilIdle());
        if (problem.isEmpty()) {
            QCOMPARE(rig.host.statusPanel, status);
            QVERIFY(rig.host.shownPages.isEmpty());
            // Among the handled rows, only code 101 opens a dialog, and its text is the fixed
            // account message wrapped by ApplicationErrorText.
            if (status == StatusText::kApplicationError) {
                QCOMPARE(rig.host.dialogs.messages.size(), 1);
                QCOMPARE(rig.host.dialogs.messages[0].text,
                         ApplicationErrorText(QStringLiteral(
                             "Fehler beim Anlegen Ihres Kontos:\r\n\r\n»Ihr Vorrat an freien "
                             "E-Mail-Adressen ist aufgebraucht.«")));
                QCOMPARE(rig.host.dialogs.messages[0].style, 16);
            } else {
                QVERIFY(rig.host.dialogs.messages.isEmpty());
            }
        } else {
            // No dialog answer is queued here, unlike in communicationErrorCancelEndsTheProgram,
            // so the expected outcome is the non-cancel path that shows page 6.
            QCOMPARE(rig.host.dialogs.messages.size(), 1);
            QCOMPARE(rig.host.dialogs.messages[0].text, CommunicationErrorText(problem));
            QCOMPARE(rig.host.dialogs.messages[0].style, 17);
            QCOMPARE(rig.host.statusPanel, StatusText::kCommunicationError);
            QCOMPARE(rig.host.shownPages, QList<int>{6}); // OK shows the options page
            // The request kind is still kNewPassword after the failed reply.
            QCOMPARE(rig.Commands().CurrentRequestKind(), RequestKind::kNewPassword);
        }
    }

    // Cancelling the communication error dialog closes down and ends the program instead of
    // showing a page.
    void communicationErrorCancelEndsTheProgram() {
        ServiceTestRig rig;
        QVERIFY(rig.Start());
        rig.server.Queue({.body = "kaputt"});
        rig.host.dialogs.QueueAnswer(kCancel);
        rig.Commands().RequestMenuList();
        QVERIFY(rig.WaitUntilIdle());
        QCOMPARE(rig.host.closeDowns, 1);
        QCOMPARE(rig.host.programEnds, 1);
        QVERIFY(rig.host.shownPages.isEmpty());
        // Slicing the log from the first "MessageBox 17" entry ignores earlier entries but
        // requires CloseDown and EndProgram to follow the dialog directly, with nothing logged
        // after them.
        QCOMPARE(rig.host.log.mid(rig.host.log.indexOf(QStringLiteral("MessageBox 17"))),
                 (QStringList{QStringLiteral("MessageBox 17"), QStringLiteral("CloseDown"),
                              QStringLiteral("EndProgram")}));
    }

    // sent is what CommandAndValues yields for the first request: the command name followed by its
    // decoded values.
    void requestValues_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("sent");
        const QString p = QStringLiteral("geheim");
        QTest::newRow("auth") << int(Command::Auth) << p
                              << QStringList{QStringLiteral("auth"), kM, p};
        // A password that is empty after trimming is dropped from the request rather than sent as
        // an empty value.
        QTest::newRow("auth, empty password")
            << int(Command::Auth) << QString() << QStringList{QStringLiteral("auth"), kM};
        // The characters &, = and space reach the server intact after decoding; their encoding is
        // checked in ampersandIsEncodedOnTheWire.
        QTest::newRow("auth, password with &")
            << int(Command::Auth) << QStringLiteral("a&b=c d")
            << QStringList{QStringLiteral("auth"), kM, QStringLiteral("a&b=c d")};
        QTest::newRow("reqpw") << int(Command::NewPassword) << p
                               << QStringList{QStringLiteral("reqpw"), kM};
        // add sends the new address's name and domain, the main address and the date; the host's
        // third field, "Zweck", is not sent.
        QTest::newRow("add") << int(Command::Add) << p
                             << QStringList{QStringLiteral("add"),
                                            kM,
                                            p,
                                            QStringLiteral("a b&c"),
                                            QStringLiteral("tarnmail.example"),
                                            kM,
                                            QStringLiteral("24.12.30")};
        // ChangeList and DeleteList produce identical values, so the request alone does not tell
        // them apart.
        QTest::newRow("list 300") << int(Command::ChangeList) << p
                                  << QStringList{QStringLiteral("list"), kM, p, kM};
        QTest::newRow("list 400") << int(Command::DeleteList) << p
                                  << QStringList{QStringLiteral("list"), kM, p, kM};
        QTest::newRow("list 500, empty password")
            << int(Command::MenuList) << QString() << QStringList{QStringLiteral("list"), kM, kM};
        QTest::newRow("date") << int(Command::DateSet) << p
                              << QStringList{QStringLiteral("date"),
                                             kM,
                                             p,
                                             QStringLiteral("x.y"),
                                             QStringLiteral("tarnpost.example"),
                                             kM,
                                             QStringLiteral("05.03.04")};
        // Clearing the date sends the same fields without the trailing date.
        QTest::newRow("date cleared")
            << int(Command::DateClear) << p << QStringList{QStringLiteral("date"),
                                                           kM,
                                                           p,
                                                           QStringLiteral("x.y"),
                                                           QStringLiteral("tarnpost.example"),
                                                           kM};
        // The address passed to RequestDelete is split at the @ the same way: "weg" and
        // "tarnpost.example".
        QTest::newRow("del") << int(Command::Delete) << p
                             << QStringList{QStringLiteral("del"),
                                            kM,
                                            p,
                                            QStringLiteral("weg"),
                                            QStringLiteral("tarnpost.example"),
                                            kM};
        // hearen sends the current main address and then the new one, taken from the queued input
        // dialog.
        QTest::newRow("hearen") << int(Command::Rename) << p
                                << QStringList{QStringLiteral("hearen"), kM, p, kM,
                                               QStringLiteral("neu@example.net")};
    }
    // Every reply here is malformed, so no chain follows the request; only a
    // broken "add" reply is looked up with a "list".
    void requestValues() {
        QFETCH(int, command);
        QFETCH(QString, password);
        QFETCH(QStringList, sent);
        ServiceTestRig rig;
        QVERIFY(rig.Start());
        rig.server.Queue({.body = "x"});
        // Blanks on both ends of the main address; the expected values use the bare kM, so the
        // padding must be stripped.
        rig.host.mainAddress = QStringLiteral("  ") + kM + QStringLiteral(" ");
        // Rows with an empty password set two blanks, which trim to empty, so the password value
        // is left out.
        rig.host.password = password.isEmpty() ? QStringLiteral("  ") : password;
        rig.host.newAddress = {QStringLiteral("a b&c"), QStringLiteral("tarnmail.example"),
                               QStringLiteral("Zweck"), QStringLiteral("24.12.30")};
        rig.host.selectedChangeAddress = QStringLiteral("x.y@tarnpost.example");
        rig.host.changeExpiryWireDate = QStringLiteral("05.03.04");
        // The Rename row takes its new address from this queued input.
        rig.host.dialogs.QueueInput(QStringLiteral("neu@example.net"));
        auto& commands = rig.Commands();
        switch (static_cast<Command>(command)) {
        case Command::Auth:
            commands.RequestAuth();
            break;
        case Command::NewPassword:
            commands.RequestNewPassword();
            break;
        case Command::Add:
            commands.RequestAdd();
            break;
        case Command::ChangeList:
            commands.RequestChangeList();
            break;
        case Command::DeleteList:
            commands.RequestDeleteList();
            break;
        case Command::MenuList:
            commands.RequestMenuList();
            break;
        case Command::DateSet:
            commands.RequestDateChange(true);
            break;
        case Command::DateClear:
            commands.RequestDateChange(false);
            break;
        case Command::Delete:
            commands.RequestDelete(QStringLiteral("weg@tarnpost.example"));
            break;
        case Command::Rename:
            commands.AskNewMainAddress();
            break;
        }
        QVERIFY(rig.WaitUntilIdle());
        // A malformed add reply is followed by a "list" request, so two requests are recorded
        // instead of one.
        const bool lookedUp = static_cast<Command>(command) == Command::Add;
        QCOMPARE(rig.server.Requests().size(), lookedUp ? 2 : 1);
        if (lookedUp) {
            QCOMPARE(rig.server.Requests()[1].CommandAndValues().value(0), QStringLiteral("list"));
        }
        const ReceivedRequest& request = rig.server.Requests()[0];
        QCOMPARE(request.method, QByteArray("GET"));
        // The first value is a fixed marker on each request, checked separately from the command
        // values.
        QCOMPARE(request.Values().value(0), QStringLiteral("tpq-a7c3k9x2"));
        QCOMPARE(request.CommandAndValues(), sent);
        // A "via" header would mean the request passed through a proxy.
        QVERIFY(!request.headers.contains("via")); // direct, no proxy
    }

    // RawValues gives the values before decoding: the marker, the command, the address and the
    // password at index 3. Only the & is percent-encoded, and the @ stays literal.
    void ampersandIsEncodedOnTheWire() {
        ServiceTestRig rig;
        QVERIFY(rig.Start());
        rig.server.Queue({.body = "x"});
        rig.host.password = QStringLiteral("p&ich2@example.org");
        rig.Commands().RequestAuth();
        QVERIFY(rig.WaitUntilIdle());
        const QList<QByteArray> raw = rig.server.Requests()[0].RawValues();
        QCOMPARE(raw.size(), 4);
        QCOMPARE(raw[3], QByteArray("p%26ich2@example.org"));
    }

    // Main address and password lose their blanks at both ends, and only
    // those: the same rule as the stored fields.
    void onlyBlanksAreTrimmed() {
        ServiceTestRig rig;
        QVERIFY(rig.Start());
        rig.server.Queue({.body = "x"});
        rig.host.mainAddress = QStringLiteral(" ") + kM + QStringLiteral("\t ");
        rig.host.password = QStringLiteral(" \tgeheim ");
        rig.Commands().RequestAuth();
        QVERIFY(rig.WaitUntilIdle());
        // Trimming removes only spaces, so " ich@...\t " keeps its tab and becomes "ich@...\t",
        // and " \tgeheim " becomes "\tgeheim".
        QCOMPARE(rig.server.Requests()[0].CommandAndValues(),
                 (QStringList{QStringLiteral("auth"), kM + u'\t', QStringLiteral("\tgeheim")}));
    }

    // The reply is held, so the kind is checked while the request is still outstanding;
    // RequestDeleteList must set it before any reply arrives.
    void requestKindIsStoredBeforeSending() {
        ServiceTestRig rig;
        QVERIFY(rig.Start());
        rig.server.Queue({.body = "x", .hold = true});
        rig.Commands().RequestDeleteList();
        QCOMPARE(rig.Commands().CurrentRequestKind(), RequestKind::kDeleteList);
        // Waiting until the server has received the request ensures that ReleaseHeld has a held
        // reply to let go.
        QVERIFY(rig.WaitForRequests(1));
        rig.server.ReleaseHeld();
        QVERIFY(rig.WaitUntilIdle());
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(ExchangeTest)
#include "tst_exchange.moc"
