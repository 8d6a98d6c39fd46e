// The request transfer: progress strip, status aging, watchdog, busy guard,
// chunked reading, decoding and transfer errors, against the local service.
#include "tarnpost/protocol/ReplyTexts.h"
#include "tarnpost/testing/ServiceTestRig.h"

#include <QTest>
#include <QTimer>

using namespace tarnpost;
using namespace tarnpost::testing;

// Each slot either checks a pure helper, ProgressRowFor or StatusTickCounter, or drives a real
// request through a ServiceTestRig. The rig pairs a local scripted server with a host that records
// status texts, the progress row, dialogs, beeps and the log.
class TransferTest : public QObject {
    Q_OBJECT
private slots:
    // A negative value clears the row to 0 pixels, anything below 2 still shows the 2-pixel
    // minimum, fractions are cut toward zero (7.9 gives 7), and values above 30 stop at 30.
    void progressRow_data() {
        QTest::addColumn<float>("x");
        QTest::addColumn<int>("blue");
        QTest::newRow("cleared") << -1.0F << 0;
        QTest::newRow("start shows two") << 0.0F << 2;
        QTest::newRow("one shows two") << 1.0F << 2;
        QTest::newRow("three") << 3.0F << 3;
        QTest::newRow("fraction cut") << 7.9F << 7;
        QTest::newRow("full") << 30.0F << 30;
        QTest::newRow("beyond") << 45.0F << 30;
    }
    void progressRow() {
        QFETCH(float, x);
        QFETCH(int, blue);
        const ProgressRow row = ProgressRowFor(x);
        QCOMPARE(row.bluePixels, blue);
        // Checking every pixel, not just the count, requires the blue pixels to be one run
        // starting at pixel 0. For 3.0, pixels 0 to 2 are blue and pixel 3 onward are not.
        for (int pixel = 0; pixel < ProgressRow::kWidth; ++pixel) {
            QCOMPARE(row.IsBlue(pixel), pixel < blue);
        }
    }

    // Tick returns true only on the fifth call after a start, and at that point StatusTicks
    // becomes -1. From then on Tick returns false and stops counting until Restart sets the count
    // back to 0.
    void statusTickCounter() {
        StatusTickCounter counter;
        for (int tick = 1; tick <= 4; ++tick) {
            QVERIFY(!counter.Tick());
        }
        QVERIFY(counter.Tick()); // fifth tick
        QCOMPARE(counter.StatusTicks(), -1);
        QVERIFY(!counter.Tick()); // stays "Bereit" without counting
        QCOMPARE(counter.StatusTicks(), -1);
        counter.Restart();
        QCOMPARE(counter.StatusTicks(), 0);
    }

    // A reply code of 0 to a new-password request shows the success text. That text survives four
    // timer ticks, and the fifth tick swaps in the ready text and empties the strip, the same
    // five-tick rule as the counter above.
    void successfulRequestThenBereit() {
        ServiceTestRig rig;
        QVERIFY(rig.Start());
        rig.server.QueueFields(QStringLiteral("0"));
        rig.Commands().RequestNewPassword();
        // Both the start text and the 2-pixel minimum strip are already shown while RequestPending
        // is still true, so they are drawn before any reply is read.
        QCOMPARE(rig.host.statusPanel, QStringLiteral("Starte Anfrage ..."));
        QCOMPARE(rig.host.progress.bluePixels, 2);
        QVERIFY(rig.Transfer().RequestPending());
        // The settings handed to the HTTP layer ask for a direct connection without a proxy, on
        // port 80.
        QCOMPARE(rig.http.Settings().accessType, AccessType::Direct);
        QCOMPARE(rig.http.Settings().remotePort, 80);
        QVERIFY(rig.WaitUntilIdle());
        QVERIFY(!rig.Transfer().RequestPending());
        QCOMPARE(rig.host.statusPanel, QStringLiteral("Passwort wurde angefordert."));
        // The request finishes before any tick draws, so a 9-pixel strip is set by hand. This lets
        // the test see that the first four ticks leave it alone and the fifth clears it.
        rig.host.progress = ProgressRowFor(9); // as if a tick had drawn it
        for (int tick = 1; tick <= 4; ++tick) {
            rig.Transfer().Form1_Ticker_Timer();
        }
        QCOMPARE(rig.host.statusPanel, QStringLiteral("Passwort wurde angefordert."));
        QCOMPARE(rig.host.progress.bluePixels, 9);
        rig.Transfer().Form1_Ticker_Timer();
        QCOMPARE(rig.host.statusPanel, kReadyStatusText);
        QCOMPARE(rig.host.progress.bluePixels, 0);
    }

    void watchdogAndLateReply() {
        ServiceTestRig rig;
        QVERIFY(rig.Start());
        // With hold set, the server sits on the request until ReleaseHeld, so the request stays
        // pending for as many ticks as the loop needs.
        rig.server.Queue({.body = "tpr-m4w8q2z6:0", .hold = true});
        rig.Commands().RequestNewPassword();
        QVERIFY(rig.WaitForRequests(1));
        // Each tick below the watchdog limit adds one request second and draws that many pixels,
        // never fewer than 2. Tick 1 shows 2 pixels, tick 5 shows 5.
        for (int tick = 1; tick < RequestTransfer::kWatchdogTicks; ++tick) {
            rig.Transfer().Form1_Ticker_Timer();
            QCOMPARE(rig.Transfer().RequestSeconds(), tick);
            QCOMPARE(rig.host.progress.bluePixels, std::max(tick, 2));
        }
        QVERIFY(rig.Transfer().RequestPending());
        // The tick that reaches the limit, 30 as RequestSeconds shows, stops watching the request:
        // it is no longer pending, the no-connection text appears and the strip is cleared.
        rig.Transfer().Form1_Ticker_Timer();
        QCOMPARE(rig.Transfer().RequestSeconds(), 30);
        QVERIFY(!rig.Transfer().RequestPending());
        QCOMPARE(rig.host.statusPanel, kNoConnectionStatusText);
        QCOMPARE(rig.host.progress.bluePixels, 0);

        // Unwatched: the transfer still runs and keeps new requests out.
        QVERIFY(rig.Transfer().IsRequestBusy());
        QCOMPARE(rig.host.statusPanel, kBusyStatusText);
        QCOMPARE(rig.host.dialogs.beeps, 1);
        // Five ticks age the busy text back to the ready text, while RequestSeconds stays at 30.
        for (int tick = 1; tick <= 5; ++tick) {
            rig.Transfer().Form1_Ticker_Timer();
        }
        QCOMPARE(rig.host.statusPanel, kReadyStatusText);
        QCOMPARE(rig.Transfer().RequestSeconds(), 30); // the watchdog has stopped counting

        // The late reply is still read and reported as a success, and only after that does the
        // busy state end.
        rig.server.ReleaseHeld();
        QVERIFY(rig.WaitUntilIdle());
        QCOMPARE(rig.host.statusPanel, QStringLiteral("Passwort wurde angefordert."));
        QVERIFY(!rig.Transfer().IsRequestBusy());
    }

    void busyGuardDuringReading() {
        ServiceTestRig rig;
        QVERIFY(rig.Start());
        // A 3000-character field makes the reader take more than one chunk, so the host's event
        // processing runs between reads.
        rig.server.QueueFields(QStringLiteral("0:") + QString(3000, u'x'));
        QVERIFY(!rig.Transfer().IsRequestBusy());
        QCOMPARE(rig.host.dialogs.beeps, 0);
        rig.Commands().RequestNewPassword();
        QVERIFY(rig.Transfer().IsRequestBusy());

        // A click that arrives while the reply is being read: it runs in the
        // middle of the chunk loop, as a queued event.
        QList<bool> refused;
        // Each event-processing callback queues a zero-delay timer. The timer fires inside that
        // same processing, which puts the busy check in the middle of the chunk loop, where it
        // must still report busy.
        rig.host.onProcessEvents = [&] {
            QTimer::singleShot(0, [&] { refused.append(rig.Transfer().IsRequestBusy()); });
        };
        QVERIFY(rig.WaitUntilIdle());
        QCOMPARE(refused.size(), 3); // two reads with text, the empty one
        QCOMPARE(refused, (QList<bool>{true, true, true}));
        // Only one request reached the server, so the refused clicks sent nothing.
        QCOMPARE(rig.server.Requests().size(), 1);
        // Clearing the hook stops any further processing from queuing checks that append to
        // refused.
        rig.host.onProcessEvents = nullptr;
        QVERIFY(!rig.Transfer().IsRequestBusy());
    }

    // Each read shows the running character total in an "Erhalte Daten" status, and a final empty
    // read repeats the last total. The rows imply chunks of 2048, so 2049 characters show 2048,
    // then 2049, then 2049 again.
    void chunkedReading_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<QStringList>("lengthsShown");
        QTest::newRow("2048 characters")
            << 2048 << QStringList{QStringLiteral("2048"), QStringLiteral("2048")};
        QTest::newRow("2049 characters")
            << 2049
            << QStringList{QStringLiteral("2048"), QStringLiteral("2049"), QStringLiteral("2049")};
        QTest::newRow("short") << 20 << QStringList{QStringLiteral("20"), QStringLiteral("20")};
    }
    // Lengths count characters, not bytes: the body holds umlauts.
    void chunkedReading() {
        QFETCH(int, length);
        QFETCH(QStringList, lengthsShown);
        ServiceTestRig rig;
        QVERIFY(rig.Start());
        const QString head = QStringLiteral("tpr-m4w8q2z6:0::");
        // The body is padded with ü up to exactly length characters. In UTF-8 each ü takes two
        // bytes, so counting bytes would give a larger number than length.
        QString body = head + QString(length - head.size(), u'ü');
        QCOMPARE(body.size(), length);
        rig.server.Queue({.body = body.toUtf8()});
        rig.host.requestedTab = 3;
        rig.Commands().RequestChangeList();
        QVERIFY(rig.WaitUntilIdle());
        QStringList shown;
        for (const QString& status : rig.host.statusTexts) {
            if (status.startsWith(QStringLiteral("Erhalte Daten ... ("))) {
                // mid(19) skips the 19-character prefix "Erhalte Daten ... (" and chopped(6) drops
                // the six characters after the number.
                shown.append(status.mid(19).chopped(6));
            }
        }
        QCOMPARE(shown, lengthsShown);
        QCOMPARE(rig.host.filledLists.size(), 1);
        // The address list is everything after the 16-character head, so a 2049-character body
        // yields 2033 ü characters.
        QCOMPARE(rig.host.filledLists[0].addressList, QString(length - head.size(), u'ü'));
    }

    // The four rows check the saved menu list when the charset is declared utf-8, undeclared but
    // valid UTF-8, undeclared with bytes that are not UTF-8, and declared windows-1252.
    void replyDecoding_data() {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QByteArray>("contentType");
        QTest::newRow("utf-8 declared") << QStringLiteral("grüße@tarnpost.example;").toUtf8()
                                        << QByteArray("text/plain; charset=utf-8");
        QTest::newRow("none declared, utf-8")
            << QStringLiteral("grüße@tarnpost.example;").toUtf8() << QByteArray("text/plain");
        QTest::newRow("none declared, windows-1252") << QByteArray("gr\xfc\xdf"
                                                                   "e@tarnpost.example;")
                                                     << QByteArray();
        QTest::newRow("windows-1252 declared") << QByteArray("gr\xfc\xdf"
                                                             "e@tarnpost.example;")
                                               << QByteArray("text/plain; charset=windows-1252");
    }
    void replyDecoding() {
        QFETCH(QByteArray, list);
        QFETCH(QByteArray, contentType);
        ServiceTestRig rig;
        QVERIFY(rig.Start());
        rig.server.Queue({.body = "tpr-m4w8q2z6:0::" + list, .contentType = contentType});
        rig.Commands().RequestMenuList();
        QVERIFY(rig.WaitUntilIdle());
        // Every row must decode to the same text, so the charset handling shown in the wire-format
        // tests applies to real replies too.
        QCOMPARE(rig.host.savedMenuLists, QStringList{QStringLiteral("grüße@tarnpost.example;")});
    }

    // A refused connection maps to problem number 1, and an HTTP error status maps to its own
    // number with an explanation. A 301 is reported as an error, not followed.
    void transferErrors_data() {
        QTest::addColumn<bool>("serverDown");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("problem");
        QTest::newRow("connection refused")
            << true << 200 << QStringLiteral("1: Verbindung vom Server abgelehnt");
        QTest::newRow("status 503")
            << false << 503 << QStringLiteral("503: Der Dienst ist vorübergehend nicht erreichbar");
        // A redirect is not followed: the request goes nowhere else.
        QTest::newRow("redirect") << false << 301
                                  << QStringLiteral("301: Der Server leitet die Anfrage weiter; "
                                                    "Tarnpost folgt keiner Weiterleitung. Bitte "
                                                    "prüfen Sie die Adresse des Dienstes.");
    }
    void transferErrors() {
        QFETCH(bool, serverDown);
        QFETCH(int, status);
        QFETCH(QString, problem);
        QString goneUrl;
        // The throwaway server listens only long enough to supply a URL. It is destroyed at the
        // closing brace, so a connection to that URL is refused.
        if (serverDown) {
            // A port on which nothing listens any more.
            ScriptedServiceServer gone;
            QVERIFY(gone.Listen());
            goneUrl = gone.BaseUrl();
        }
        ServiceTestRig rig;
        // Start accepts a callback that edits the settings before the transfer is set up, and only
        // the server-down row uses it to change the service URL.
        QVERIFY(rig.Start([&](ServiceSettings& settings) {
            if (serverDown) {
                settings.serviceUrl = goneUrl;
            }
        }));
        // In the refused row this reply is never fetched. In the others its status and reason
        // become the HTTP answer, and its body must not be saved.
        rig.server.Queue({.body = "nicht da", .status = status, .reason = "Grund"});
        rig.Commands().RequestMenuList();
        QVERIFY(rig.WaitUntilIdle());
        const QStringList& log = rig.host.log;
        // The check failed > 0 requires at least one log entry before the error status. The three
        // entries that start there must be, in this order, the error status, the beep and the OK
        // status.
        const qsizetype failed = log.indexOf(QStringLiteral("Status Fehler"));
        QVERIFY(failed > 0);
        QCOMPARE(log.mid(failed, 3),
                 (QStringList{QStringLiteral("Status Fehler"), QStringLiteral("Beep"),
                              QStringLiteral("Status OK")}));
        QCOMPARE(rig.host.dialogs.messages.size(), 1);
        QCOMPARE(rig.host.dialogs.messages[0].text, CommunicationErrorText(problem));
        QCOMPARE(rig.host.statusPanel, StatusText::kCommunicationError);
        QVERIFY(!rig.Transfer().RequestPending());
        QVERIFY(rig.host.savedMenuLists.isEmpty());
    }

    // A service that did the work but hung up before answering: the request
    // must not be repeated behind the user's back (a second "del" or "reqpw"
    // would act twice). A lost "add" is only looked up with a "list".
    void droppedConnectionSendsOnce_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("add") << QStringLiteral("add");
        QTest::newRow("reqpw") << QStringLiteral("reqpw");
        QTest::newRow("del") << QStringLiteral("del");
    }
    void droppedConnectionSendsOnce() {
        QFETCH(QString, command);
        ServiceTestRig rig;
        QVERIFY(rig.Start());
        // With drop set, the server closes the connection without answering.
        rig.server.Queue({.body = {}, .drop = true});
        const bool lookedUp = command == QLatin1String("add");
        // The second queued reply answers whatever request comes next. For add it is the list
        // lookup, which names a different address, so no purpose note may be recorded. For the
        // others it is the reply a repeat would receive.
        rig.server.QueueFields(lookedUp ? QStringLiteral("0:x:andere@tarnpost.example;\n")
                                        : QStringLiteral("105")); // what a repeat would get
        rig.host.newAddress = {QStringLiteral("einmal"), QStringLiteral("tarnpost.example"),
                               QStringLiteral("Zweck"), QString()};
        if (lookedUp) {
            rig.Commands().RequestAdd();
        } else if (command == QLatin1String("reqpw")) {
            rig.Commands().RequestNewPassword();
        } else {
            rig.Commands().RequestDelete(QStringLiteral("weg@tarnpost.example"));
        }
        QVERIFY(rig.WaitUntilIdle());
        // Waiting past idle also catches a repeat sent after the transfer had already reported
        // idle.
        QTest::qWait(200); // a repeat would arrive within milliseconds
        // An add results in the add itself plus one list lookup, while del and reqpw are sent
        // exactly once.
        QCOMPARE(rig.server.Requests().size(), lookedUp ? 2 : 1);
        QCOMPARE(rig.server.Requests()[0].CommandAndValues().value(0), command);
        if (lookedUp) {
            QCOMPARE(rig.server.Requests()[1].CommandAndValues().value(0), QStringLiteral("list"));
        }
        QCOMPARE(rig.host.dialogs.messages.size(), 1);
        QCOMPARE(rig.host.dialogs.messages[0].text,
                 CommunicationErrorText(
                     QStringLiteral("2: Verbindung vom Server vorzeitig geschlossen")));
        QCOMPARE(rig.host.statusPanel, StatusText::kCommunicationError);
        QVERIFY(rig.host.purposeNotes.isEmpty());
    }

    // A flood of a reply ends the transfer instead of filling the memory.
    void oversizedReplyIsRefused() {
        ServiceTestRig rig;
        QVERIFY(rig.Start());
        // The 16-byte head plus a filler of kMaxBodyBytes puts the body 16 bytes over the limit.
        rig.server.Queue(
            {.body = "tpr-m4w8q2z6:0::" + QByteArray(CurlHttpTransfer::kMaxBodyBytes, 'x')});
        rig.Commands().RequestMenuList();
        // The large body may take longer to send, so the wait is raised to 30000 ms.
        QVERIFY(rig.WaitUntilIdle(30000));
        QCOMPARE(rig.host.dialogs.messages.size(), 1);
        QCOMPARE(
            rig.host.dialogs.messages[0].text,
            CommunicationErrorText(QStringLiteral("399: Die Antwort des Servers ist zu groß")));
        QVERIFY(rig.host.savedMenuLists.isEmpty());
    }

    void cancelDropsTheRequest() {
        ServiceTestRig rig;
        QVERIFY(rig.Start());
        rig.server.Queue({.body = "tpr-m4w8q2z6:0", .hold = true});
        rig.Commands().RequestNewPassword();
        QVERIFY(rig.WaitForRequests(1));
        rig.Transfer().CancelRequest();
        // Cancelling makes the transfer inactive at once, before the held reply exists.
        QVERIFY(!rig.Transfer().IsActive());
        // The status texts are recorded before the held reply is released. The unchanged list and
        // the absence of any account report afterwards show that the cancelled request's reply is
        // thrown away.
        const QStringList before = rig.host.statusTexts;
        rig.server.ReleaseHeld();
        QTest::qWait(100); // give a stray notice the chance to show up
        QCOMPARE(rig.host.statusTexts, before);
        QVERIFY(rig.host.accountReports.isEmpty());
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication, which the timers, qWait and the rig's network
// transfer depend on.
QTEST_GUILESS_MAIN(TransferTest)
#include "tst_transfer.moc"
