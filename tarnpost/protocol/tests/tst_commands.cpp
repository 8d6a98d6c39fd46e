// The commands' reply handling and their chains, against the scripted
// local service through the real transfer.
#include "marelkon/Dialogs.h"
#include "marelkon/MessageTemplates.h"
#include "tarnpost/protocol/ReplyTexts.h"
#include "tarnpost/testing/ServiceTestRig.h"

#include <QTest>

using namespace tarnpost;
using namespace tarnpost::testing;
using marelkon::FormatMessage;
namespace Answer = marelkon::MessageAnswer;

namespace {

// Main address that FakeProtocolHost holds by default, as it appears in the sent commands.
const QString kM = QStringLiteral("ich@example.org");
// Auth reply fields after the signature; the report checks below find 3 and 10 in the account
// report and compare the version 3.2.
const QString kAuthOk = QStringLiteral("0:x:250:10:3:3.2\nNeuigkeiten");

// Takes the first element of each command list, which is the command word.
QStringList CommandWords(const ScriptedServiceServer& server) {
    QStringList words;
    for (const QStringList& command : server.Commands()) {
        words.append(command.value(0));
    }
    return words;
}

} // namespace

class CommandsTest : public QObject {
    Q_OBJECT
private slots:
    // A successful auth shows the account page once, with a placeholder report first and then the
    // finished one.
    void authShowsReportOnAccountPage() {
        ServiceTestRig rig;
        QVERIFY(rig.Start());
        rig.server.QueueFields(kAuthOk);
        rig.Commands().RequestAuth();
        QVERIFY(rig.WaitUntilIdle());
        QVERIFY(rig.Commands().ReportValid());
        QCOMPARE(rig.Commands().LastAuthCode(), 0);
        QCOMPARE(rig.Commands().AccountLevel(), QStringLiteral("Silber"));
        QCOMPARE(rig.host.shownPages, QList<int>{5});
        // "..." is the report shown while the request runs; the finished report replaces it.
        QCOMPARE(rig.host.accountReports,
                 (QStringList{QStringLiteral("..."), rig.Commands().AccountReportText()}));
        QVERIFY(rig.Commands().AccountReportText().startsWith(QStringLiteral(
            "Ihr aktueller Tarnpost-Status:\r\n  Silber-Account mit 3 aktiven und 10 freien")));
        QVERIFY(rig.Commands().AccountReportText().endsWith(QStringLiteral("\r\nNeuigkeiten")));
        // Tarnpost 3.2 against the service's 3.2.
        QVERIFY(rig.Commands().AccountReportText().contains(
            QStringLiteral("Sie benutzen die aktuellste Version von Tarnpost")));
        QCOMPARE(rig.host.statusPanel, StatusText::kOk);
        QVERIFY(rig.host.dialogs.messages.isEmpty());
    }

    // Each row pairs a refusal code with the tab the user was on.
    void authRefused_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("requestedTab");
        QTest::newRow("190 on Konto") << 190 << 5;
        QTest::newRow("191 on Neu") << 191 << 2;
        QTest::newRow("999 on Löschen") << 999 << 4;
    }
    void authRefused() {
        QFETCH(int, code);
        QFETCH(int, requestedTab);
        ServiceTestRig rig;
        QVERIFY(rig.Start());
        rig.server.QueueFields(QString::number(code));
        rig.host.requestedTab = requestedTab;
        rig.Commands().RequestAuth();
        QVERIFY(rig.WaitUntilIdle());
        QCOMPARE(rig.Commands().ReportValid(), false);
        QCOMPARE(rig.Commands().LastAuthCode(), code);
        QCOMPARE(rig.host.shownPages, QList<int>{5}); // always the account page
        QCOMPARE(
            rig.host.accountReports.last(),
            FormatMessage(LogOnProblemTemplate(code, QStringLiteral("support@tarnpost.example"))));
        QCOMPARE(rig.server.Requests().size(), 1);
        // A message box appears only when the user had asked for a page other than the account
        // page.
        if (requestedTab == 5) {
            QVERIFY(rig.host.dialogs.messages.isEmpty());
            QCOMPARE(rig.host.statusPanel, StatusText::kOk);
        } else {
            QCOMPARE(rig.host.dialogs.messages.size(), 1);
            QCOMPARE(rig.host.dialogs.messages[0].text,
                     ApplicationErrorText(QStringLiteral("Sie konnten nicht angemeldet werden.")));
            QCOMPARE(rig.host.statusPanel, StatusText::kApplicationError);
        }
    }

    void authThenList_data() {
        QTest::addColumn<int>("tab");
        QTest::newRow("Ändern") << 3;
        QTest::newRow("Löschen") << 4;
    }
    // After a successful auth on tab 3 or 4, the chain requests the address list; both replies are
    // queued in that order.
    void authThenList() {
        QFETCH(int, tab);
        ServiceTestRig rig;
        QVERIFY(rig.Start());
        rig.server.QueueFields(kAuthOk);
        rig.server.QueueFields(
            QStringLiteral("0:x:a@tarnpost.example;24.12.03\nb@tarnmail.example;\n"));
        rig.host.requestedTab = tab;
        rig.Commands().RequestAuth();
        QVERIFY(rig.WaitUntilIdle());
        QCOMPARE(CommandWords(rig.server),
                 (QStringList{QStringLiteral("auth"), QStringLiteral("list")}));
        QCOMPARE(rig.host.filledLists.size(), 1);
        // Tab 3 fills the change view and tab 4 the delete view.
        QCOMPARE(rig.host.filledLists[0].view,
                 tab == 3 ? AddressListView::Change : AddressListView::Delete);
        QCOMPARE(rig.host.filledLists[0].addressList,
                 QStringLiteral("a@tarnpost.example;24.12.03\nb@tarnmail.example;\n"));
        QCOMPARE(rig.host.statusPanel, QStringLiteral("Liste erneuert."));
    }

    // Each row lacks part of what its reply parser needs, such as a field or the dot in the
    // version.
    void incompleteReplies_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("afterSignature");
        // The signature's own colon plus the four in the text make five.
        QTest::newRow("auth with five colons")
            << int(RequestKind::kAuth) << QStringLiteral("0:x:250:10:3");
        QTest::newRow("auth version without dot")
            << int(RequestKind::kAuth) << QStringLiteral("0:x:250:10:3:32\nNews");
        QTest::newRow("list without F2") << int(RequestKind::kChangeList) << QStringLiteral("0:x");
        QTest::newRow("menu list without F2") << int(RequestKind::kMenuList) << QStringLiteral("0");
    }
    void incompleteReplies() {
        QFETCH(int, kind);
        QFETCH(QString, afterSignature);
        ServiceTestRig rig;
        QVERIFY(rig.Start());
        rig.server.QueueFields(afterSignature);
        // Set so the test can check that a failed menu list does not quit the application.
        rig.host.quitRequested = true;
        if (kind == RequestKind::kAuth) {
            rig.Commands().RequestAuth();
        } else if (kind == RequestKind::kChangeList) {
            rig.Commands().RequestChangeList();
        } else {
            rig.Commands().RequestMenuList();
        }
        QVERIFY(rig.WaitUntilIdle());
        QCOMPARE(rig.host.dialogs.messages.size(), 1);
        QCOMPARE(rig.host.dialogs.messages[0].text, CommunicationErrorText(kIncompleteDataProblem));
        // The communication error shows page 6 and nothing else.
        QCOMPARE(rig.host.shownPages, QList<int>{6});
        QVERIFY(!rig.Commands().ReportValid());
        QVERIFY(rig.host.filledLists.isEmpty());
        QVERIFY(rig.host.savedMenuLists.isEmpty());
        QCOMPARE(rig.host.quits, 0);
    }

    // The row names are labels only; every row gets the same refusal code 191 below.
    void listRefusals_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("300") << int(RequestKind::kChangeList);
        QTest::newRow("400") << int(RequestKind::kDeleteList);
        QTest::newRow("500") << int(RequestKind::kMenuList);
    }
    void listRefusals() {
        QFETCH(int, kind);
        ServiceTestRig rig;
        QVERIFY(rig.Start());
        rig.server.QueueFields(QStringLiteral("191"));
        rig.host.quitRequested = true;
        if (kind == RequestKind::kChangeList) {
            rig.Commands().RequestChangeList();
        } else if (kind == RequestKind::kDeleteList) {
            rig.Commands().RequestDeleteList();
        } else {
            rig.Commands().RequestMenuList();
        }
        QVERIFY(rig.WaitUntilIdle());
        QVERIFY(rig.host.filledLists.isEmpty());
        QVERIFY(rig.host.savedMenuLists.isEmpty());
        QCOMPARE(rig.host.quits, 0);
        // Only a refused menu list shows a dialog; the list views just keep the OK status.
        if (kind == RequestKind::kMenuList) {
            QCOMPARE(rig.host.dialogs.messages.size(), 1);
            QCOMPARE(rig.host.dialogs.messages[0].text,
                     ApplicationErrorText(QStringLiteral(
                         "Problem beim Auffrischen der Adressliste im Popup-Menü.")));
        } else {
            QVERIFY(rig.host.dialogs.messages.isEmpty());
            QCOMPARE(rig.host.statusPanel, StatusText::kOk);
        }
    }

    void menuListThenQuit_data() {
        QTest::addColumn<bool>("quitRequested");
        QTest::newRow("hide") << false;
        QTest::newRow("exit") << true;
    }
    // The menu list is saved either way; QuitApplication runs only when a quit was requested.
    void menuListThenQuit() {
        QFETCH(bool, quitRequested);
        ServiceTestRig rig;
        QVERIFY(rig.Start());
        rig.server.QueueFields(
            QStringLiteral("0::a@tarnpost.example;\nb@tarnpost.example;01.01.30"));
        rig.host.quitRequested = quitRequested;
        rig.Commands().RequestMenuList();
        QVERIFY(rig.WaitUntilIdle());
        QCOMPARE(rig.host.savedMenuLists,
                 QStringList{QStringLiteral("a@tarnpost.example;\nb@tarnpost.example;01.01.30")});
        QCOMPARE(rig.host.quits, quitRequested ? 1 : 0);
        QVERIFY(rig.host.dialogs.messages.isEmpty());
    }

    void dateThenList_data() {
        QTest::addColumn<int>("code");
        QTest::newRow("changed") << 0;
        QTest::newRow("refused") << 199;
    }
    void dateThenList() {
        QFETCH(int, code);
        ServiceTestRig rig;
        QVERIFY(rig.Start());
        rig.server.QueueFields(QString::number(code));
        // The list reply is given as a whole raw body and held, so the state between the two
        // replies can be checked.
        rig.server.Queue({.body = "tpr-m4w8q2z6:0::x@tarnpost.example;05.03.04", .hold = true});
        rig.host.selectedChangeAddress = QStringLiteral("x@tarnpost.example");
        rig.host.changeExpiryWireDate = QStringLiteral("05.03.04");
        rig.Commands().RequestDateChange(true);
        // Two requests arrived and the second is held, so the transfer is still active at this
        // point.
        QVERIFY(rig.WaitForRequests(2));
        // The date reply has been handled while the list request still runs.
        QVERIFY(rig.Transfer().IsActive());
        if (code == 0) {
            QVERIFY(rig.host.dialogs.messages.isEmpty());
            QCOMPARE(rig.host.statusPanel, QStringLiteral("Liste erneuert."));
        } else {
            QCOMPARE(rig.host.dialogs.messages.size(), 1);
            QCOMPARE(rig.host.dialogs.messages[0].text,
                     ApplicationErrorText(
                         QStringLiteral("Fehler beim Ändern des Verfallsdatums:\r\r»Dieser Eintrag "
                                        "existiert nicht.«")));
        }
        // Answers the held list request so the chain can finish.
        rig.server.ReleaseHeld();
        QVERIFY(rig.WaitUntilIdle());
        QCOMPARE(CommandWords(rig.server),
                 (QStringList{QStringLiteral("date"), QStringLiteral("list")}));
        QCOMPARE(rig.host.filledLists.size(), 1);
        QCOMPARE(rig.host.filledLists[0].view, AddressListView::Change);
        QCOMPARE(rig.host.statusPanel, QStringLiteral("Liste erneuert."));
    }

    // Three of the four rows are marked; one "del" is sent per marked row, in row order, then a
    // "list".
    void deletionWalk() {
        ServiceTestRig rig;
        QVERIFY(rig.Start());
        rig.host.deleteRows = {{QStringLiteral("a@tarnpost.example"), true},
                               {QStringLiteral("bleibt@tarnpost.example"), false},
                               {QStringLiteral("b@tarnmail.example"), true},
                               {QStringLiteral("c@tarnpost.example"), true}};
        rig.server.QueueFields(QStringLiteral("0"));
        rig.server.QueueFields(QStringLiteral("199"));
        rig.server.QueueFields(QStringLiteral("0"));
        rig.server.QueueFields(QStringLiteral("0::b@tarnmail.example;\nbleibt@tarnpost.example;"));
        rig.Commands().DeleteMarkedAddresses();
        QVERIFY(rig.WaitUntilIdle());
        const QList<QStringList> sent = rig.server.Commands();
        QCOMPARE(sent.size(), 4);
        // A delete carries the command word, main address, password, local part, domain and the
        // main address again.
        QCOMPARE(sent[0],
                 (QStringList{QStringLiteral("del"), kM, QStringLiteral("geheim"),
                              QStringLiteral("a"), QStringLiteral("tarnpost.example"), kM}));
        // mid(3, 2) picks the local part and domain of each later delete.
        QCOMPARE(sent[1].mid(3, 2),
                 (QStringList{QStringLiteral("b"), QStringLiteral("tarnmail.example")}));
        QCOMPARE(sent[2].mid(3, 2),
                 (QStringList{QStringLiteral("c"), QStringLiteral("tarnpost.example")}));
        QCOMPARE(sent[3], (QStringList{QStringLiteral("list"), kM, QStringLiteral("geheim"), kM}));
        QCOMPARE(rig.host.filledLists.size(), 1);
        QCOMPARE(rig.host.filledLists[0].view, AddressListView::Delete);
        // The refused address is reported with the final list, followed by "\r", and is then
        // emptied.
        QCOMPARE(rig.host.filledLists[0].notDeletedReport, QStringLiteral("b@tarnmail.example\r"));
        QVERIFY(rig.Commands().NotDeletedAddresses().isEmpty());
        QVERIFY(rig.host.dialogs.messages.isEmpty()); // refusals wait for the final list
        QCOMPARE(rig.host.statusPanel, QStringLiteral("Liste erneuert."));
    }

    void deletionWalkStopsAtMalformedReply() {
        ServiceTestRig rig;
        QVERIFY(rig.Start());
        rig.host.deleteRows = {{QStringLiteral("a@tarnpost.example"), true},
                               {QStringLiteral("b@tarnpost.example"), true}};
        // A body without the response signature is malformed, so the walk stops after the first
        // delete.
        rig.server.Queue({.body = "Fehlerseite"});
        rig.Commands().DeleteMarkedAddresses();
        QVERIFY(rig.WaitUntilIdle());
        QCOMPARE(rig.server.Requests().size(), 1);
        // The row whose request was sent is removed; the row that was never tried stays.
        QCOMPARE(rig.host.deleteRows.size(), 1); // the rest stays ticked in the list
        QCOMPARE(rig.host.deleteRows[0].address, QStringLiteral("b@tarnpost.example"));
        QCOMPARE(rig.host.dialogs.messages[0].style, 17);
    }

    // Addresses without '@' are rejected before any request, so no wait is needed here.
    void addressWithoutAtIsIncomplete() {
        ServiceTestRig rig;
        QVERIFY(rig.Start());
        rig.host.deleteRows = {{QStringLiteral("kaputt"), true}};
        rig.Commands().DeleteMarkedAddresses();
        rig.host.selectedChangeAddress = QStringLiteral("auch-kaputt");
        rig.Commands().RequestDateChange(false);
        QVERIFY(rig.server.Requests().isEmpty());
        QCOMPARE(rig.host.dialogs.messages.size(), 2);
        for (const auto& message : rig.host.dialogs.messages) {
            QCOMPARE(message.text, CommunicationErrorText(kIncompleteDataProblem));
        }
    }

    // Each row sets the rename reply code and, for 700, the dialog answer.
    void renameReplies_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("answer");
        QTest::newRow("moved") << 0 << 0;
        QTest::newRow("trial account, Yes") << 700 << int(Answer::kYes);
        QTest::newRow("trial account, No") << 700 << int(Answer::kNo);
        QTest::newRow("other code") << 777 << 0;
    }
    void renameReplies() {
        QFETCH(int, code);
        QFETCH(int, answer);
        ServiceTestRig rig;
        QVERIFY(rig.Start());
        const QString newMain = QStringLiteral("neu@example.net");
        rig.server.QueueFields(QString::number(code));
        // Consumed only when the rename succeeds and auth follows; with other codes it stays
        // queued.
        rig.server.QueueFields(kAuthOk);
        rig.host.dialogs.QueueInput(newMain);
        // Rows with answer 0 queue no dialog answer, since no question is asked.
        if (answer != 0) {
            rig.host.dialogs.QueueAnswer(answer);
        }
        rig.Commands().AskNewMainAddress();
        QVERIFY(rig.WaitUntilIdle());
        const auto& messages = rig.host.dialogs.messages;
        if (code == 0) {
            const QString moved = QStringLiteral("Ihre neue Haupt-Email-Adresse ") + newMain +
                                  QStringLiteral(" wurde übernommen.");
            QCOMPARE(rig.host.mainAddress, newMain);
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages[0].text, moved);
            QCOMPARE(messages[0].style, 64);
            QCOMPARE(rig.server.Commands().size(), 2);
            QCOMPARE(rig.server.Commands()[1],
                     (QStringList{QStringLiteral("auth"), newMain, QStringLiteral("geheim")}));
            QCOMPARE(rig.host.statusPanel, StatusText::kOk); // the auth reply's status came last
            QVERIFY(rig.host.statusTexts.contains(moved));
        } else if (code == 700) {
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages[0].text, TrialAccountText());
            QCOMPARE(messages[0].style, 36);
            // The upgrade page is opened only after a Yes.
            QCOMPARE(rig.host.shell.opened.size(), answer == Answer::kYes ? 1 : 0);
            QCOMPARE(rig.host.statusPanel, StatusText::kOk);
            QCOMPARE(rig.host.mainAddress, kM);
        } else {
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages[0].text,
                     ApplicationErrorText(
                         QStringLiteral("Fehler beim Umbenennen der Haupt-Email-Adresse:\r\r»") +
                         ReplyCodeText(777, 0, QStringLiteral("support@tarnpost.example")) +
                         QStringLiteral("«")));
            QCOMPARE(rig.host.mainAddress, kM);
        }
        if (code != 0) {
            QCOMPARE(rig.server.Requests().size(), 1);
        }
    }

    // Cancel and an empty entry send nothing; an entry without '@' is rejected and the dialog
    // opens again.
    void askNewMainAddress() {
        ServiceTestRig rig;
        QVERIFY(rig.Start());
        rig.host.dialogs.QueueInput(std::nullopt); // Cancel
        rig.Commands().AskNewMainAddress();
        rig.host.dialogs.QueueInput(QString()); // empty
        rig.Commands().AskNewMainAddress();
        QVERIFY(rig.server.Requests().isEmpty());

        // The reply content does not matter here; it only lets the single request finish.
        rig.server.Queue({.body = "x"});
        rig.host.dialogs.QueueInput(QStringLiteral("kein at"));
        rig.host.dialogs.QueueInput(QStringLiteral("gut@example.net"));
        rig.Commands().AskNewMainAddress();
        QVERIFY(rig.WaitUntilIdle());
        const auto& inputs = rig.host.dialogs.inputBoxes;
        // Four dialogs: cancelled, empty, "kein at" and the accepted entry.
        QCOMPARE(inputs.size(), 4);
        QVERIFY(inputs[0].prompt.startsWith(
            QStringLiteral("Ihre Haupt-Email-Adresse hat sich geändert?\r\rÜber diesen Dialog")));
        QVERIFY(inputs[0].prompt.endsWith(
            QStringLiteral("drücken Sie 'OK' oder klicken Sie 'Abbrechen', um diese Aktion "
                           "sofort abzubrechen.")));
        QCOMPARE(inputs[0].title, QStringLiteral("TarnP@st"));
        // The repeated dialog offers the rejected entry as its default text.
        QCOMPARE(inputs[3].defaultText, QStringLiteral("kein at")); // the rejected entry
        QCOMPARE(rig.host.dialogs.messages[0].text, AddressSyntaxMessage());
        QCOMPARE(rig.host.dialogs.messages[0].style, 64);
        QCOMPARE(rig.server.Commands().size(), 1);
        QCOMPARE(rig.server.Commands()[0].last(), QStringLiteral("gut@example.net"));
    }

    // NewAddress is set by RequestAdd itself, before any reply, as the check before the wait
    // shows.
    void addCreatesAddress() {
        ServiceTestRig rig;
        QVERIFY(rig.Start());
        rig.server.QueueFields(QStringLiteral("0"));
        rig.host.newAddress = {QStringLiteral("1234-5678"), QStringLiteral("tarnmail.example"),
                               QStringLiteral("Angelegt für den Laden"), QString()};
        rig.Commands().RequestAdd();
        QCOMPARE(rig.Commands().NewAddress(), QStringLiteral("1234-5678@tarnmail.example"));
        QVERIFY(rig.WaitUntilIdle());
        const QString address = QStringLiteral("1234-5678@tarnmail.example");
        QCOMPARE(rig.host.clipboard.text, address);
        // The fake host records the clipboard's text when the notice is shown, which proves the
        // copy came first.
        QCOMPARE(rig.host.clipboardAtNotice, address); // copied before the notice
        QCOMPARE(rig.host.purposeNotes.size(), 1);
        QCOMPARE(rig.host.purposeNotes[0].address, address);
        QCOMPARE(rig.host.purposeNotes[0].purpose, QStringLiteral("Angelegt für den Laden"));
        QCOMPARE(
            rig.host.createdNotices,
            QStringList{QStringLiteral("Die Adresse 1234-5678@tarnmail.example wurde erfolgreich "
                                       "beantragt.\r\rIn etwa 60 Sekunden können Sie über die "
                                       "neue Adresse verfügen.")});
        QCOMPARE(rig.host.log.last(),
                 QStringLiteral("Status Neue Adresse angelegt und in der Zwischenablage."));
        // With an empty expiry field the add command has one value fewer.
        QCOMPARE(rig.server.Commands()[0].size(), 6); // no expiry: one value fewer
    }

    // An "add" whose reply is lost, or which the user stops waiting for, is
    // looked up with a "list": created after all, or reported as before.
    void lostAddIsLookedUp_data() {
        // cancelled chooses hold or drop for the add reply; created decides whether the later list
        // contains the address.
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<bool>("created");
        QTest::newRow("dropped, created") << false << true;
        QTest::newRow("dropped, not created") << false << false;
        QTest::newRow("cancelled, created") << true << true;
        QTest::newRow("cancelled, not created") << true << false;
    }
    void lostAddIsLookedUp() {
        QFETCH(bool, cancelled);
        QFETCH(bool, created);
        ServiceTestRig rig;
        QVERIFY(rig.Start());
        const QString address = QStringLiteral("1234-5678@tarnmail.example");
        ScriptedReply lost;
        (cancelled ? lost.hold : lost.drop) = true;
        rig.server.Queue(lost);
        // The domain is upper-cased in the list, yet the created case still finds the address.
        rig.server.QueueFields(
            QStringLiteral("0:x:andere@tarnpost.example;\n") +
            (created ? QStringLiteral("1234-5678@TARNMAIL.example;24.12.30\n") : QString()));
        rig.host.newAddress = {QStringLiteral("1234-5678"), QStringLiteral("tarnmail.example"),
                               QStringLiteral("Laden"), QString()};
        rig.Commands().RequestAdd();
        if (cancelled) {
            // Waits until the add request arrived, so there is a request to cancel.
            QVERIFY(rig.WaitForRequests(1));
            QVERIFY(rig.Commands().CancelWaitingRequest());
        }
        QVERIFY(rig.WaitForRequests(2));
        QVERIFY(rig.WaitUntilIdle());
        QCOMPARE(CommandWords(rig.server), (QStringList{"add", "list"}));
        if (created) {
            QCOMPARE(rig.host.clipboard.text, address);
            QCOMPARE(rig.host.purposeNotes.size(), 1);
            QCOMPARE(rig.host.purposeNotes[0].purpose, QStringLiteral("Laden"));
            QCOMPARE(rig.host.createdNotices.size(), 1);
            QCOMPARE(rig.host.savedMenuLists.size(), 1);
            QVERIFY(rig.host.dialogs.messages.isEmpty());
            QCOMPARE(rig.host.statusPanel,
                     QStringLiteral("Neue Adresse angelegt und in der Zwischenablage."));
            return;
        }
        // Nothing was copied at all, not even temporarily.
        QVERIFY(rig.host.clipboard.history.isEmpty());
        QVERIFY(rig.host.purposeNotes.isEmpty());
        if (cancelled) {
            QVERIFY(rig.host.dialogs.messages.isEmpty());
            QCOMPARE(rig.host.statusPanel, QStringLiteral("Abgebrochen: Die Adresse "
                                                          "1234-5678@tarnmail.example wurde "
                                                          "nicht angelegt."));
        } else {
            QCOMPARE(rig.host.dialogs.messages.size(), 1);
            // A dropped add that was not created ends as a communication error.
            QCOMPARE(rig.host.dialogs.messages[0].style, 17); // the communication error
        }
    }

    void cancelledRequestEndsItsChain() {
        ServiceTestRig rig;
        QVERIFY(rig.Start());
        ScriptedReply held;
        held.hold = true;
        rig.server.Queue(held);
        // Returns false when no request is waiting.
        QVERIFY(!rig.Commands().CancelWaitingRequest()); // nothing runs yet
        rig.host.changeExpiryWireDate = QStringLiteral("24.12.30");
        rig.host.selectedChangeAddress = QStringLiteral("a@tarnpost.example");
        // true asks for a list after the date change; cancelling the date request must stop that
        // list.
        rig.Commands().RequestDateChange(true);
        QVERIFY(rig.WaitForRequests(1));
        QVERIFY(rig.Commands().CancelWaitingRequest());
        QVERIFY(!rig.Transfer().IsActive());
        QVERIFY(!rig.Transfer().RequestPending());
        QCOMPARE(rig.host.statusPanel, QStringLiteral("Anfrage abgebrochen."));
        // Gives a wrongly chained list request time to arrive before the check below.
        QTest::qWait(50);
        QCOMPARE(CommandWords(rig.server), QStringList{"date"}); // no list follows
        QVERIFY(rig.host.dialogs.messages.isEmpty());
    }

    // Auth and menu list are not sent while the password is unknown; only "reqpw" goes out.
    void unknownPasswordIsNeverSent() {
        ServiceTestRig rig;
        QVERIFY(rig.Start());
        rig.host.passwordReady = false;
        rig.Commands().RequestAuth();
        rig.Commands().RequestMenuList();
        QVERIFY(!rig.Transfer().IsActive());
        rig.server.QueueFields(QStringLiteral("0"));
        rig.Commands().RequestNewPassword(); // needs no password
        QVERIFY(rig.WaitUntilIdle());
        QCOMPARE(CommandWords(rig.server), QStringList{"reqpw"});
    }

    // Code 105 is refused; nothing is copied or noted, and its reason text appears inside the
    // message.
    void addRefused() {
        ServiceTestRig rig;
        QVERIFY(rig.Start());
        rig.server.QueueFields(QStringLiteral("105"));
        rig.host.newAddress = {QStringLiteral("schon"), QStringLiteral("tarnpost.example"),
                               QString(), QString()};
        rig.Commands().RequestAdd();
        QVERIFY(rig.WaitUntilIdle());
        QVERIFY(rig.host.clipboard.history.isEmpty());
        QVERIFY(rig.host.purposeNotes.isEmpty());
        QVERIFY(rig.host.createdNotices.isEmpty());
        QCOMPARE(rig.host.dialogs.messages.size(), 1);
        QCOMPARE(
            rig.host.dialogs.messages[0].text,
            QStringLiteral("Fehler beim Anlegen der gewünschten E-Mail-Adresse:\r\r»Diese Adresse "
                           "ist bereits belegt.«\r\rBitte überprüfen Sie Ihre Eingaben ..."));
        QCOMPARE(rig.host.statusPanel, StatusText::kApplicationError);
    }

    void newPassword() {
        ServiceTestRig rig;
        QVERIFY(rig.Start());
        // Without '@' no request is sent and the password field keeps its text.
        rig.host.mainAddress = QStringLiteral("kein-at");
        rig.Commands().RequestNewPassword();
        QVERIFY(rig.server.Requests().isEmpty());
        QCOMPARE(rig.host.password, QStringLiteral("geheim"));
        QCOMPARE(rig.host.dialogs.messages.size(), 1);

        rig.host.mainAddress = kM;
        rig.server.QueueFields(QStringLiteral("0"));
        // The first reply accepts the request; the second, 102, makes the next request fail.
        rig.server.QueueFields(QStringLiteral("102"));
        rig.Commands().RequestNewPassword();
        // The password field is cleared as soon as the request starts, before the reply.
        QVERIFY(rig.host.password.isEmpty());
        QVERIFY(rig.WaitUntilIdle());
        QCOMPARE(
            rig.host.accountReports.last(),
            QStringLiteral(
                "Das neue Passwort wurde angefordert: Bitte prüfen Sie Ihren Posteingang "
                "und tragen Sie das Passwort an der betreffenden Stelle auf dieser Seite ein."));
        rig.Commands().RequestNewPassword();
        QVERIFY(rig.WaitUntilIdle());
        const QString error =
            QStringLiteral("Fehler beim Anlegen Ihres Kontos:\r\n\r\n»Die Haupt-Email-Adresse "
                           "ist offenbar nicht korrekt.«");
        QCOMPARE(rig.host.accountReports.last(), error);
        QCOMPARE(rig.host.dialogs.messages.last().text, ApplicationErrorText(error));
    }

    void upgradePage() {
        ServiceTestRig rig;
        QVERIFY(rig.Start());
        // The spaces are trimmed and '+' is percent-encoded as %2B while '@' stays, as the
        // expected link shows.
        rig.host.mainAddress = QStringLiteral(" ich+x@example.org ");
        rig.Commands().OpenUpgradePage();
        QCOMPARE(rig.host.shell.opened.size(), 1);
        QCOMPARE(rig.host.shell.opened[0].target,
                 QStringLiteral("https://www.tarnpost.example/?upgrade=ich%2Bx@example.org"));
        QCOMPARE(rig.host.shell.opened[0].showCommand, 3);
    }
};

// No widgets are needed, since the host, dialogs, clipboard and shell are all fakes.
QTEST_GUILESS_MAIN(CommandsTest)
#include "tst_commands.moc"
