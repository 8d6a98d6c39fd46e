// The log-on data (server and port text, the four settings of the first
// account, refused input) and the command line.
#include "Accounts.h"
#include "CommandLine.h"
#include "KontoblickIdentity.h"
#include "LogOnData.h"
#include "marelkon/Scrambler.h"
#include "marelkon/SettingsStore.h"
#include "marelkon/testing/TestSandbox.h"

#include <QTest>

using namespace kontoblick;
using Kind = CommandLineRequest::Kind;

namespace {

// The first account through the settings, as the dialog keeps it.
void SaveFirstAccount(const LogOnData& data) {
    // Writes through the real AccountBook: the first stored account, or a fresh Account when there
    // is none, is forced to slot 1, overwritten with the server, port and mailbox, named by
    // DefaultAccountName and saved; the password then goes through the PasswordSetting of slot 1
    // rather than the account record.
    AccountBook book;
    book.Load();
    Account account = book.Accounts().empty() ? Account{} : book.Accounts().front();
    account.slot = 1;
    account.server = data.server;
    account.port = data.port;
    account.mailbox = data.mailbox;
    account.name = DefaultAccountName(data.server, data.mailbox);
    book.Save(account);
    book.Password(1).Save(data.password);
}

// Reads back what the dialog would show: empty fields when no account is stored, otherwise the
// server text rebuilt by ServerFieldText from server and port, and the password of that account's
// slot, which must be loaded before Text() is read.
LogOnFields LoadFirstAccount() {
    AccountBook book;
    book.Load();
    if (book.Accounts().empty()) {
        return {};
    }
    const Account& account = book.Accounts().front();
    marelkon::PasswordSetting& password = book.Password(account.slot);
    password.Load();
    return {ServerFieldText(account.server, account.port), account.mailbox, password.Text()};
}

} // namespace

class LogOnAndCommandLineTest : public QObject {
    Q_OBJECT
private slots:
    // Rows pin the parse rules: no port, port 0, a port above 65535 or one with no leading digits
    // fall back to 110; leading digits are kept ("995s" gives 995); plain text splits at its first
    // colon ("a:12:34" gives "a" and 12); square brackets come off an IPv6 address, and a bad port
    // after them also gives 110.
    void serverAndPort_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("port");
        QTest::newRow("no port") << "pop.x.example"
                                 << "pop.x.example" << 110;
        QTest::newRow("port 3125") << "pop.x.example:3125"
                                   << "pop.x.example" << 3125;
        QTest::newRow("port 110") << "pop.x.example:110"
                                  << "pop.x.example" << 110;
        QTest::newRow("port 0") << "pop.x.example:0"
                                << "pop.x.example" << 110;
        QTest::newRow("port 32767") << "pop.x.example:32767"
                                    << "pop.x.example" << 32767;
        // 32768 and 65535 both pass, so ports are not held to a signed 16-bit range.
        QTest::newRow("port 32768") << "pop.x.example:32768"
                                    << "pop.x.example" << 32768;
        QTest::newRow("port 65535") << "pop.x.example:65535"
                                    << "pop.x.example" << 65535;
        QTest::newRow("port above 65535") << "pop.x.example:65536"
                                          << "pop.x.example" << 110;
        QTest::newRow("letters") << "pop.x.example:pop"
                                 << "pop.x.example" << 110;
        QTest::newRow("digits then letters") << "pop.x.example:995s"
                                             << "pop.x.example" << 995;
        QTest::newRow("split at the first colon") << "a:12:34"
                                                  << "a" << 12;
        QTest::newRow("IPv6 with port") << "[::1]:995"
                                        << "::1" << 995;
        QTest::newRow("IPv6 without port") << "[2001:db8::25]"
                                           << "2001:db8::25" << 110;
        QTest::newRow("IPv6, bad port") << "[::1]:0"
                                        << "::1" << 110;
    }
    void serverAndPort() {
        QFETCH(QString, text);
        QFETCH(QString, server);
        QFETCH(int, port);
        const ServerAndPort parsed = ParseServerAndPort(text);
        QCOMPARE(parsed.server, server);
        QCOMPARE(parsed.port, port);
    }

    // Blanks around the server field are trimmed before parsing; 110, an absent port, 0 and 70000
    // are all stored as "110" and shown again as the bare server, while other ports stay in the
    // shown text.
    void fieldsRoundTripThroughTheSettings_data() {
        QTest::addColumn<QString>("serverField");
        QTest::addColumn<QString>("storedPort");
        QTest::addColumn<QString>("shownAgain");
        QTest::newRow("port 3125") << "  pop.x.example:3125 "
                                   << "3125"
                                   << "pop.x.example:3125";
        QTest::newRow("port 110") << "pop.x.example:110"
                                  << "110"
                                  << "pop.x.example";
        QTest::newRow("no port") << "pop.x.example"
                                 << "110"
                                 << "pop.x.example";
        QTest::newRow("port 0") << "pop.x.example:0"
                                << "110"
                                << "pop.x.example";
        QTest::newRow("port 40000") << "pop.x.example:40000"
                                    << "40000"
                                    << "pop.x.example:40000";
        QTest::newRow("port 70000") << "pop.x.example:70000"
                                    << "110"
                                    << "pop.x.example";
    }
    void fieldsRoundTripThroughTheSettings() {
        QFETCH(QString, serverField);
        QFETCH(QString, storedPort);
        QFETCH(QString, shownAgain);
        marelkon::testing::TestSandbox sandbox(KontoblickIdentity());
        const LogOnData data = LogOnFromFields(
            {serverField, QStringLiteral(" ich@x.example "), QStringLiteral(" pw ")});
        QCOMPARE(data.mailbox, QStringLiteral("ich@x.example"));
        QCOMPARE(data.password, QStringLiteral(" pw ")); // exactly as typed
        SaveFirstAccount(data);
        // Server, port and mailbox go to the plain settings "POP3", "PORT" and "MBOX", the port as
        // text, so storedPort is compared as a string.
        QCOMPARE(marelkon::GetAppSetting(QStringLiteral("POP3"), QString()),
                 QStringLiteral("pop.x.example"));
        QCOMPARE(marelkon::GetAppSetting(QStringLiteral("PORT"), QString()), storedPort);
        QCOMPARE(marelkon::GetAppSetting(QStringLiteral("MBOX"), QString()),
                 QStringLiteral("ich@x.example"));
        // The password is stored scrambled: the four characters of " pw " become 20 characters,
        // five each, none spelling "pw", and ScrambleText with false turns them back.
        const QString stored = marelkon::GetAppSetting(QStringLiteral("PASS"), QString());
        QVERIFY(!stored.contains(QStringLiteral("pw")));
        QCOMPARE(stored.size(), 4 * 5);
        QCOMPARE(marelkon::ScrambleText(stored, false), QStringLiteral(" pw "));
        // Loading again gives the row's expected server text, so a stored port of 110 is left out
        // of the field.
        const LogOnFields shown = LoadFirstAccount();
        QCOMPARE(shown.server, shownAgain);
        QCOMPARE(shown.mailbox, QStringLiteral("ich@x.example"));
        QCOMPARE(shown.password, QStringLiteral(" pw "));
    }

    // The examples are placeholders of the dialog, never text to delete.
    void firstStartShowsTheExamples() {
        marelkon::testing::TestSandbox sandbox(KontoblickIdentity());
        // With an empty sandbox the book has no account, so LoadFirstAccount returns default
        // fields and all three are empty; the sample server appears only in PortHelpText, whose
        // lines are split by CR LF.
        const LogOnFields shown = LoadFirstAccount();
        QCOMPARE(shown.server, QString());
        QCOMPARE(shown.mailbox, QString());
        QCOMPARE(shown.password, QString());
        QVERIFY(PortHelpText().startsWith(QStringLiteral("Zusatzinfo:\r\n\r\nNormalerweise")));
        QVERIFY(PortHelpText().endsWith(QStringLiteral(
            "Hier ein Beispiel für den Port 3125:\r\n\r\npop.beispiel.example:3125")));
    }

    void inputThatCannotBeSent_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("mailbox");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("problemStart");
        // An empty problemStart means the input is accepted: "Paß wört" passes, so ß, ö and a
        // blank are allowed in a password.
        QTest::newRow("fine") << "pop.x.example"
                              << "ich"
                              << "Paß wört"
                              << "";
        // A CR or LF in the mailbox, the password or the server is refused with the same message.
        QTest::newRow("CR LF in the mailbox") << "pop.x.example"
                                              << "ich\r\nDELE 1"
                                              << "pw"
                                              << "Server, Postfach und Passwort dürfen keinen";
        QTest::newRow("LF in the password") << "pop.x.example"
                                            << "ich"
                                            << "pw\nQUIT"
                                            << "Server, Postfach und Passwort dürfen keinen";
        QTest::newRow("CR in the server") << "pop\r.x.example"
                                          << "ich"
                                          << "pw"
                                          << "Server, Postfach und Passwort dürfen keinen";
        // A character outside Windows-1252 is refused and named at the end of the message.
        QTest::newRow("outside Windows-1252")
            << "pop.x.example"
            << "ich"
            << "pwł"
            << "Diese Zeichen lassen sich nicht an den POP3-Server "
               "übertragen: ł";
        // USER and PASS keep to 255 octets with their CR LF.
        QTest::newRow("mailbox and password of 248")
            << "pop.x.example" << QString(248, u'm') << QString(248, u'p') << "";
        // 248 is the most: "USER " or "PASS " (5) plus 248 plus CR LF (2) makes 255, so 249 is
        // refused for either field.
        QTest::newRow("mailbox of 249") << "pop.x.example" << QString(249, u'm') << "pw"
                                        << "Postfach und Passwort dürfen je höchstens 248 Zeichen";
        QTest::newRow("password of 249") << "pop.x.example"
                                         << "ich" << QString(249, u'p')
                                         << "Postfach und Passwort dürfen je höchstens 248 Zeichen";
    }
    void inputThatCannotBeSent() {
        QFETCH(QString, server);
        QFETCH(QString, mailbox);
        QFETCH(QString, password);
        QFETCH(QString, problemStart);
        // The port is 110 in every row, so only server, mailbox and password vary; for an accepted
        // row left(0) is empty and the prefix check holds trivially.
        const QString problem = LogOnInputProblem({server, 110, mailbox, password});
        QCOMPARE(problem.isEmpty(), problemStart.isEmpty());
        QCOMPARE(problem.left(problemStart.size()), problemStart);
    }

    void ipv6ServerRoundTripsThroughTheSettings_data() {
        QTest::addColumn<QString>("serverField");
        QTest::addColumn<QString>("storedPort");
        QTest::newRow("port 995") << "[::1]:995"
                                  << "995";
        QTest::newRow("port 110") << " [fe80::1] "
                                  << "110";
    }
    // The shown field equals the trimmed input with its brackets, whether or not a port follows,
    // and parsing it again gives exactly the "POP3" setting, so that setting holds the address
    // without brackets.
    void ipv6ServerRoundTripsThroughTheSettings() {
        QFETCH(QString, serverField);
        QFETCH(QString, storedPort);
        marelkon::testing::TestSandbox sandbox(KontoblickIdentity());
        SaveFirstAccount(LogOnFromFields({serverField, QStringLiteral("ich"), QString()}));
        QCOMPARE(marelkon::GetAppSetting(QStringLiteral("PORT"), QString()), storedPort);
        QCOMPARE(LoadFirstAccount().server, serverField.trimmed());
        QCOMPARE(ParseServerAndPort(LoadFirstAccount().server).server,
                 marelkon::GetAppSetting(QStringLiteral("POP3"), QString()));
    }

    // Rows cover each kind: no words or a blank start interactively; "/HANGUP" and "/Auflegen"
    // hang up in capitals or capitalised and ignore later words; three words log on, a fourth is
    // ignored and a blank inside the password is kept; two words are too few; a server without a
    // dot is refused, while "LocalHost" and a bracketed IPv6 address pass. Rows that do not log on
    // expect an empty server and mailbox with port 110.
    void commandLine_data() {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("mailbox");
        QTest::addColumn<QString>("passwordOrError");
        const QString tooFew = QStringLiteral("Es wurden nicht genügend Parameter angegeben.");
        const QString badServer =
            QStringLiteral("Der Name des POP3-Servers scheint nicht korrekt zu sein.");
        QTest::newRow("none") << QStringList{} << int(Kind::Interactive) << "" << 110 << ""
                              << "";
        QTest::newRow("blank") << QStringList{" "} << int(Kind::Interactive) << "" << 110 << ""
                               << "";
        QTest::newRow("/hangup in capitals")
            << QStringList{"/HANGUP"} << int(Kind::HangUp) << "" << 110 << ""
            << "";
        QTest::newRow("/auflegen")
            << QStringList{"/Auflegen", "x"} << int(Kind::HangUp) << "" << 110 << ""
            << "";
        QTest::newRow("three words") << QStringList{"pop.x.example", "ich", "geheim"}
                                     << int(Kind::LogOn) << "pop.x.example" << 110 << "ich"
                                     << "geheim";
        QTest::newRow("with port, fourth word ignored")
            << QStringList{"127.0.0.1:3125", "ich", "ge heim", "mehr"} << int(Kind::LogOn)
            << "127.0.0.1" << 3125 << "ich"
            << "ge heim";
        QTest::newRow("two words")
            << QStringList{"pop.x.example", "ich"} << int(Kind::Error) << "" << 110 << "" << tooFew;
        QTest::newRow("server without dot, with port")
            << QStringList{"postfach:110", "ich", "pw"} << int(Kind::Error) << "" << 110 << ""
            << badServer;
        QTest::newRow("localhost") << QStringList{"LocalHost:2110", "ich", "pw"} << int(Kind::LogOn)
                                   << "LocalHost" << 2110 << "ich"
                                   << "pw";
        QTest::newRow("IPv6 in brackets")
            << QStringList{"[::1]:995", "ich", "pw"} << int(Kind::LogOn) << "::1" << 995 << "ich"
            << "pw";
    }
    void commandLine() {
        QFETCH(QStringList, words);
        QFETCH(int, kind);
        QFETCH(QString, server);
        QFETCH(int, port);
        QFETCH(QString, mailbox);
        QFETCH(QString, passwordOrError);
        const CommandLineRequest request = ParseCommandLine(words);
        QCOMPARE(int(request.kind), kind);
        // Today's forms mean the same when accounts are kept.
        QCOMPARE(int(ParseCommandLine(words, {QStringLiteral("Privat")}).kind), kind);
        QCOMPARE(request.logOn.server, server);
        QCOMPARE(request.logOn.port, port);
        QCOMPARE(request.logOn.mailbox, mailbox);
        // For Error the last column holds the message, otherwise the password.
        QCOMPARE(request.kind == Kind::Error ? request.error : request.logOn.password,
                 passwordOrError);
    }

    void commandLineNamesAnAccount_data() {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("nameOrError");
        // One word matching a known name regardless of case returns the name as stored ("büro gmx"
        // gives "Büro GMX"); an unknown name lists the accounts in the order passed; a known name
        // followed by more words is parsed as the older server form and fails as too few.
        QTest::newRow("exact") << QStringList{"Privat"} << int(Kind::Account) << "Privat";
        QTest::newRow("any case, with a blank")
            << QStringList{"büro gmx"} << int(Kind::Account) << "Büro GMX";
        QTest::newRow("unknown")
            << QStringList{"Arbeit"} << int(Kind::Error)
            << "Ein Konto namens „Arbeit“ gibt es nicht. Ihre Konten: Privat, Büro GMX.";
        QTest::newRow("name and more words are the old form")
            << QStringList{"Privat", "ich"} << int(Kind::Error)
            << "Es wurden nicht genügend Parameter angegeben.";
    }
    void commandLineNamesAnAccount() {
        QFETCH(QStringList, words);
        QFETCH(int, kind);
        QFETCH(QString, nameOrError);
        const CommandLineRequest request =
            ParseCommandLine(words, {QStringLiteral("Privat"), QStringLiteral("Büro GMX")});
        QCOMPARE(int(request.kind), kind);
        QCOMPARE(request.kind == Kind::Error ? request.error : request.accountName, nameOrError);
    }

    void commandLineErrorQuestion() {
        // The error text is set into a fixed question, with CR LF CR LF before the offer of help.
        QCOMPARE(CommandLineErrorQuestion(QStringLiteral("X.")),
                 QStringLiteral("Bei der parametergesteuerten Ausführung des Programms ist es zu "
                                "einem Fehler gekommen: X.\r\n\r\nMöchten Sie einen kurzen Blick "
                                "in die Online-Hilfe werfen?"));
    }

    void hangUpQuestionAtExit_data() {
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("viaModem");
        QTest::addColumn<bool>("hangupRequested");
        QTest::addColumn<bool>("dialledHere");
        QTest::addColumn<bool>("commandLineMode");
        QTest::addColumn<bool>("asks");
        // In these rows the question comes only when online over a modem and either the connection
        // was dialled here outside command-line mode or a hang-up was requested; the LAN rows, the
        // command-line row and the deletion-run row do not ask.
        QTest::newRow("LAN") << true << false << false << false << false << false;
        QTest::newRow("dialled at log-on") << true << true << false << true << false << true;
        QTest::newRow("dialled, command line") << true << true << false << true << true << false;
        QTest::newRow("/hangup on a modem") << true << true << true << false << false << true;
        QTest::newRow("/hangup on a LAN") << true << false << true << false << false << false;
        QTest::newRow("after a deletion run") << true << true << false << false << false << false;
    }
    void hangUpQuestionAtExit() {
        QFETCH(bool, online);
        QFETCH(bool, viaModem);
        QFETCH(bool, hangupRequested);
        QFETCH(bool, dialledHere);
        QFETCH(bool, commandLineMode);
        QFETCH(bool, asks);
        QCOMPARE(ShouldAskToHangUp(online, viaModem, hangupRequested, dialledHere, commandLineMode),
                 asks);
    }
};

// Nothing here builds a widget, so no GUI application object is needed.
QTEST_GUILESS_MAIN(LogOnAndCommandLineTest)
#include "tst_logon_and_command_line.moc"
