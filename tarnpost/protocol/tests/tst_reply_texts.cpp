// Reply code texts, command error texts, log-on texts and the account report.
#include "tarnpost/protocol/AccountStatus.h"
#include "tarnpost/protocol/ReplyTexts.h"
#include "tarnpost/protocol/RequestKind.h"

#include <QTest>

using namespace tarnpost;

namespace {

const QString kSupport = QStringLiteral("support@tarnpost.example");
const QString kSignature = QStringLiteral("tpr-m4w8q2z6");

} // namespace

class ReplyTextsTest : public QObject {
    Q_OBJECT
private slots:
    void replyCodeText_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << QStringLiteral("OK");
        QTest::newRow("101") << 101
                             << QStringLiteral(
                                    "Ihr Vorrat an freien E-Mail-Adressen ist aufgebraucht.");
        QTest::newRow("102") << 102
                             << QStringLiteral(
                                    "Die Haupt-Email-Adresse ist offenbar nicht korrekt.");
        QTest::newRow("103")
            << 103
            << QStringLiteral("Der Domain-Name in der neuen E-Mail-Adresse ist nicht erlaubt.");
        QTest::newRow("104")
            << 104
            << QStringLiteral("Der Benutzer-Name in der neuen E-Mail-Adresse ist nicht korrekt.");
        QTest::newRow("105") << 105 << QStringLiteral("Diese Adresse ist bereits belegt.");
        QTest::newRow("106") << 106 << QStringLiteral("Diese Ziel-Adresse ist nicht erlaubt.");
        QTest::newRow("107") << 107
                             << QStringLiteral(
                                    "Keine freien Adressen mehr verfügbar, bitte Konto aufladen.");
        QTest::newRow("108 has no text") << 108 << QStringLiteral("Fehler 108");
        QTest::newRow("109") << 109
                             << QStringLiteral("Das Verfallsdatum liegt in der Vergangenheit. "
                                               "Bitte wählen Sie ein Datum ab morgen.");
        QTest::newRow("112 has no text") << 112 << QStringLiteral("Fehler 112");
        QTest::newRow("113") << 113
                             << QStringLiteral(
                                    "Ihre Haupt-Email-Adresse darf keine Tarnpost-Adresse sein.");
        QTest::newRow("114") << 114
                             << QStringLiteral(
                                    "Die Domain in der angegebenen Haupt-Email-Adresse existiert "
                                    "nicht oder verfügt über keinen Mailer. Tippfehler?");
        QTest::newRow("120") << 120
                             << QStringLiteral("Für diese Adresse wurden gerade zu viele "
                                               "Passwörter angefordert – bitte versuchen Sie es "
                                               "in einer Stunde erneut.");
        QTest::newRow("121") << 121
                             << QStringLiteral("Zu viele Anfragen – bitte versuchen Sie es in "
                                               "einigen Minuten erneut.");
        QTest::newRow("122") << 122
                             << QStringLiteral("Zu viele falsche Anmeldeversuche – bitte warten "
                                               "Sie einige Minuten, bevor Sie es erneut "
                                               "versuchen.");
        QTest::newRow("150") << 150 << QStringLiteral("Fehler 150");
        QTest::newRow("190") << 190 << QStringLiteral("Dieses Konto existiert nicht.");
        QTest::newRow("191") << 191 << QStringLiteral("Passwort nicht korrekt.");
        QTest::newRow("199") << 199 << QStringLiteral("Dieser Eintrag existiert nicht.");
        QTest::newRow("700") << 700 << TrialAccountText();
        QTest::newRow("702") << 702
                             << QStringLiteral(
                                    "Die neue Haupt-Email-Adresse ist offenbar nicht korrekt.");
        QTest::newRow("713")
            << 713
            << QStringLiteral("Ihre neue Haupt-Email-Adresse darf keine Tarnpost-Adresse sein.");
        QTest::newRow("714") << 714
                             << QStringLiteral(
                                    "Die Domain in der neuen Haupt-Email-Adresse existiert nicht "
                                    "oder verfügt über keinen Mailer. Tippfehler?");
        QTest::newRow("777")
            << 777
            << QStringLiteral(
                   "Ihre neue Haupt-Email-Adresse ist bereits belegt - bitte setzen Sie sich mit "
                   "dem Tarnpost-Support in Verbindung (support@tarnpost.example).");
        QTest::newRow("999") << 999
                             << QStringLiteral(
                                    "Authentifizierung fehlgeschlagen, Zugriff verboten.");
        QTest::newRow("-1") << -1 << QStringLiteral("Fehler -1");
    }
    void replyCodeText() {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(ReplyCodeText(code, 0, kSupport), text);
        QCOMPARE(ReplyCodeText(code, 2, kSupport), text);
        QCOMPARE(ReplyCodeText(code, 1, kSupport),
                 QStringLiteral("»") + text + QStringLiteral("«"));
    }

    void trialAccountText() {
        QCOMPARE(TrialAccountText(),
                 QStringLiteral("Diese Funktion steht Anwendern mit Probe-Account leider nicht zur "
                                "Verfügung.\r\rUm Ihren Probe-Account in einen Bronze-, Silber- "
                                "oder Gold-Account umzuwandeln, \rmüssen Sie zumindest einmal Ihr "
                                "Adresskonto aufladen.\r\rMöchten Sie mehr darüber erfahren?"));
        QVERIFY(!TrialAccountText().contains(u'\n'));
    }

    void commandErrorText_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("add") << int(RequestKind::kAdd)
                             << QStringLiteral(
                                    "Fehler beim Anlegen der gewünschten E-Mail-Adresse:\r\r»Diese "
                                    "Adresse ist bereits belegt.«");
        QTest::newRow("date")
            << int(RequestKind::kDateChange)
            << QStringLiteral(
                   "Fehler beim Ändern des Verfallsdatums:\r\r»Diese Adresse ist bereits belegt.«");
        QTest::newRow("hearen") << int(RequestKind::kRename)
                                << QStringLiteral(
                                       "Fehler beim Umbenennen der Haupt-Email-Adresse:\r\r»Diese "
                                       "Adresse ist bereits belegt.«");
        QTest::newRow("reqpw uses CR LF")
            << int(RequestKind::kNewPassword)
            << QStringLiteral(
                   "Fehler beim Anlegen Ihres Kontos:\r\n\r\n»Diese Adresse ist bereits belegt.«");
        QTest::newRow("list words its own") << int(RequestKind::kMenuList) << QString();
    }
    void commandErrorText() {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QCOMPARE(CommandErrorText(kind, 105, kSupport), text);
    }

    void logOnProblemTemplate() {
        const QString t190 = LogOnProblemTemplate(190, kSupport);
        QVERIFY(t190.startsWith(
            QStringLiteral("Problem bei der Anmeldung:\\n\\l  Für die genannte Email-Adresse wurde "
                           "noch kein \\n\\l  Konto eingerichtet.\\n\\l\\n\\lLösung:")));
        QVERIFY(t190.endsWith(QStringLiteral(
            "Konto erneut über den Taster 'Status ... abfragen' \\n\\l  verifizieren.")));
        const QString t191 = LogOnProblemTemplate(191, kSupport);
        QVERIFY(t191.startsWith(
            QStringLiteral("Problem bei der Anmeldung:\\n\\l  Ihr Mail-Konto ist bereits "
                           "eingerichtet, aber das\\n\\l  Passwort ist nicht korrekt.")));
        QVERIFY(t191.endsWith(
            QStringLiteral("erneut über den Taster 'Status ... abfragen' verifizieren.")));
        QCOMPARE(
            LogOnProblemTemplate(999, kSupport),
            QStringLiteral("Fehler 999 bei der Anmeldung. Bitte setzen Sie sich per E-Mail mit "
                           "SUPPORT@TARNPOST.EXAMPLE in Verbindung."));
    }

    void boxTexts() {
        QCOMPARE(
            CommunicationErrorText(QStringLiteral("P")),
            QStringLiteral("Beim Zugriff auf den Server gab es folgendes Problem:\r\rP\r\rBitte "
                           "überprüfen Sie Ihre Verbindung und deren Einstellungen."));
        QCOMPARE(ApplicationErrorText(QStringLiteral("E")),
                 QStringLiteral("E\r\rBitte überprüfen Sie Ihre Eingaben ..."));
        QVERIFY(AddressSyntaxMessage().startsWith(
            QStringLiteral("Problem: Die angegebene Email-Adresse weißt Fehler auf!\r\n\r\nEin "
                           "Beispiel für korrekte Syntax: ")));
        QVERIFY(AddressSyntaxMessage().endsWith(QStringLiteral("\r\n\r\nBitte korrigieren.")));
    }

    void accountReport_data() {
        QTest::addColumn<QString>("afterSignature");
        QTest::addColumn<int>("ownVersion");
        QTest::addColumn<QString>("report");
        const QString head = QStringLiteral("Ihr aktueller Tarnpost-Status:\r\n  ");
        const QString current = QStringLiteral(
            "\r\n\r\nVersionsprüfung:\r\n  Sie benutzen die aktuellste Version von Tarnpost\r\n\r\n"
            "News und Anwender-Infos:\r\n");
        QTest::newRow("silver, active count first, same version")
            << QStringLiteral("0:x:250:10:3:3.2\nNeu: alles\nZeile 2") << 3002
            << head + QStringLiteral("Silber-Account mit 3 aktiven und 10 freien Adressen") +
                   current + QStringLiteral("Neu: alles\r\nZeile 2");
        QTest::newRow("CRs dropped, news may be empty")
            << QStringLiteral("0::0:1:2:3.2\r\n") << 3002
            << head + QStringLiteral("Probe-Account mit 2 aktiven und 1 freien Adressen") + current;
        QTest::newRow("no news line at all")
            << QStringLiteral("0::1000:1:2:3.1") << 3002
            << head + QStringLiteral("Gold-Account mit 2 aktiven und 1 freien Adressen") + current;
        QTest::newRow("3.10 is newer than 3.9")
            << QStringLiteral("0::100:0:0:3.10\n") << 3009
            << head +
                   QStringLiteral("Bronze-Account mit 0 aktiven und 0 freien Adressen\r\n\r\n"
                                  "Versionsprüfung:\r\n  Es liegt bereits eine neuere Version von "
                                  "Tarnpost vor.\r\n  Weitere Infos unter WWW.TARNPOST.EXAMPLE"
                                  "\r\n\r\nNews und Anwender-Infos:\r\n");
        QTest::newRow("level without a name shows its number")
            << QStringLiteral("0::500:4:5:3.2\n") << 3002
            << head + QStringLiteral("500-Account mit 5 aktiven und 4 freien Adressen") + current;
    }
    void accountReport() {
        QFETCH(QString, afterSignature);
        QFETCH(int, ownVersion);
        QFETCH(QString, report);
        const FramedReply reply = FrameReply(kSignature + u':' + afterSignature, kSignature);
        const auto status = ReadAccountStatus(reply);
        QVERIFY(status.has_value());
        QCOMPARE(ComposeAccountReport(*status, ownVersion,
                                      QStringLiteral("http://www.tarnpost.example/")),
                 report);
    }

    void accountStatus_incomplete_data() {
        QTest::addColumn<QString>("afterSignature");
        QTest::newRow("five colons") << QStringLiteral("0:x:250:10:3");
        QTest::newRow("version line without dot") << QStringLiteral("0:x:250:10:3:32\nNews");
    }
    void accountStatus_incomplete() {
        QFETCH(QString, afterSignature);
        QVERIFY(!ReadAccountStatus(FrameReply(kSignature + u':' + afterSignature, kSignature)));
    }

    void accountStatus_newsKeepsColons() {
        const auto status = ReadAccountStatus(
            FrameReply(kSignature + QStringLiteral(":0::250:1:2:4.0\nZeit: 12:30\n"), kSignature));
        QVERIFY(status.has_value());
        QCOMPARE(status->serviceVersion, 4000);
        QCOMPARE(status->versionLine, QStringLiteral("4.0"));
        QCOMPARE(status->news, QStringLiteral("Zeit: 12:30\n"));
        QCOMPARE(status->levelName, QStringLiteral("Silber"));
    }
};

QTEST_APPLESS_MAIN(ReplyTextsTest)
#include "tst_reply_texts.moc"
