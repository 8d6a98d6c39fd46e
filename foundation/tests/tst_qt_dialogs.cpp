// The Qt backend of the dialog seam, shown for real on the offscreen
// platform: the input box's prompt wraps within the screen, OK gives the
// text and Cancel nothing.
#include "marelkon/QtDialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Runs `act` once on the input box when it is shown modally.
class InputBoxHandler {
public:
    // InputBox runs a modal loop that blocks the test, so the timer polls every 10 ms from inside
    // that loop. The first tick that finds a QInputDialog as the active modal widget stops the
    // timer, so act runs once.
    explicit InputBoxHandler(std::function<void(QInputDialog*)> act)
        : act_(std::move(act)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
                timer_.stop();
                act_(box);
            }
        });
        timer_.start(10);
    }

private:
    std::function<void(QInputDialog*)> act_;
    QTimer timer_;
};

} // namespace

class QtDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void longPromptWrapsWithinTheScreen() {
        marelkon::QtDialogs dialogs;
        // Thirty repetitions without a line break make a prompt far wider than the screen unless
        // the label wraps.
        const QString prompt = QStringLiteral("Ein langer Satz ohne Zeilenende. ").repeated(30);
        bool wraps = false;
        int width = 0;
        const InputBoxHandler handler([&](QInputDialog* box) {
            // findChild takes the first QLabel child, which the test expects to be the prompt.
            wraps = box->findChild<QLabel*>()->wordWrap();
            width = box->frameGeometry().width();
            box->setTextValue(QStringLiteral("neu@example.org"));
            box->accept();
        });
        const std::optional<QString> answer =
            dialogs.InputBox(prompt, QStringLiteral("TarnP@st"), QStringLiteral("alt"));
        QVERIFY(wraps);
        QVERIFY2(width <= QGuiApplication::primaryScreen()->availableGeometry().width(),
                 qPrintable(QString::number(width)));
        QCOMPARE(answer, std::optional<QString>(QStringLiteral("neu@example.org")));
    }

    void cancelGivesNothing() {
        marelkon::QtDialogs dialogs;
        QString shownDefault;
        // The handler must exist before InputBox is called, since that call returns only once the
        // box is closed.
        const InputBoxHandler handler([&](QInputDialog* box) {
            shownDefault = box->textValue();
            box->reject();
        });
        QCOMPARE(dialogs.InputBox(QStringLiteral("Frage?"), QStringLiteral("TarnP@st"),
                                  QStringLiteral("alt")),
                 std::nullopt);
        // Cancel gives nullopt rather than an empty string, even though the box showed the default
        // "alt".
        QCOMPARE(shownDefault, QStringLiteral("alt"));
    }
};

QTEST_MAIN(QtDialogsTest)
#include "tst_qt_dialogs.moc"
