// Tarnpost's icon on X11 when the tray starts after Tarnpost: an XEmbed tray
// (trayer) and no StatusNotifier watcher on the session bus, as with a
// lightweight panel that an autostart beats at log-in. The X server (Xvfb)
// and the session bus are the test's own, set up before the application
// exists, since Qt picks its platform and its bus only once.
#include "marelkon/testing/HelperProcess.h"
#include "marelkon/testing/PrivateSessionBus.h"
#include "tarnpost/app/TrayIcon.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

using namespace tarnpost;
using marelkon::testing::EndWithThisProcess;
using marelkon::testing::ReadFirstLine;
using marelkon::testing::StopProcess;

namespace {

// A helper program that ends with the scope, also when a check fails.
class Helper {
public:
    ~Helper() { StopProcess(process_); }
    QProcess& operator*() { return process_; }
    QProcess* operator->() { return &process_; }

private:
    QProcess process_;
};

// Xvfb on the first free display, which it names on its standard output.
class XServer {
public:
    ~XServer() { StopProcess(process_); }

    // Empty when it runs, else what failed.
    QString Start() {
        process_.setProgram(QStringLiteral("Xvfb"));
        process_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"),
                               QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                               QStringLiteral("-screen"), QStringLiteral("0"),
                               QStringLiteral("800x600x24")});
        process_.setStandardErrorFile(QProcess::nullDevice());
        EndWithThisProcess(process_);
        process_.start();
        if (!process_.waitForStarted(5000)) {
            return QStringLiteral("Xvfb did not start: ") + process_.errorString();
        }
        const QString number = ReadFirstLine(process_, 15000);
        if (number.isEmpty()) {
            return QStringLiteral("Xvfb named no display");
        }
        display_ = u':' + number;
        return {};
    }

    [[nodiscard]] QString Display() const { return display_; }

private:
    QProcess process_;
    QString display_;
};

int CountItemsOnBus() {
    const QStringList names =
        QDBusConnection::sessionBus().interface()->registeredServiceNames().value();
    return static_cast<int>(
        names.filter(QRegularExpression(QStringLiteral("^org\\.kde\\.StatusNotifierItem-")))
            .size());
}

// The window Qt docks into an XEmbed tray.
QWidget* XEmbedIconWindow() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (qstrcmp(window->metaObject()->className(), "QSystemTrayIconSys") == 0) {
            return window;
        }
    }
    return nullptr;
}

// Whether the X server has the window inside another one (the tray's)
// rather than on the root window.
bool IsDocked(const QWidget* window) {
    QProcess info;
    info.start(QStringLiteral("xwininfo"), {QStringLiteral("-children"), QStringLiteral("-id"),
                                            QString::number(window->winId())});
    if (!info.waitForFinished(5000)) {
        return false;
    }
    const QString answer = QString::fromUtf8(info.readAllStandardOutput());
    const QRegularExpression root(QStringLiteral("Root window id: (0x[0-9a-f]+)"));
    const QRegularExpression parent(QStringLiteral("Parent window id: (0x[0-9a-f]+)"));
    const QString rootId = root.match(answer).captured(1);
    const QString parentId = parent.match(answer).captured(1);
    return !rootId.isEmpty() && !parentId.isEmpty() && rootId != parentId;
}

} // namespace

class XEmbedTrayTest : public QObject {
    Q_OBJECT
public:
    XEmbedTrayTest(QString skip, QString problem, QString display)
        : skip_(std::move(skip))
        , problem_(std::move(problem))
        , display_(std::move(display)) {}

private slots:
    void initTestCase() {
        if (!skip_.isEmpty()) {
            QSKIP(qPrintable(skip_));
        }
        QVERIFY2(problem_.isEmpty(), qPrintable(problem_));
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    }

    // Tarnpost starts with no tray at all; trayer comes a few seconds later.
    // The icon leaves the bus for trayer, the Start page is told, and the
    // presses on the docked icon arrive.
    void lateXEmbedTrayGetsTheIcon() {
        SystemTrayIcon tray;
        QSignalSpy availability(&tray, &TrayIcon::availabilityChanged);
        QSignalSpy left(&tray, &TrayIcon::leftPressed);
        QPixmap picture(32, 32);
        picture.fill(Qt::blue);
        tray.Add(QIcon(picture), TrayToolTip(QStringLiteral("TarnP@st")));
        QVERIFY(!tray.IsAvailable());
        QCOMPARE(CountItemsOnBus(), 1);
        QTest::qWait(2500);
        QVERIFY(availability.isEmpty());

        Helper trayer;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display_);
        trayer->setProcessEnvironment(environment);
        trayer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        EndWithThisProcess(*trayer);
        trayer->start(QStringLiteral("trayer"),
                      {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                       QStringLiteral("right"), QStringLiteral("--widthtype"),
                       QStringLiteral("request"), QStringLiteral("--height"),
                       QStringLiteral("32")});
        QVERIFY2(trayer->waitForStarted(5000), qPrintable(trayer->errorString()));

        QTRY_COMPARE_WITH_TIMEOUT(availability.size(), 1, 15000);
        QCOMPARE(availability.first().first().toBool(), true);
        QVERIFY(tray.IsAvailable());
        QCOMPARE(CountItemsOnBus(), 0);
        QWidget* icon = XEmbedIconWindow();
        QVERIFY(icon);
        QTRY_VERIFY_WITH_TIMEOUT(IsDocked(icon), 10000);

        QTest::mouseClick(icon, Qt::LeftButton);
        QTRY_COMPARE(left.size(), 1);

        tray.Remove();
        QCOMPARE(availability.size(), 1);
    }

private:
    QString skip_;
    QString problem_;
    QString display_;
};

int main(int argc, char** argv) {
    QString skip;
    QString problem;
    XServer server;
    marelkon::testing::PrivateSessionBus bus;
    for (const char* program : {"Xvfb", "trayer", "xwininfo"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
            skip = QStringLiteral("%1 is not installed").arg(QString::fromLatin1(program));
        }
    }
    if (skip.isEmpty()) {
        problem = server.Start();
    }
    if (skip.isEmpty() && problem.isEmpty()) {
        problem = bus.Start(false);
    }
    if (skip.isEmpty() && problem.isEmpty()) {
        qputenv("DISPLAY", server.Display().toUtf8());
        qputenv("QT_QPA_PLATFORM", "xcb");
        qunsetenv("WAYLAND_DISPLAY");
    }
    QApplication application(argc, argv);
    XEmbedTrayTest test(skip, problem, server.Display());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_xembed_tray.moc"
