// Requests through a real HTTP proxy (tinyproxy with BasicAuth) and the
// direct path when the proxy box is not ticked.
#include "tarnpost/protocol/ReplyTexts.h"
#include "tarnpost/testing/ServiceTestRig.h"
#include "tarnpost/testing/TinyproxyFixture.h"

#include <QTest>

using namespace tarnpost;
using namespace tarnpost::testing;

class ProxyTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY2(TinyproxyFixture::IsInstalled(),
                 "tinyproxy is missing (Debian package tinyproxy)");
        QVERIFY2(proxy_.Start(), qPrintable(proxy_.Log()));
    }

    void throughProxy_data() {
        QTest::addColumn<bool>("useLogin");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("problem"); // empty: the request passes
        // The proxy's status in German: tinyproxy refuses wrong credentials
        // with 401 and missing ones with 407.
        QTest::newRow("correct log-on, blanks trimmed")
            << true << QStringLiteral(" geheim ") << QString();
        QTest::newRow("wrong log-on")
            << true << QStringLiteral("falsch")
            << QStringLiteral("401: Der Proxy hat die Anmeldung abgelehnt. Bitte prüfen Sie Name "
                              "und Passwort für den Proxy auf der Seite „Optionen“.");
        QTest::newRow("log-on box not ticked")
            << false << QStringLiteral("geheim")
            << QStringLiteral("407: Der Proxy verlangt eine Anmeldung. Bitte kreuzen Sie auf der "
                              "Seite „Optionen“ „Mit Anmeldung“ an und tragen Sie Name und "
                              "Passwort ein.");
    }
    void throughProxy() {
        QFETCH(bool, useLogin);
        QFETCH(QString, password);
        QFETCH(QString, problem);
        ServiceTestRig rig;
        QVERIFY(rig.Start());
        rig.host.proxy = {.useProxy = true,
                          .proxyName = QStringLiteral(" 127.0.0.1 "),
                          .proxyPort = QString::number(proxy_.Port()) + u' ',
                          .useLogin = useLogin,
                          .loginName = QStringLiteral("nutzer"),
                          .loginPassword = password};
        rig.server.QueueFields(QStringLiteral("0::a@tarnpost.example;"));
        rig.Commands().RequestMenuList();

        const TransferSettings applied = rig.http.Settings();
        QCOMPARE(applied.accessType, AccessType::NamedProxy);
        QCOMPARE(applied.proxy, QStringLiteral("127.0.0.1:") + QString::number(proxy_.Port()));
        QCOMPARE(applied.userName, useLogin ? QStringLiteral("nutzer") : QString());
        QCOMPARE(applied.password, useLogin ? password.trimmed() : QString());
        QCOMPARE(applied.remotePort, 80);

        QVERIFY(rig.WaitUntilIdle());
        if (problem.isEmpty()) {
            QCOMPARE(rig.server.Requests().size(), 1);
            QVERIFY(rig.server.Requests()[0].headers.value("via").contains("tinyproxy"));
            QCOMPARE(rig.server.Requests()[0].CommandAndValues().value(0), QStringLiteral("list"));
            QCOMPARE(rig.host.savedMenuLists, QStringList{QStringLiteral("a@tarnpost.example;")});
            QVERIFY(rig.host.dialogs.messages.isEmpty());
        } else {
            QVERIFY(rig.server.Requests().isEmpty());
            QCOMPARE(rig.host.dialogs.messages.size(), 1);
            QCOMPARE(rig.host.dialogs.messages[0].text, CommunicationErrorText(problem));
            QCOMPARE(rig.host.shownPages, QList<int>{6});
        }
    }

    // Unticking the box goes direct again, on the same transfer.
    void directWhenUnticked() {
        ServiceTestRig rig;
        QVERIFY(rig.Start());
        rig.host.proxy = {.useProxy = true,
                          .proxyName = QStringLiteral("127.0.0.1"),
                          .proxyPort = QString::number(proxy_.Port()),
                          .useLogin = true,
                          .loginName = QStringLiteral("nutzer"),
                          .loginPassword = QStringLiteral("geheim")};
        rig.server.QueueFields(QStringLiteral("0"));
        rig.server.QueueFields(QStringLiteral("0"));
        rig.Commands().RequestNewPassword();
        QVERIFY(rig.WaitUntilIdle());
        rig.host.proxy.useProxy = false;
        rig.Commands().RequestNewPassword();
        QCOMPARE(rig.http.Settings(), (TransferSettings{AccessType::Direct, QString(), 80,
                                                        QString(), QString(), QString()}));
        QVERIFY(rig.WaitUntilIdle());
        QCOMPARE(rig.server.Requests().size(), 2);
        QVERIFY(rig.server.Requests()[0].headers.contains("via"));
        QVERIFY(!rig.server.Requests()[1].headers.contains("via"));
        QVERIFY(rig.host.dialogs.messages.isEmpty());
    }

private:
    TinyproxyFixture proxy_{QStringLiteral("nutzer"), QStringLiteral("geheim")};
};

QTEST_GUILESS_MAIN(ProxyTest)
#include "tst_proxy.moc"
