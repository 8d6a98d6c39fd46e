// How long the address menu takes to build from a stored list of 10,000
// addresses, flat and cascading: as data, as a real QMenu, and the whole way
// from a left press on the tray icon to what the user sees: a list that long
// does not fit a menu on the screen and opens the searchable picker, so the
// figures also cover the picker: open to first paint, each keystroke's
// filtering and repaint, the idle work after a new list, and how many keys
// reach an address. Last, the whole way of a list reply from the service on
// loopback, as the longest time the window does not answer. Prints the
// median, fastest and slowest of several rounds; asserts nothing. Runs on a
// throw-away settings folder and never touches the user's settings.
#include "marelkon/ProgramIdentity.h"
#include "marelkon/Scrambler.h"
#include "marelkon/Services.h"
#include "marelkon/SettingsStore.h"
#include "marelkon/WriteBehindSettingsStore.h"
#include "marelkon/testing/FakeDialogs.h"
#include "tarnpost/app/AddressListText.h"
#include "tarnpost/app/AddressMenu.h"
#include "tarnpost/app/AddressPicker.h"
#include "tarnpost/app/AddressPickerDialog.h"
#include "tarnpost/app/AddressPopupMenu.h"
#include "tarnpost/app/MainWindow.h"
#include "tarnpost/app/SettingNames.h"
#include "tarnpost/app/TrayIcon.h"
#include "tarnpost/app/WindowFlow.h"
#include "tarnpost/protocol/CurlHttpTransfer.h"
#include "tarnpost/testing/ScriptedServiceServer.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <utility>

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

// The longest time the window's thread stays away from its event loop from
// `start` until `done` holds, and `afterwards` milliseconds beyond (the idle
// preparation of the menu, the settings written behind): what the user
// feels as a stall. Negative when `done` never held.
double LongestBlock(const std::function<void()>& start, const std::function<bool()>& done,
                    int afterwards = 300) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    beat.start();
    start();
    const QDeadlineTimer deadline(20000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (!done()) {
        return -1;
    }
    const QDeadlineTimer rest(afterwards);
    while (!rest.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return static_cast<double>(std::max(longest, clock.nsecsElapsed() - last)) / 1e6;
}

// How many keys reach an address in the picker: for a sample of addresses,
// the fewest typed characters (a piece of the address of up to five) plus
// Down presses to it in the filtered list, Enter not counted.
QString KeystrokesToReach(const QList<PickerEntry>& entries, int sample) {
    constexpr int kLongestPiece = 5;
    QList<int> keys;
    QHash<QString, QList<int>> filtered;
    for (int n = 0; n < sample; ++n) {
        const int target = static_cast<int>((static_cast<qsizetype>(n) * 7919) % entries.size());
        // Memoised per piece: many addresses share their short pieces.
        const QString& address = entries.at(target).address;
        int best = std::numeric_limits<int>::max();
        for (int length = 1; length <= kLongestPiece && length < best; ++length) {
            for (qsizetype start = 0; start + length <= address.size(); ++start) {
                const QString piece = address.mid(start, length);
                auto known = filtered.constFind(piece);
                if (known == filtered.constEnd()) {
                    known = filtered.insert(piece, FilterPickerEntries(entries, piece));
                }
                const QList<int>& found = *known;
                const auto place = found.indexOf(target);
                if (place >= 0) {
                    best = std::min(best, length + static_cast<int>(place));
                }
            }
        }
        keys.append(best);
    }
    std::sort(keys.begin(), keys.end());
    return QStringLiteral("Keys to reach an address in the picker (%1 sampled of %2, typed "
                          "characters + Down presses): median %3, most %4\n")
        .arg(sample)
        .arg(entries.size())
        .arg(keys.at(keys.size() / 2))
        .arg(keys.last());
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
    parser.addOption({QStringLiteral("reach"),
                      QStringLiteral("Addresses sampled for the keys that reach them."),
                      QStringLiteral("n"), QStringLiteral("40")});
    parser.process(app);
    const int reachSample = std::max(1, parser.value(QStringLiteral("reach")).toInt());
    const int rounds = std::max(1, parser.value(QStringLiteral("rounds")).toInt());

    QTemporaryDir folder;
    // The settings as the program keeps them: written behind the window.
    marelkon::IniSettingsStore files(folder.path());
    marelkon::WriteBehindSettingsStore store(files);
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
    // A message box would stop the benchmark: each one is counted instead.
    marelkon::testing::FakeDialogs dialogs;
    marelkon::ScopedService<marelkon::Dialogs> dialogsScope(dialogs);
    // The service on loopback, for the list replies.
    testing::ScriptedServiceServer server;
    if (!server.Listen()) {
        return 1;
    }
    // The real flow: the window's handler of a left press on the tray icon
    // builds the menu and shows it at the mouse.
    CurlHttpTransfer http;
    PressedTrayIcon tray;
    MainWindow window(http, tray, server.Settings(), QString());
    auto* cascadingBox = window.findChild<QCheckBox*>(QStringLiteral("PUMModeChk"));
    // Counts the paints of the picker's list, to time the first one.
    struct PaintCounter final : QObject {
        int paints = 0;
        bool eventFilter(QObject* /*watched*/, QEvent* event) override {
            paints += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } painted;
    QTreeView* pickerList = nullptr;
    const auto trayPress = [&](bool cascading) {
        return [&, cascading] {
            cascadingBox->setChecked(cascading);
            tray.PressLeft();
            AddressPickerDialog* picker = window.Picker();
            if (picker == nullptr || !picker->isVisible()) {
                entries = static_cast<int>(window.Popup().Menu()->actions().size());
                window.Popup().Menu()->hide();
                return;
            }
            // Until the list has been painted the first time.
            if (pickerList == nullptr) {
                pickerList = picker->List();
                pickerList->viewport()->installEventFilter(&painted);
            }
            painted.paints = 0;
            while (painted.paints == 0) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
            entries = pickerList->model()->rowCount();
            picker->hide();
        };
    };
    // One keystroke in the picker's filter field: filtering and repainting.
    const QStringList typed{QStringLiteral("4"),        QStringLiteral("42"),
                            QStringLiteral("421"),      QStringLiteral("4217"),
                            QStringLiteral("shop"),     QStringLiteral("shop-9"),
                            QStringLiteral("@tarnpost")};
    qsizetype typedIndex = 0;
    const auto openPicker = [&] {
        if (window.Picker() == nullptr || !window.Picker()->isVisible()) {
            tray.PressLeft();
            QCoreApplication::processEvents();
        }
    };
    const auto keystroke = [&] {
        QLineEdit* field = window.Picker()->FilterField();
        field->setText(typed.at(typedIndex++ % typed.size()));
        window.Picker()->List()->viewport()->repaint();
        entries = window.Picker()->List()->model()->rowCount();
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
    // What a list reply itself does before the window is idle again: the
    // menu's copy stored, or the page's list refilled (which stores it too).
    const auto storeReply = [&] {
        useChanged = !useChanged;
        entries = SaveMenuAddresses(useChanged ? changed : list) ? kAddressCount : 0;
    };
    QString notDeleted;
    const auto fillChangeList = [&] {
        useChanged = !useChanged;
        window.Lists().FillAddressListView(window.Lists().ChgList(), useChanged ? changed : list,
                                           notDeleted);
        entries = window.Lists().ChgList().Count();
    };
    const auto settle = [&] {
        QCoreApplication::processEvents();
        store.Flush();
    };

    struct Row {
        QString what;
        std::function<void()> prepare;
        std::function<void()> work;
    };
    const QList<Row> rows{
        {QStringLiteral("unscramble Local4PUM"), nullptr,
         [&] {
             entries = static_cast<int>(
                 marelkon::ScrambleText(
                     marelkon::GetAppSetting(SettingName::kMenuAddresses, QString()), false)
                     .size());
         }},
        {QStringLiteral("scramble Local4PUM"), nullptr,
         [&] {
             entries =
                 static_cast<int>(marelkon::ScrambleText(MenuAddressesText(list), true).size());
         }},
        {QStringLiteral("read Local4PUM, known value"), nullptr,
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
        {QStringLiteral("list reply: store Local4PUM"), settle, storeReply},
        {QStringLiteral("list reply: refill the list of \"Ändern\""), settle, fillChangeList},
        {QStringLiteral("idle preparation after a change, flat"), changeUnprepared,
         prepareWhenIdle},
        {QStringLiteral("picker keystroke: filter and repaint"), openPicker, keystroke},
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
    if (window.Picker() != nullptr) {
        window.Picker()->hide();
    }
    out << KeystrokesToReach(PickerEntries(BuildAddressMenu(false), {}), reachSample);

    // The whole way of a list reply as the user meets it: the page asks the
    // service on loopback, the reply of 10,000 addresses is read, decoded,
    // stored and shown in the page's list, and the menu or picker is
    // prepared again. A round counts only when the list shows every address.
    window.Form_Load();
    window.findChild<QLineEdit*>(QStringLiteral("TPUserTB"))
        ->setText(QStringLiteral("ich@tarnpost.example"));
    window.findChild<QLineEdit*>(QStringLiteral("TPPassTB"))->setText(QStringLiteral("geheim"));
    window.show();
    out << "After a list reply of " << kAddressCount
        << " addresses, the window's longest block from the click on the page until 300 ms "
           "after the list is shown (goal: under 50 ms)\n";
    out << QStringLiteral("%1 %2 %3 %4 %5\n")
               .arg(QStringLiteral("what"), -38)
               .arg(QStringLiteral("median ms"), 10)
               .arg(QStringLiteral("fastest"), 9)
               .arg(QStringLiteral("slowest"), 9)
               .arg(QStringLiteral("failed"), 7);
    struct Reply {
        QString what;
        int tab;
        bool changed;
    };
    const QList<Reply> replies{
        {QStringLiteral("\"Ändern\", list changed"), Tab::kChange, true},
        {QStringLiteral("\"Ändern\", list as before"), Tab::kChange, false},
        {QStringLiteral("\"Löschen\", list changed"), Tab::kDelete, true},
    };
    for (const Reply& reply : replies) {
        QList<double> blocks;
        int failed = 0;
        for (int round = 0; round < rounds; ++round) {
            store.Flush();
            if (reply.changed) {
                useChanged = !useChanged;
            }
            const QString sent = useChanged ? changed : list;
            const int expected = kAddressCount + (useChanged ? 1 : 0);
            server.QueueFields(QStringLiteral("0:x:") + sent);
            AddressList& shown =
                reply.tab == Tab::kChange ? window.Lists().ChgList() : window.Lists().DelList();
            const double block = LongestBlock([&] { window.ShowPage(reply.tab); },
                                              [&] {
                                                  return !window.Client().Transfer().IsActive() &&
                                                         shown.Count() == expected;
                                              });
            if (block < 0 || !dialogs.messages.isEmpty()) {
                for (const auto& message : std::exchange(dialogs.messages, {})) {
                    out << "  message: " << message.text << "\n";
                }
                ++failed;
            } else {
                blocks.append(block);
            }
        }
        std::sort(blocks.begin(), blocks.end());
        out << QStringLiteral("%1 %2 %3 %4 %5\n")
                   .arg(reply.what, -38)
                   .arg(blocks.isEmpty() ? 0.0 : blocks.at(blocks.size() / 2), 10, 'f', 2)
                   .arg(blocks.isEmpty() ? 0.0 : blocks.first(), 9, 'f', 2)
                   .arg(blocks.isEmpty() ? 0.0 : blocks.last(), 9, 'f', 2)
                   .arg(failed, 7);
    }
    window.hide();
    return 0;
}
