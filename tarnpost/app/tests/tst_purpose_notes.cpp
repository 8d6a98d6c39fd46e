// Purpose notes: cleaning, matching, storing and the status line text.
#include "marelkon/Scrambler.h"
#include "marelkon/SettingsStore.h"
#include "marelkon/testing/FakeDialogs.h"
#include "marelkon/testing/TestSandbox.h"
#include "tarnpost/app/PurposeNotes.h"
#include "tarnpost/app/SettingNames.h"

#include <QTest>

using namespace tarnpost;
using marelkon::testing::FakeDialogs;
using marelkon::testing::TestSandbox;

namespace {

// Reads the raw notes setting, with an empty default when none is stored, and runs it through
// ScrambleText with false. The tests pair that with ScrambleText(..., true) on the writing side,
// so the result is the plain stored text the tests compare against.
QString StoredNotes() {
    return marelkon::ScrambleText(marelkon::GetAppSetting(SettingName::kPurposeNotes, QString()),
                                  false);
}

// Collects each text passed to SetStatusText in call order, so a test can check both what was
// shown and that it was shown exactly once.
class RecordingStatus final : public StatusLine {
public:
    void SetStatusText(const QString& text) override { texts.append(text); }
    QStringList texts;
};

} // namespace

class PurposeNotesTest : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs typed text with its cleaned form. CR LF, a lone LF and a tab each become one
    // blank. Runs of blanks shrink by pairs in a single pass: every non-overlapping pair becomes
    // one blank, so 2 blanks give 1, 3 give 2, 4 give 2 and 5 give 3. A blank before CR LF is not
    // merged with the blank that the line end turns into, so "a \r\nb" keeps two blanks.
    void cleanPurposeText_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("two lines") << "Forum\r\nAnmeldung"
                                   << "Forum Anmeldung";
        QTest::newRow("lone LF") << "a\nb"
                                 << "a b";
        QTest::newRow("tab") << "Shop\tRabatt"
                             << "Shop Rabatt";
        QTest::newRow("two blanks") << "a  b"
                                    << "a b";
        QTest::newRow("three blanks") << "a   b"
                                      << "a  b";
        QTest::newRow("four blanks") << "a    b"
                                     << "a  b";
        QTest::newRow("five blanks") << "a     b"
                                     << "a   b";
        QTest::newRow("blank then line end") << "a \r\nb"
                                             << "a  b";
        // Text with no line end, no tab and no double blank comes back as typed, including its
        // dots, digits and non-ASCII letters.
        QTest::newRow("unchanged") << "Angelegt am 05.03.04 für ... wegen ..."
                                   << "Angelegt am 05.03.04 für ... wegen ...";
    }
    void cleanPurposeText() {
        QFETCH(QString, typed);
        QFETCH(QString, cleaned);
        QCOMPARE(CleanPurposeText(typed), cleaned);
    }

    // A fresh sandbox holds no notes. Loading yields an empty list, and looking up any address
    // gives -1. Showing the note puts a single text on the status line that names the address and
    // says that no purpose was given.
    void noNotesStored() {
        TestSandbox sandbox;
        PurposeNotes notes;
        notes.LoadPurposeNotes();
        QVERIFY(notes.Entries().isEmpty());
        QCOMPARE(notes.FindPurposeNote(QStringLiteral("a@tp.example")), -1);
        RecordingStatus status;
        notes.ShowPurposeNote(QStringLiteral("a@tp.example"), status);
        QCOMPARE(status.texts, QStringList{QStringLiteral(
                                   "(Für a@tp.example wurde kein Verwendungszweck angegeben)")});
    }

    // A note is stored as the address, a tab and the cleaned text. So the CR LF and the tab typed
    // into the note arrive as blanks, both in storage and when read back.
    void firstNoteIsStoredAsOneEntry() {
        TestSandbox sandbox;
        PurposeNotes notes;
        notes.LoadPurposeNotes();
        QVERIFY(notes.SetPurposeNote(QStringLiteral("a@tp.example"),
                                     QStringLiteral("Zeile 1\r\nZeile 2\tEnde")));
        QCOMPARE(StoredNotes(), QStringLiteral("a@tp.example\tZeile 1 Zeile 2 Ende"));
        QCOMPARE(notes.PurposeNoteText(QStringLiteral("a@tp.example")),
                 QStringLiteral("Zeile 1 Zeile 2 Ende"));
    }

    void caseInsensitiveMatchSharesOneNote() {
        TestSandbox sandbox;
        PurposeNotes notes;
        notes.SetPurposeNote(QStringLiteral("Shop@TP.example"), QStringLiteral("alt"));
        notes.SetPurposeNote(QStringLiteral("b@tp.example"), QStringLiteral("B"));
        notes.SetPurposeNote(QStringLiteral("shop@tp.example"), QStringLiteral("neu"));
        QCOMPARE(notes.Entries(), (QStringList{"shop@tp.example\tneu", "b@tp.example\tB"}));
        QCOMPARE(notes.PurposeNoteText(QStringLiteral("SHOP@tp.example")), QStringLiteral("neu"));
        QCOMPARE(StoredNotes(), QStringLiteral("shop@tp.example\tneu\rb@tp.example\tB"));
    }

    void tailOfAnotherAddressHasItsOwnNote() {
        TestSandbox sandbox;
        PurposeNotes notes;
        notes.SetPurposeNote(QStringLiteral("xshop@tp.example"), QStringLiteral("lang"));
        QCOMPARE(notes.FindPurposeNote(QStringLiteral("shop@tp.example")), -1);
        notes.SetPurposeNote(QStringLiteral("shop@tp.example"), QStringLiteral("kurz"));
        QCOMPARE(notes.PurposeNoteText(QStringLiteral("xshop@tp.example")), QStringLiteral("lang"));
        QCOMPARE(notes.PurposeNoteText(QStringLiteral("shop@tp.example")), QStringLiteral("kurz"));
        QCOMPARE(notes.Entries().size(), 2);
    }

    // A second PurposeNotes loading from the same sandbox sees the same entries the first one
    // wrote. An empty note is still stored as an entry and reads back empty, and the umlaut in
    // "Grüße" survives the scrambling.
    void notesLoadBack() {
        TestSandbox sandbox;
        PurposeNotes written;
        written.SetPurposeNote(QStringLiteral("a@tp.example"), QStringLiteral("Grüße"));
        written.SetPurposeNote(QStringLiteral("b@tp.example"), QString());
        PurposeNotes read;
        read.LoadPurposeNotes();
        QCOMPARE(read.Entries(), written.Entries());
        QCOMPARE(read.PurposeNoteText(QStringLiteral("a@tp.example")), QStringLiteral("Grüße"));
        QCOMPARE(read.PurposeNoteText(QStringLiteral("b@tp.example")), QString());
    }

    // An entry written with no tab at all is still found by its address, here at index 0 and
    // despite the different case, and its note text reads as empty.
    void entryWithoutTabShowsEmptyNote() {
        TestSandbox sandbox;
        marelkon::SaveAppSetting(SettingName::kPurposeNotes,
                                 marelkon::ScrambleText(QStringLiteral("a@tp.example"), true));
        PurposeNotes notes;
        notes.LoadPurposeNotes();
        QCOMPARE(notes.FindPurposeNote(QStringLiteral("A@tp.example")), 0);
        QCOMPARE(notes.PurposeNoteText(QStringLiteral("a@tp.example")), QString());
    }

    void unstorableNoteIsRefused() {
        TestSandbox sandbox;
        FakeDialogs dialogs;
        // Routes the Dialogs service to the fake for this scope, so the refusal messages are
        // recorded in dialogs.messages.
        marelkon::ScopedService<marelkon::Dialogs> dialogsScope(dialogs);
        PurposeNotes notes;
        notes.SetPurposeNote(QStringLiteral("a@tp.example"), QStringLiteral("alt"));
        // The emoji text is refused both by the check alone and by SetPurposeNote. Each refusal
        // shows one message, both with the same text, and the stored note stays "alt". Text with a
        // euro sign and umlauts passes the check and shows no message, as the unchanged count of
        // two shows.
        QVERIFY(!CheckPurposeNoteStorable(QStringLiteral("a@tp.example"),
                                          QStringLiteral("Hallo \U0001F600")));
        QVERIFY(!notes.SetPurposeNote(QStringLiteral("a@tp.example"),
                                      QStringLiteral("Hallo \U0001F600")));
        QCOMPARE(dialogs.messages.size(), 2);
        QCOMPARE(dialogs.messages.at(0).text, dialogs.messages.at(1).text);
        QVERIFY(dialogs.messages.at(0).text.startsWith(
            QStringLiteral("Der Verwendungszweck enthält Zeichen")));
        QCOMPARE(StoredNotes(), QStringLiteral("a@tp.example\talt"));
        QVERIFY(CheckPurposeNoteStorable(QStringLiteral("a@tp.example"), QStringLiteral("€ äöü")));
        QCOMPARE(dialogs.messages.size(), 2);
    }
};

QTEST_GUILESS_MAIN(PurposeNotesTest)
#include "tst_purpose_notes.moc"
