// How long the address menu takes to build from a stored list of 10,000
// addresses, flat and cascading: as data, as a real QMenu, and the whole way
// from a left press on the tray icon to the menu on the screen. Prints the
// median, fastest and slowest of several rounds; asserts nothing. Runs on a
// throw-away settings folder and never touches the user's settings.
#include "marelkon/ProgramIdentity.h"
#include "marelkon/Services.h"
#include "marelkon/SettingsStore.h"
#include "tarnpost/app/AddressListText.h"
#include "tarnpost/app/AddressMenu.h"
#include "tarnpost/app/AddressPopupMenu.h"
#include "tarnpost/app/MainWindow.h"
#include "tarnpost/app/TrayIcon.h"
#include "tarnpost/protocol/CurlHttpTransfer.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <memory>

using namespace tarnpost;

namespace {

constexpr int kAddressCount = 10000;

// 10,000 addresses with every kind of initial (letters in both cases, digits,
// "_"), as the service would send them: address, ";", date or nothing, LF.
QString AddressListText() {
    const QString initials =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
    QString text;
    quint32 state = 20240229;
    for (int i = 0; i < kAddressCount; ++i) {
        state = state * 1103515245u + 12345u;
        const QChar initial = initials.at(static_cast<qsizetype>((state >> 16) % initials.size()));
        text += initial + QStringLiteral("shop-%1-%2@tarnpost.example;").arg(i).arg(state % 100000);
        text += i % 3 == 0 ? QStringLiteral("\n")
                           : QStringLiteral("24.12.%1\n").arg(i % 10, 2, 10, QLatin1Char('0'));
    }
    return text;
}

// A tray icon that is pressed by the benchmark.
class PressedTrayIcon final : public TrayIcon {
public:
    bool IsAvailable() const override { return true; }
    void Add(const QIcon& /*icon*/, const QString& /*toolTip*/) override {}
    void Remove() override {}
    void ShowMessage(const QString& /*text*/) override {}
    void PressLeft() { emit leftPressed(); }
};

struct Figures {
    double median = 0;
    double fastest = 0;
    double slowest = 0;
};

// `prepare` runs before each round, untimed.
Figures Measure(int rounds, const std::function<void()>& prepare,
                const std::function<void()>& work) {
    QList<double> times;
    for (int round = 0; round < rounds; ++round) {
        if (prepare) {
            prepare();
        }
        QElapsedTimer timer;
        timer.start();
        work();
        times.append(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::sort(times.begin(), times.end());
    return {times.at(times.size() / 2), times.first(), times.last()};
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("rounds"), QStringLiteral("Rounds per figure."),
                      QStringLiteral("n"), QStringLiteral("15")});
    parser.process(app);
    const int rounds = std::max(1, parser.value(QStringLiteral("rounds")).toInt());

    QTemporaryDir folder;
    marelkon::IniSettingsStore store(folder.path());
    marelkon::ScopedService<marelkon::SettingsStore> storeScope(store);
    marelkon::SetProgramIdentity(
        {QStringLiteral("TarnP@st"), QStringLiteral("TarnP@st"), QString(), {3, 2, 37}});
    // Two lists that differ by one address in front, so that after a change
    // every entry moves one place.
    const QString list = AddressListText();
    const QString changed = QStringLiteral("0000@tarnpost.example;\n") + list;
    if (!SaveMenuAddresses(list)) {
        return 1;
    }
    bool useChanged = false;
    const auto storeOther = [&] {
        useChanged = !useChanged;
        SaveMenuAddresses(useChanged ? changed : list);
    };

    std::unique_ptr<AddressPopupMenu> popup;
    const auto freshMenu = [&] {
        popup = std::make_unique<AddressPopupMenu>();
    };
    const auto keptMenu = [&] {
        storeOther();
        if (!popup) {
            popup = std::make_unique<AddressPopupMenu>();
        }
    };
    int entries = 0;
    const auto buildQMenu = [&](bool cascading) {
        return [&, cascading] {
            entries =
                static_cast<int>(popup->Rebuild(BuildAddressMenu(cascading))->actions().size());
        };
    };
    // The real flow: the window's handler of a left press on the tray icon
    // builds the menu and shows it at the mouse.
    CurlHttpTransfer http;
    PressedTrayIcon tray;
    MainWindow window(http, tray, ServiceSettings::Defaults(), QString());
    auto* cascadingBox = window.findChild<QCheckBox*>(QStringLiteral("PUMModeChk"));
    const auto trayPress = [&](bool cascading) {
        return [&, cascading] {
            cascadingBox->setChecked(cascading);
            tray.PressLeft();
            entries = static_cast<int>(window.Popup().Menu()->actions().size());
            window.Popup().Menu()->hide();
        };
    };
    // A changed list as the window learns of it (a "list" reply): the menu
    // is prepared in the idle time that follows, before the next press.
    const auto otherList = [&] {
        storeOther();
        window.AddressMenuSourceChanged();
        QCoreApplication::processEvents();
    };
    const auto changeUnprepared = [&] {
        storeOther();
        window.AddressMenuSourceChanged();
    };
    const auto prepareWhenIdle = [&] {
        QCoreApplication::processEvents();
    };

    struct Row {
        QString what;
        std::function<void()> prepare;
        std::function<void()> work;
    };
    const QList<Row> rows{
        {QStringLiteral("read and unscramble Local4PUM"), nullptr,
         [&] {
             entries = static_cast<int>(LoadMenuAddresses().size());
         }},
        {QStringLiteral("menu data, flat"), nullptr,
         [&] {
             entries = static_cast<int>(BuildAddressMenu(false).entries.size());
         }},
        {QStringLiteral("menu data, cascading"), nullptr,
         [&] {
             entries = static_cast<int>(BuildAddressMenu(true).groups.size());
         }},
        {QStringLiteral("QMenu, flat, first build"), freshMenu, buildQMenu(false)},
        {QStringLiteral("QMenu, flat, after a change"), keptMenu, buildQMenu(false)},
        {QStringLiteral("QMenu, cascading, first build"), freshMenu, buildQMenu(true)},
        {QStringLiteral("QMenu, cascading, after a change"), keptMenu, buildQMenu(true)},
        {QStringLiteral("idle preparation after a change, flat"), changeUnprepared,
         prepareWhenIdle},
        {QStringLiteral("tray press to shown menu, flat"), otherList, trayPress(false)},
        {QStringLiteral("  the same, list unchanged"), nullptr, trayPress(false)},
        {QStringLiteral("tray press to shown menu, cascading"), otherList, trayPress(true)},
        {QStringLiteral("  the same, list unchanged"), nullptr, trayPress(true)},
    };

    QTextStream out(stdout);
    out << "Address menu from a stored list of " << kAddressCount << " addresses, " << rounds
        << " round(s) each (goal: under 50 ms to build, in both modes; a first tray press\n"
           "also creates the actions, later ones reuse them)\n";
    out << QStringLiteral("%1 %2 %3 %4\n")
               .arg(QStringLiteral("what"), -38)
               .arg(QStringLiteral("median ms"), 10)
               .arg(QStringLiteral("fastest"), 9)
               .arg(QStringLiteral("slowest"), 9);
    for (const Row& row : rows) {
        const Figures figures = Measure(rounds, row.prepare, row.work);
        out << QStringLiteral("%1 %2 %3 %4\n")
                   .arg(row.what, -38)
                   .arg(figures.median, 10, 'f', 2)
                   .arg(figures.fastest, 9, 'f', 2)
                   .arg(figures.slowest, 9, 'f', 2);
    }
    out << "(last build: " << entries << " top-level entries)\n";
    return 0;
}
