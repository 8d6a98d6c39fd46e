// A Qt input plugin for the package test, loaded into an installed program
// with QT_PLUGIN_PATH=<dir> QT_QPA_GENERIC_PLUGINS=marelkonhelpprobe. Once the
// program's windows exist, it asks for the help as a user would: it presses
// the button "&Hilfe" or chooses the tab "Hilfe". It takes the place of the
// desktop's handler of local files and prints the page the program opens
// ("help-probe: opened file:///..."), or the message the program shows when
// it found none.
#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QGenericPlugin>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTabBar>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int kTickMs = 200;
constexpr int kMaxTicks = 150;

QString WithoutMnemonic(QString text) {
    return text.remove(u'&');
}

class HelpProbe : public QObject {
    Q_OBJECT

public:
    HelpProbe() {
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open");
        connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
        timer_.start(kTickMs);
    }

public slots:
    void Open(const QUrl& url) {
        Report("help-probe: opened " + url.toEncoded());
        timer_.stop();
    }

private:
    void Tick() {
        if (++ticks_ > kMaxTicks) {
            Report("help-probe: nothing to ask for help found");
            timer_.stop();
            return;
        }
        if (!asked_) {
            asked_ = AskForHelp();
            return;
        }
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                Report("help-probe: message: " + box->text().toUtf8());
                timer_.stop();
                return;
            }
        }
    }

    static bool AskForHelp() {
        for (QWidget* widget : QApplication::allWidgets()) {
            if (auto* button = qobject_cast<QAbstractButton*>(widget);
                button && WithoutMnemonic(button->text()) == u"Hilfe" && button->isEnabled()) {
                Report("help-probe: pressing the button Hilfe");
                button->click();
                return true;
            }
            if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
                for (int index = 0; index < tabs->count(); ++index) {
                    if (WithoutMnemonic(tabs->tabText(index)) == u"Hilfe") {
                        Report("help-probe: clicking the tab Hilfe");
                        ClickAt(tabs, tabs->tabRect(index).center());
                        return true;
                    }
                }
            }
        }
        return false;
    }

    // A tab strip may act only on a real click, not on a changed index.
    static void ClickAt(QWidget* widget, const QPoint& point) {
        const QPointF global = widget->mapToGlobal(QPointF(point));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(point), global, Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(point), global, Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &release);
    }

    static void Report(const QByteArray& line) {
        std::fprintf(stderr, "%s\n", line.constData());
        std::fflush(stderr);
    }

    QTimer timer_;
    int ticks_ = 0;
    bool asked_ = false;
};

} // namespace

class HelpProbePlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "help_probe.json")

public:
    QObject* create(const QString& key, const QString& /*specification*/) override {
        return key.compare(u"marelkonhelpprobe", Qt::CaseInsensitive) == 0 ? new HelpProbe
                                                                           : nullptr;
    }
};

#include "HelpProbePlugin.moc"
