// A termination signal ends the event loop instead of the process, so the
// code after exec() (closing a database, writing settings) still runs.
#include "marelkon/QuitOnSignal.h"

#include <QTest>
#include <QTimer>

#include <csignal>

class QuitOnSignalTest : public QObject {
    Q_OBJECT
private slots:
    void signalEndsTheEventLoop_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }

    void signalEndsTheEventLoop() {
        QFETCH(int, signal);
        QVERIFY(marelkon::QuitOnTerminationSignals());
        QTimer::singleShot(0, [signal] { std::raise(signal); });
        // A loop that is not ended by the signal fails after 10 s.
        bool timedOut = false;
        QTimer::singleShot(10000, [&timedOut] {
            timedOut = true;
            QCoreApplication::exit(1);
        });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!timedOut);
    }
};

QTEST_GUILESS_MAIN(QuitOnSignalTest)
#include "tst_quit_on_signal.moc"
