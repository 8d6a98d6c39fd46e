// Kontoblick's windows on the offscreen platform, with the dialogs scripted:
// the designed main window, the log-on dialog, the command line, resizing,
// and a whole session against a real Dovecot server over STLS.
#include "ContentColumnWidths.h"
#include "KontoblickIdentity.h"
#include "LogOnData.h"
#include "LoginDialog.h"
#include "MainWindow.h"
#include "MessageListView.h"
#include "PreviewWindow.h"
#include "ProtocolLogView.h"
#include "kontoblick/testing/DovecotServer.h"
#include "kontoblick/testing/TrustedTestAuthority.h"
#include "kontoblick/testing/WindowFakes.h"
#include "marelkon/Dialogs.h"
#include "marelkon/NetState.h"
#include "marelkon/QtDialogs.h"
#include "marelkon/SettingsStore.h"
#include "marelkon/Shell.h"
#include "marelkon/testing/FakeDialogs.h"
#include "marelkon/testing/FakeNetState.h"
#include "marelkon/testing/FakeShell.h"
#include "marelkon/testing/TestCertificates.h"
#include "marelkon/testing/TestSandbox.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <cstdlib>

using namespace kontoblick;
using kontoblick::testing::DovecotServer;
using marelkon::testing::TestCertificates;

namespace {

// Upper bound in milliseconds for waits on Dovecot, the engine and the socket.
constexpr int kWaitMs = 30000;

using Fakes = kontoblick::testing::WindowFakes;

// geometry is relative to the parent widget, so the expected rectangles are in parent coordinates.
QRect Rect(const QWidget* widget) {
    return widget->geometry();
}

// visualRect is in viewport coordinates, which is where mouse events sent to the viewport land.
// Column 1 is used rather than column 0, whose cells carry the mark check box.
QPoint RowCentre(const MessageListView* view, int row) {
    return view->visualRect(view->model()->index(row, 1)).center();
}

} // namespace

class WindowsTest : public QObject {
    Q_OBJECT
private slots:
    void mainWindowAsDesigned() {
        Fakes fakes;
        MainWindow window;
        // An empty argument list is an ordinary start without a command-line log-on.
        window.Load({});
        QCOMPARE(window.windowTitle(), QStringLiteral("Kontoblick"));
        QCOMPARE(window.size(), QSize(625, 415)); // 9375 x 6225 twips at 96 dpi
        // qFatal rather than QVERIFY, since this lambda must return a widget. A missing object
        // name stops the run and prints the name.
        const auto child = [&](const char* name) {
            auto* widget = window.findChild<QWidget*>(QString::fromLatin1(name));
            if (widget == nullptr) {
                qFatal("no control %s", name);
            }
            return widget;
        };
        // Positions are parent-relative, so small offsets such as (8, 16) lie inside the parent
        // widget, not the window.
        QCOMPARE(Rect(child("Frame2")), QRect(4, 4, 617, 213));
        QCOMPARE(Rect(child("LV")), QRect(8, 16, 601, 161));
        QCOMPARE(Rect(child("Frame4")), QRect(8, 184, 601, 21));
        QCOMPARE(Rect(child("Frame3")), QRect(4, 224, 617, 101));
        QCOMPARE(Rect(child("T")), QRect(8, 16, 601, 73));
        QCOMPARE(Rect(child("Frame6")), QRect(4, 332, 213, 57));
        QCOMPARE(Rect(child("TickBar")), QRect(0, 0, 201, 25));
        QCOMPARE(Rect(child("Image1")), QRect(0, 32, 200, 25));
        QCOMPARE(Rect(child("Frame5")), QRect(244, 332, 377, 57));
        QCOMPARE(Rect(child("Sbar")), QRect(0, 394, 625, 21));
        QCOMPARE(static_cast<QGroupBox*>(child("Frame2"))->title(),
                 QStringLiteral("Nachrichtenübersicht"));
        QCOMPARE(static_cast<QGroupBox*>(child("Frame3"))->title(),
                 QStringLiteral("Kommunikationsprotokoll"));
        QCOMPARE(child("LV")->toolTip(),
                 QStringLiteral("Eingabe = Auswahl, Doppelklick = Preview"));
        QCOMPARE(child("TickBar")->toolTip(), QStringLiteral("Zeit bis Time-Out"));
        QCOMPARE(child("Image1")->toolTip(),
                 QStringLiteral("Klicken Sie hier, um noch mehr interessante Marelkon-Programme "
                                "kennenzulernen ..."));
        QVERIFY(!child("Image1")->accessibleName().isEmpty());
        QVERIFY(child("Image2")->isHidden());
        QVERIFY(child("SecurityPanel")->isHidden()); // until a connection tells
        auto* tickBar = static_cast<QProgressBar*>(child("TickBar"));
        QCOMPARE(tickBar->maximum(), 90);
        // The tick bar starts empty before any log-on.
        QCOMPARE(tickBar->value(), 0);

        // Button index to caption; the indices jump from 6 to 20. An & marks the mnemonic letter,
        // so "&Ende" answers Alt+E.
        const QList<std::pair<int, QString>> captions{{0, "Bei &POP3-Server anmelden"},
                                                      {1, "Markierte Mails &löschen"},
                                                      {2, "Aus&wahl löschen"},
                                                      {3, "&Alle auswählen"},
                                                      {4, "Auswahl &umkehren"},
                                                      {5, "Auswahl der &Markierung hinzufügen"},
                                                      {6, "Mar&kierung löschen"},
                                                      {20, "&Info"},
                                                      {21, "&Hilfe"},
                                                      {22, "&Ende"}};
        for (const auto& [index, caption] : captions) {
            QCOMPARE(window.Button(index)->text(), caption);
        }
        QCOMPARE(Rect(window.Button(5)), QRect(108, 0, 185, 20));
        QCOMPARE(Rect(window.Button(22)), QRect(228, 32, 149, 25));
        // Before a log-on only the log-on button works; deleting waits for a list.
        QVERIFY(window.Button(0)->isEnabled());
        QVERIFY(!window.Button(1)->isEnabled());

        const QHeaderView* header = window.ListView()->header();
        // 600, 1440, 1440, 3000, 1440 and 800 twips: the text columns give
        // up what the others need beyond their design.
        QVERIFY(std::abs(header->length() - 581) <= 2);
        // The subject column, at 3000 twips, stays wider than column 1 at 1440.
        QVERIFY(header->sectionSize(3) > header->sectionSize(1));
        // Six sections for six designed columns.
        QCOMPARE(header->count(), 6); // the sort keys are no columns
    }

    // "Nr.:", "Erhalten" and "Größe:" fit their content once the list is
    // complete: header text with sort arrow, widest cell, check box.
    void contentColumnsFit() {
        Fakes fakes;
        MainWindow window;
        window.Load({});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        MessageList& list = window.List();
        // Four rows with large numbers, so the content columns meet wide cells. ApplyHeaderLines'
        // second argument runs 1 to 4 for these rows and 5 for the extra row.
        for (int n = 9; n <= 12; ++n) {
            list.AddMessageRow(n * 1000, qint64{n} * 1'000'000);
            list.ApplyHeaderLines({QStringLiteral("Date: Wed, 27 Nov 2024 23:59:59 +0100 (CET)")},
                                  n - 8);
        }
        // A date nobody can read stays as sent, however long.
        list.AddMessageRow(13'000, 5);
        // A 300-character date that cannot be parsed.
        list.ApplyHeaderLines({QStringLiteral("Date: ") + QString(300, u'x')}, 5);
        // As at the end of a walk: the waiting rows show, then the columns fit.
        list.ShowWaitingRows();
        window.ListCompleted();
        MessageListView* view = window.ListView();
        QHeaderView* header = view->header();
        // Turned on only after the fit, so the check below proves that the fitted widths already
        // left room for the arrow.
        header->setSortIndicatorShown(true);
        // The three content-fitted sections. Each must be at least as wide as its header hint and
        // every cell's hint.
        for (const int section : {0, 4, 5}) {
            QVERIFY2(header->sectionSize(section) >= header->sectionSizeHint(section),
                     qPrintable(QString::number(section)));
            // The last row is skipped: it holds the 300-character date, which may be cut.
            for (int row = 0; row < list.RowCount() - 1; ++row) {
                const QModelIndex index = list.index(row, section);
                QVERIFY(header->sectionSize(section) >= view->sizeHintForIndex(index).width());
            }
        }
        // The unreadable date is cut at a fifth of the list; the text
        // columns keep most of their designed widths (96, 96, 200).
        QVERIFY(header->sectionSize(4) <= 581 / kMaxContentColumnShare + 1);
        for (const int section : {1, 2, 3}) {
            // A floor of 70 pixels for each text column, against the designed 96, 96 and 200.
            QVERIFY2(header->sectionSize(section) >= 70, qPrintable(QString::number(section)));
        }
        // Nothing hides behind the edge: at the designed size the list is as
        // wide as designed, and a larger window gives the text columns more.
        QVERIFY(std::abs(header->length() - 581) <= 2);
        const int subject = header->sectionSize(3);
        window.resize(1200, 800);
        // Widening by 575 pixels splits over the three text columns. 575 / 3 is 191.67, so the
        // subject gains 192.
        QTRY_COMPARE(header->sectionSize(3), subject + qRound((1200 - 625) / 3.0));
        // The columns fit the viewport, so no horizontal scrolling is needed.
        QVERIFY(header->length() <= view->viewport()->width());
    }

    void keyboardAndScreenReaders() {
        Fakes fakes;
        MainWindow window;
        window.Load({});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(QAccessible::queryAccessibleInterface(&window)->role(), QAccessible::Window);
        MessageListView* view = window.ListView();
        // A screen reader sees the same six columns as the header.
        QCOMPARE(QAccessible::queryAccessibleInterface(view)->tableInterface()->columnCount(), 6);

        for (int n = 1; n <= 3; ++n) {
            window.List().AddMessageRow(n, 10);
        }
        window.List().ShowWaitingRows();
        view->setFocus();
        // Row 1 is message 2. The current cell is then put on column 3 without touching the
        // selection.
        view->selectionModel()->select(window.List().index(1, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // A screen reader hears of the mark: the keyboard's cell moves to the
        // row's check box, whose state and name say "markiert". (The
        // state-change event goes out only while an assistive technology
        // listens, which the offscreen platform never does.)
        view->selectionModel()->setCurrentIndex(window.List().index(1, 3),
                                                QItemSelectionModel::NoUpdate);
        // Space toggles the mark of the selected row. IsMarked counts from 1, so row 1 shows as
        // IsMarked(2).
        QTest::keyClick(view, Qt::Key_Space);
        QVERIFY(window.List().IsMarked(2) && !window.List().IsMarked(1));
        // Space moved the current cell from column 3 to column 0, where the check box sits.
        QCOMPARE(view->currentIndex(), window.List().index(1, 0));
        QAccessibleInterface* cell =
            QAccessible::queryAccessibleInterface(view)->tableInterface()->cellAt(1, 0);
        QVERIFY(cell->state().checkable && cell->state().checked);
        QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("Nachricht 2, markiert"));
        // A second Space unmarks the row again.
        QTest::keyClick(view, Qt::Key_Space);
        QVERIFY(!window.List().AnyMarked());

        // F3 asks for the preview, Ctrl+3 sorts by "An:": both wait for the
        // list here, as a double-click and a header click do.
        QTest::keyClick(view, Qt::Key_F3);
        QTest::keyClick(view, Qt::Key_3, Qt::ControlModifier);
        // F3 and Ctrl+3 each raise one notice while the list is incomplete; the second is compared
        // here.
        QCOMPARE(fakes.dialogs.messages.size(), 2);
        QCOMPARE(fakes.dialogs.messages[1].text,
                 QStringLiteral("Bitte warten Sie, bis die Liste komplett eingelesen wurde ..."));
        // Cleared so that the delete checks count from zero.
        fakes.dialogs.messages.clear();

        // Delete does what the delete button does, and nothing while it is off.
        QTest::keyClick(view, Qt::Key_Delete);
        // Delete does nothing while the delete button is off.
        QVERIFY(fakes.dialogs.messages.isEmpty());
        window.SetDeleteEnabled(true);
        window.Button(1)->click();
        QTest::keyClick(view, Qt::Key_Delete);
        // The button and the Delete key each ask once, with the same text.
        QCOMPARE(fakes.dialogs.messages.size(), 2);
        QCOMPARE(fakes.dialogs.messages[1].text, fakes.dialogs.messages[0].text);

        window.ShowSecurity(ConnectionSecurity::Encrypted,
                            QStringLiteral("Verschlüsselt (TLSv1.3)"),
                            QStringLiteral("Einzelheiten"));
        const auto* security = window.findChild<QLabel*>(QStringLiteral("SecurityPanel"));
        // queryAccessibleInterface takes a non-const QObject pointer, hence the const_cast.
        QVERIFY(QAccessible::queryAccessibleInterface(const_cast<QLabel*>(security))
                    ->text(QAccessible::Name)
                    .contains(QStringLiteral("Verschlüsselt (TLSv1.3)")));

        window.ShowPreview(QStringLiteral("Vorschau"), QStringLiteral("Text\r\n"));
        QVERIFY(window.Preview()->isVisible());
        QCOMPARE(QAccessible::queryAccessibleInterface(window.Preview())->role(),
                 QAccessible::Dialog);
        // Not modal, so the main window stays usable beside the preview.
        QVERIFY(!window.Preview()->isModal());
        // Resizable, and the next preview opens at the size the user gave it.
        window.Preview()->resize(900, 640);
        window.Preview()->close();
        // QTRY because the close takes effect through the event loop; Preview() is null once the
        // window is gone.
        QTRY_VERIFY(window.Preview() == nullptr);
        window.ShowPreview(QStringLiteral("Vorschau"), QStringLiteral("Text\r\n"));
        // The reopened preview takes the user's size, within one pixel.
        QVERIFY(std::abs(window.Preview()->width() - 900) <= 1);
        QVERIFY(std::abs(window.Preview()->height() - 640) <= 1);
    }

    void busyGuardBeforeTheFirstLogOn() {
        Fakes fakes;
        MainWindow window;
        window.Load({});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Calls the header's signal directly, as a click on section 5 would emit it.
        window.ListView()->header()->sectionClicked(5);
        QTest::mouseDClick(window.ListView()->viewport(), Qt::LeftButton, {}, QPoint(50, 50));
        // One notice for the header click and one for the double-click.
        QCOMPARE(fakes.dialogs.messages.size(), 2);
        for (const auto& shown : fakes.dialogs.messages) {
            QCOMPARE(
                shown.text,
                QStringLiteral("Bitte warten Sie, bis die Liste komplett eingelesen wurde ..."));
        }
    }

    void logOnDialog() {
        Fakes fakes;
        // Saved before the dialog is built, so the dialog reads them when it opens.
        marelkon::SaveAppSetting(QStringLiteral("POP3"), QStringLiteral("pop.x.example"));
        marelkon::SaveAppSetting(QStringLiteral("PORT"), QStringLiteral("3125"));
        LoginDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Kontoblick: Anmeldungsdaten"));
        QCOMPARE(dialog.size(), QSize(361, 340));
        auto* server = dialog.findChild<QLineEdit*>(QStringLiteral("ServerNameTB"));
        auto* mailbox = dialog.findChild<QLineEdit*>(QStringLiteral("PostfachNameTB"));
        auto* password = dialog.findChild<QLineEdit*>(QStringLiteral("PasswortTB"));
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("Btn0"));
        // The server and the port are shown together as host:port.
        QCOMPARE(server->text(), QStringLiteral("pop.x.example:3125"));
        // Empty, since no MBOX setting was saved.
        QCOMPARE(mailbox->text(), QString());
        QCOMPARE(mailbox->placeholderText(), QStringLiteral("ihr.name@beispiel.example"));
        QCOMPARE(password->echoMode(), QLineEdit::Password);

        dialog.findChild<QPushButton*>(QStringLiteral("Btn2"))->click();
        // Btn2 shows PortHelpText.
        QCOMPARE(fakes.dialogs.messages.last().text, PortHelpText());
        QCOMPARE(fakes.dialogs.messages.last().style, 64);

        // Enter moves from field to field and to "&OK"; the next Enter presses it.
        server->setFocus();
        server->setText(QStringLiteral(" 127.0.0.1:110 "));
        QTest::keyClick(server, Qt::Key_Return);
        QVERIFY(mailbox->hasFocus());
        // Return in a field moves the focus and does not accept the dialog.
        QVERIFY(dialog.isVisible());
        // Typing replaces what the next field held, as after Tab.
        mailbox->setText(QStringLiteral("alt"));
        server->setFocus();
        QTest::keyClick(server, Qt::Key_Return);
        QTest::keyClicks(mailbox, QStringLiteral("neu"));
        QCOMPARE(mailbox->text(), QStringLiteral("neu"));
        // A line break in the mailbox name; it must be refused on accept.
        mailbox->setText(QStringLiteral("ich\nDELE 1"));
        QTest::keyClick(mailbox, Qt::Key_Return);
        QVERIFY(password->hasFocus());
        password->setText(QStringLiteral("Passwort"));
        // The keypad Enter moves on like Return.
        QTest::keyClick(password, Qt::Key_Enter);
        QVERIFY(ok->hasFocus());
        QTest::keyClick(ok, Qt::Key_Return);
        // The line break is refused: the dialog stays, nothing is saved.
        QVERIFY(dialog.isVisible());
        QVERIFY(fakes.dialogs.messages.last().text.startsWith(
            QStringLiteral("Server, Postfach und Passwort dürfen keinen Zeilenumbruch")));
        // MBOX is still unsaved, so the refusal came before anything was stored.
        QCOMPARE(marelkon::GetAppSetting(QStringLiteral("MBOX"), QString()), QString());

        mailbox->setText(QStringLiteral("ich"));
        ok->setFocus();
        QTest::keyClick(ok, Qt::Key_Return);
        // Once the line break is gone, Return on OK accepts.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.Data().server, QStringLiteral("127.0.0.1"));
        QCOMPARE(dialog.Data().port, 110);
        QCOMPARE(dialog.Data().password, QStringLiteral("Passwort"));
        // The saved settings hold the trimmed server and the port taken apart from it.
        QCOMPARE(marelkon::GetAppSetting(QStringLiteral("POP3"), QString()),
                 QStringLiteral("127.0.0.1"));
        QCOMPARE(marelkon::GetAppSetting(QStringLiteral("PORT"), QString()), QStringLiteral("110"));
        QCOMPARE(marelkon::GetAppSetting(QStringLiteral("MBOX"), QString()), QStringLiteral("ich"));
    }

    // A first start: the provider fills server, port and method; a second
    // account stands beside the first and is chosen by its name.
    void logOnDialogPresetsAndAccounts() {
        Fakes fakes;
        // Built on the heap so it can be deleted and a second dialog built from what the first one
        // saved.
        auto* dialog = new LoginDialog;
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto* account = dialog->findChild<QComboBox*>(QStringLiteral("KontoCB"));
        auto* provider = dialog->findChild<QComboBox*>(QStringLiteral("AnbieterCB"));
        auto* method = dialog->findChild<QComboBox*>(QStringLiteral("AnmeldungCB"));
        auto* hint = dialog->findChild<QLabel*>(QStringLiteral("HinweisLbl"));
        auto* server = dialog->findChild<QLineEdit*>(QStringLiteral("ServerNameTB"));
        auto* mailbox = dialog->findChild<QLineEdit*>(QStringLiteral("PostfachNameTB"));
        auto* password = dialog->findChild<QLineEdit*>(QStringLiteral("PasswortTB"));
        auto* apop = dialog->findChild<QCheckBox*>(QStringLiteral("ApopChk"));
        auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("Btn0"));
        // QTRY, because focus arrives through the event loop. On a first start the provider box
        // has it.
        QTRY_VERIFY(provider->hasFocus());
        QCOMPARE(account->currentText(), QStringLiteral("Neues Konto …"));
        QVERIFY(!dialog->findChild<QPushButton*>(QStringLiteral("Btn3"))->isEnabled());
        // Every control has a name a screen reader can say.
        for (QWidget* control : dialog->findChildren<QWidget*>()) {
            // Only controls that can take focus and are shown are checked; labels and hidden
            // controls need no name.
            if (control->focusPolicy() != Qt::NoFocus && control->isVisibleTo(dialog)) {
                auto* accessible = QAccessible::queryAccessibleInterface(control);
                QVERIFY2(accessible && !accessible->text(QAccessible::Name).isEmpty(),
                         qPrintable(control->objectName()));
            }
        }

        // Tab walks the controls from top to bottom, then the buttons.
        QStringList chain;
        // Follows nextInFocusChain from the account box, skipping controls that Tab does not reach
        // or that are hidden, and stops at 12 names.
        for (QWidget* next = account; chain.size() < 12; next = next->nextInFocusChain()) {
            if ((next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(dialog)) {
                chain.append(next->objectName());
            }
        }
        QCOMPARE(chain, (QStringList{"KontoCB", "KontoNameTB", "AnbieterCB", "ServerNameTB",
                                     "PostfachNameTB", "AnmeldungCB", "PasswortTB", "ApopChk",
                                     "Btn0", "Btn1", "Btn2", "Btn3"}));

        // setCurrentIndex alone does not emit activated, which Qt sends only for user choices. The
        // signal is emitted by hand so the dialog applies the preset.
        const auto choose = [provider](const QString& name) {
            provider->setCurrentIndex(provider->findText(name));
            emit provider->activated(provider->currentIndex());
        };
        choose(QStringLiteral("GMX"));
        // The GMX preset fills server and port and fixes the method at password.
        QCOMPARE(server->text(), QStringLiteral("pop.gmx.net:995"));
        QCOMPARE(method->currentText(), QStringLiteral("Passwort"));
        QVERIFY(!method->isEnabled());
        QVERIFY(hint->text().contains(QStringLiteral("POP3")));
        choose(QStringLiteral("Outlook.com / Microsoft 365"));
        QCOMPARE(server->text(), QStringLiteral("outlook.office365.com:995"));
        QCOMPARE(method->currentText(), QStringLiteral("Im Browser anmelden (OAuth2)"));
        // OAuth2 turns off the password and APOP fields.
        QVERIFY(!password->isEnabled());
        QVERIFY(!apop->isEnabled());
        mailbox->setText(QStringLiteral("ich@outlook.de"));
        // Without a registered client the dialog says what is missing.
        ok->click();
        QVERIFY(dialog->isVisible());
        QVERIFY(fakes.dialogs.messages.last().text.contains(
            QStringLiteral("„OAuth2_microsoft_ClientId“")));
        // With the client id saved under the named setting, OK goes through.
        marelkon::SaveAppSetting(QStringLiteral("OAuth2_microsoft_ClientId"),
                                 QStringLiteral("kontoblick-test"));
        ok->click();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(dialog->Chosen().method, LogOnMethod::OAuth2);
        QCOMPARE(dialog->Chosen().name, QStringLiteral("ich@outlook.de"));
        // The first account gets slot 1.
        QCOMPARE(dialog->Chosen().slot, 1);
        delete dialog;

        // Gmail takes either method; the second account gets its own name.
        dialog = new LoginDialog;
        account = dialog->findChild<QComboBox*>(QStringLiteral("KontoCB"));
        // The new dialog opens on the saved account and its server.
        QCOMPARE(account->currentText(), QStringLiteral("ich@outlook.de"));
        QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("ServerNameTB"))->text(),
                 QStringLiteral("outlook.office365.com:995"));
        account->setCurrentIndex(account->findText(QStringLiteral("Neues Konto …")));
        emit account->activated(account->currentIndex());
        // Choosing a new account empties the fields.
        QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("ServerNameTB"))->text(), QString());
        // Looked up again, since the old pointers belonged to the deleted dialog.
        provider = dialog->findChild<QComboBox*>(QStringLiteral("AnbieterCB"));
        provider->setCurrentIndex(provider->findText(QStringLiteral("Gmail")));
        emit provider->activated(provider->currentIndex());
        method = dialog->findChild<QComboBox*>(QStringLiteral("AnmeldungCB"));
        QVERIFY(method->isEnabled());
        method->setCurrentIndex(method->findText(QStringLiteral("Passwort")));
        QVERIFY(dialog->findChild<QLineEdit*>(QStringLiteral("PasswortTB"))->isEnabled());
        // This name differs from the existing one only in case.
        dialog->findChild<QLineEdit*>(QStringLiteral("KontoNameTB"))
            ->setText(QStringLiteral("ICH@outlook.de"));
        dialog->findChild<QLineEdit*>(QStringLiteral("PostfachNameTB"))
            ->setText(QStringLiteral("ich@gmail.com"));
        dialog->findChild<QLineEdit*>(QStringLiteral("PasswortTB"))
            ->setText(QStringLiteral("app-passwort"));
        dialog->findChild<QPushButton*>(QStringLiteral("Btn0"))->click();
        // Refused: account names compare without regard to case, as Find with "gmail privat" below
        // also shows.
        QVERIFY(fakes.dialogs.messages.last().text.startsWith(
            QStringLiteral("Ein anderes Konto heißt schon „ich@outlook.de“")));
        dialog->findChild<QLineEdit*>(QStringLiteral("KontoNameTB"))
            ->setText(QStringLiteral("Gmail privat"));
        dialog->findChild<QPushButton*>(QStringLiteral("Btn0"))->click();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        // The second account gets slot 2.
        QCOMPARE(dialog->Chosen().slot, 2);
        QCOMPARE(dialog->Data().password, QStringLiteral("app-passwort"));
        delete dialog;

        AccountBook book;
        book.Load();
        // Both accounts read back, in the order they were created.
        QCOMPARE(book.Names(),
                 (QStringList{QStringLiteral("ich@outlook.de"), QStringLiteral("Gmail privat")}));
        QCOMPARE(book.Find(QStringLiteral("gmail privat"))->method, LogOnMethod::Password);
    }

    void commandLineErrors_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        // Too few: a command-line log-on takes server, mailbox and password, as the IPv6 test's
        // three arguments show.
        QTest::newRow("two words") << QStringList{"pop.x.example", "ich"}
                                   << "Es wurden nicht genügend Parameter angegeben.";
        // A server name without a dot is refused.
        QTest::newRow("no dot") << QStringList{"postfach:110", "ich", "pw"}
                                << "Der Name des POP3-Servers scheint nicht korrekt zu sein.";
    }
    void commandLineErrors() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        Fakes fakes;
        // Yes answers the error box, which leads to the help search.
        fakes.dialogs.QueueAnswer(marelkon::MessageAnswer::kYes);
        MainWindow window;
        window.Load(arguments);
        // Two boxes: the error, then the help that was not found.
        QCOMPARE(fakes.dialogs.messages.size(), 2);
        QCOMPARE(fakes.dialogs.messages[0].style, 68);
        QVERIFY(fakes.dialogs.messages[0].text.contains(error));
        // Yes looks for the help; the test program has none beside it.
        QCOMPARE(fakes.dialogs.messages[1].text,
                 QStringLiteral("Die Online-Hilfe konnte leider nicht gefunden werden ..."));
        // After the error the window stays open and is not in command-line mode.
        QVERIFY(!window.HasExited());
        QVERIFY(!window.CommandLineMode());
    }

    void commandLineTakesAnIpv6Literal() {
        QTcpServer server;
        // Port 0 lets the system pick a free port. The test needs only the connection, not a POP3
        // server.
        if (!server.listen(QHostAddress::LocalHostIPv6, 0)) {
            QSKIP("no IPv6 loopback on this machine");
        }
        Fakes fakes;
        MainWindow window;
        // The IPv6 literal in brackets with a port. The title shows it without brackets and the
        // mailbox in capitals.
        window.Load({QStringLiteral("[::1]:%1").arg(server.serverPort()), QStringLiteral("ich"),
                     QStringLiteral("pw")});
        QVERIFY(window.CommandLineMode());
        // The connection arriving proves that the literal was taken as ::1.
        QVERIFY(server.waitForNewConnection(kWaitMs));
        QCOMPARE(window.windowTitle(), QStringLiteral("Kontoblick - ::1 für ICH"));
        QVERIFY(fakes.dialogs.messages.isEmpty());
    }

    void hangUpEndsTheProgram() {
        Fakes fakes;
        MainWindow window;
        // /HANGUP is the only argument.
        window.Load({QStringLiteral("/HANGUP")});
        QVERIFY(window.HasExited());
        QVERIFY(fakes.dialogs.messages.isEmpty()); // no modem: nothing to ask
        // Ending still writes the _Top setting.
        QVERIFY(!marelkon::GetAppSetting(QStringLiteral("_Top"), QString()).isEmpty());
    }

    void resizingFollowsTheLayout() {
        Fakes fakes;
        MainWindow window;
        window.Load({});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* list = window.findChild<QWidget*>(QStringLiteral("LV"));
        auto* frame4 = window.findChild<QWidget*>(QStringLiteral("Frame4"));
        auto* frame3 = window.findChild<QWidget*>(QStringLiteral("Frame3"));
        const QRect list0 = list->geometry();
        const QRect frame40 = frame4->geometry();
        const QRect frame30 = frame3->geometry();
        const int subject0 = window.ListView()->header()->sectionSize(3);
        // Grows by 90 pixels in width and 60 in height.
        window.resize(window.width() + 90, window.height() + 60);
        // The list takes the whole growth, Frame4 moves by both amounts, and Frame3 moves down by
        // 60 and widens by 90.
        QTRY_COMPARE(list->geometry(), list0.adjusted(0, 0, 90, 60));
        QCOMPARE(frame4->geometry(), frame40.translated(90, 60));
        QCOMPARE(frame3->geometry(), frame30.translated(0, 60).adjusted(0, 0, 90, 0));
        // A third of the extra 90 pixels goes to the subject: 30.
        QCOMPARE(window.ListView()->header()->sectionSize(3), subject0 + 30);
        window.resize(625, 415);
        QTRY_COMPARE(list->geometry(), list0);
        QCOMPARE(window.ListView()->header()->sectionSize(3), subject0);
        // The minimum is the designed size, so the window cannot shrink below it.
        QCOMPARE(window.minimumSize(), QSize(625, 415));
    }

    // A reply of several megabytes, logged piece by piece and trimmed again
    // and again, reaches the document in one edit at each end, not one per
    // piece, and what was trimmed before it showed never reaches it.
    void largeReplyReachesTheLogInOneEdit() {
        Fakes fakes;
        MainWindow window;
        // "T" is the protocol log view.
        auto* view = window.findChild<ProtocolLogView*>(QStringLiteral("T"));
        QVERIFY(view != nullptr);
        Pop3Engine& engine = window.Engine();
        // 400 status lines, logged before any flush.
        for (int line = 0; line < 400; ++line) {
            engine.LogStatus(QStringLiteral("Zeile %1").arg(line));
        }
        // The document may lag behind the log until Flush applies what is pending.
        view->Flush();
        // DisplayText turns the raw log into what the view shows, so both sides are compared in
        // that form.
        QCOMPARE(view->toPlainText(), marelkon::QtDialogs::DisplayText(engine.Log().Text()));

        // Counts the document's edits from here on.
        QSignalSpy edits(view->document(), &QTextDocument::contentsChange);
        // Each line is 80 characters with CRLF, a piece is 800 lines (64000 characters), and the
        // loop runs 8388608 / 64000 = 131 times.
        const QString line = QString(78, u'x') + QStringLiteral("\r\n");
        const QString piece = line.repeated(800);
        for (int n = 0; n < 8 * 1024 * 1024 / piece.size(); ++n) {
            engine.AppendLog(QStringLiteral("<-- RECEIVED: ") + piece, LogColour::Blue);
        }
        engine.LogStatus(QStringLiteral("Ende"));
        // Nothing reaches the document before Flush.
        QCOMPARE(edits.size(), 0);
        view->Flush();
        // At most one edit for the trimmed start and one for the new end.
        QVERIFY(edits.size() <= 2);
        QCOMPARE(view->toPlainText(), marelkon::QtDialogs::DisplayText(engine.Log().Text()));
        // After trimming, the shown text begins with the trim notice.
        QVERIFY(view->toPlainText().startsWith(QStringLiteral("[Protokoll auf ca. ")));

        // Trims cut into what the document shows, also inside a piece and
        // between CR and LF; the document keeps up.
        for (int n = 0; n < 2000; ++n) {
            // CR and LF are appended separately, so a trim can fall between them.
            engine.AppendLog(QStringLiteral("<-- RECEIVED: +OK %1 %2\r").arg(n).arg(n * 7),
                             LogColour::Blue);
            engine.AppendLog(QStringLiteral("\n"), LogColour::Blue);
            engine.LogStatus(QStringLiteral("Info über Nachricht %1 eingelesen").arg(n));
            // Flushing every 37th round lets trims land both between flushes and across them.
            if (n % 37 == 0) {
                view->Flush();
            }
        }
        view->Flush();
        // The sizes match. Exact text is checked only at the end.
        QCOMPARE(view->toPlainText().size(),
                 marelkon::QtDialogs::DisplayText(engine.Log().Text()).size());
        // The last status line closes with " ]" and a blank line.
        QVERIFY(view->toPlainText().endsWith(
            QStringLiteral("Info über Nachricht 1999 eingelesen ]\n\n")));
    }

    void sessionAgainstDovecot() {
        TestCertificates pki;
        QString error;
        QVERIFY2(pki.Create(&error), qPrintable(error));
        const auto certificate = pki.Issue({QStringLiteral("IP:127.0.0.1")}, false, &error);
        QVERIFY2(certificate, qPrintable(error));
        // While trust lives, certificates issued by pki are trusted.
        kontoblick::testing::TrustedTestAuthority trust(pki.AuthorityFile());
        DovecotServer server;
        server.SetCertificate(certificate->certificateFile, certificate->keyFile);
        QStringList files;
        for (int n = 1; n <= 3; ++n) {
            // AddMessage returns the message's file name, kept to check which file the deletion
            // removed.
            files.append(server.AddMessage(
                QByteArray("From: Absender <absender@beispiel.example>\r\nSubject: Nachricht ") +
                QByteArray::number(n) + "\r\n\r\nText " + QByteArray::number(n) + "\r\n"));
        }
        if (!server.Start(&error)) {
            QFAIL(qPrintable(error));
        }
        Fakes fakes;
        MainWindow window;
        // Three arguments, server:port, user and password, make a command-line log-on.
        window.Load(
            {QStringLiteral("127.0.0.1:%1").arg(server.Port()), server.User(), server.Password()});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.CommandLineMode());
        QTRY_VERIFY_WITH_TIMEOUT(window.Engine().ListComplete(), kWaitMs);
        // The title shows the user name in capitals.
        QCOMPARE(window.windowTitle(), QStringLiteral("Kontoblick - 127.0.0.1 für KONTOBLICK"));
        QCOMPARE(window.findChild<QGroupBox*>(QStringLiteral("Frame2"))->title(),
                 QStringLiteral("Nachrichtenübersicht (3)"));
        const auto* security = window.findChild<QLabel*>(QStringLiteral("SecurityPanel"));
        QVERIFY(security->isVisible());
        QVERIFY(security->text().startsWith(QStringLiteral("Verschlüsselt (TLSv1.")));
        QVERIFY(security->toolTip().startsWith(
            QStringLiteral("Mit STLS verschlüsselt, Port %1\n").arg(server.Port())));
        QVERIFY(window.Button(1)->isEnabled());
        // With the list complete in command-line mode, log-on is off and delete is on.
        QVERIFY(!window.Button(0)->isEnabled());
        QVERIFY(fakes.dialogs.messages.isEmpty());

        // Select all, Enter marks them, "Markierung löschen" clears the marks.
        MessageListView* view = window.ListView();
        // Button 3 is "Alle auswählen" and button 6 is "Markierung löschen", after the captions
        // tested above.
        window.Button(3)->click();
        QTest::keyClick(view, Qt::Key_Return);
        QVERIFY(window.List().IsMarked(1) && window.List().IsMarked(3));
        window.Button(6)->click();
        QVERIFY(!window.List().AnyMarked());

        // Sorted by subject, descending; then a preview of the second row.
        view->header()->sectionClicked(3);
        view->header()->sectionClicked(3);
        QCOMPARE(window.List().Text(1, 1), QStringLiteral("3"));
        // Button 2 clears the selection, so the click selects only row 1.
        window.Button(2)->click();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, RowCentre(view, 1));
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, RowCentre(view, 1));
        QTRY_VERIFY_WITH_TIMEOUT(window.Preview() != nullptr && window.Preview()->isVisible(),
                                 kWaitMs);
        QVERIFY(window.Preview()->windowTitle().endsWith(
            QStringLiteral("erste (max.) 1000 Zeilen der Nachricht 2")));
        QVERIFY(window.Preview()->BodyText().contains(QStringLiteral("\nText 2")));

        // Mark the row and delete it after the question.
        window.List().SetMarked(2, true);
        window.Button(1)->click();
        QCOMPARE(fakes.dialogs.messages.last().text,
                 QStringLiteral("Alle markierten Nachrichten löschen?\r\n\r\nEs ist 1 "
                                "Nachricht markiert."));
        QCOMPARE(fakes.dialogs.messages.last().style, 36);
        // Deleting runs a new session; it waits for that list with two rows.
        QTRY_VERIFY_WITH_TIMEOUT(window.Engine().ListComplete() && window.List().RowCount() == 2,
                                 kWaitMs);
        QCOMPARE(server.MessageFiles().size(), 2);
        // Message 2's file is gone: the part of its name up to the first comma matches none of the
        // remaining files.
        QVERIFY(!server.MessageFiles().join(u' ').contains(files[1].section(u',', 0, 0)));

        // Button 22 is "Ende".
        window.Button(22)->click();
        QVERIFY(window.HasExited());
        QCOMPARE(fakes.dialogs.messages.size(), 1); // no hang-up question on a LAN
    }
};

// QTEST_MAIN creates a QApplication, which the widgets here need.
QTEST_MAIN(WindowsTest)
#include "tst_windows.moc"
