// Settings written behind the caller's back: what is saved reads back at
// once, reaches the file in order, and nothing waits for a slow file.
#include "marelkon/WriteBehindSettingsStore.h"
#include "marelkon/testing/MemorySettingsStore.h"
#include "marelkon/testing/TestSandbox.h"

#include <QSemaphore>
#include <QTest>

#include <atomic>
#include <mutex>

using namespace marelkon;

namespace {

const QString kSection = QStringLiteral("TarnP@st");

// A store whose saves wait until the test lets them through, and that
// counts them: a file that takes its time.
class SlowStore final : public SettingsStore {
public:
    QString Get(const QString& section, const QString& key, const QString& defaultText) override {
        const std::lock_guard lock(mutex_);
        return values_.Get(section, key, defaultText);
    }
    void Save(const QString& section, const QString& key, const QString& value) override {
        ++entered;
        gate.acquire();
        const std::lock_guard lock(mutex_);
        values_.Save(section, key, value);
        saved.append(value);
    }
    void Remove(const QString& section, const QString& key) override {
        gate.acquire();
        const std::lock_guard lock(mutex_);
        values_.Remove(section, key);
    }
    QStringList Saved() {
        const std::lock_guard lock(mutex_);
        return saved;
    }

    QSemaphore gate;
    std::atomic<int> entered = 0;

private:
    std::mutex mutex_;
    testing::MemorySettingsStore values_;
    QStringList saved;
};

} // namespace

class WriteBehindSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void savesReachTheFileInOrder() {
        testing::TestSandbox sandbox;
        const QString big(1200000, u'A'); // the size of a long address list
        {
            WriteBehindSettingsStore store(sandbox.Settings());
            store.Save(kSection, QStringLiteral("Local4PUM"), big);
            store.Save(kSection, QStringLiteral("User"), QStringLiteral("erst@tp.example"));
            store.Save(kSection, QStringLiteral("Gone"), QStringLiteral("x"));
            store.Remove(kSection, QStringLiteral("Gone"));
            store.Save(kSection, QStringLiteral("User"), QStringLiteral("dann@tp.example"));
            // Read back at once, written or not.
            QCOMPARE(store.Get(kSection, QStringLiteral("User"), QString()),
                     QStringLiteral("dann@tp.example"));
            QCOMPARE(store.Get(kSection, QStringLiteral("Gone"), QStringLiteral("-")),
                     QStringLiteral("-"));
            store.Flush();
            QCOMPARE(sandbox.Settings().Get(kSection, QStringLiteral("User"), QString()),
                     QStringLiteral("dann@tp.example"));
            store.Save(kSection, QStringLiteral("User"), QStringLiteral("zuletzt@tp.example"));
        } // the end of the program writes what is left
        IniSettingsStore fresh(sandbox.Path(QStringLiteral("settings")));
        QCOMPARE(fresh.Get(kSection, QStringLiteral("Local4PUM"), QString()), big);
        QCOMPARE(fresh.Get(kSection, QStringLiteral("User"), QString()),
                 QStringLiteral("zuletzt@tp.example"));
        QCOMPARE(fresh.Get(kSection, QStringLiteral("Gone"), QStringLiteral("-")),
                 QStringLiteral("-"));
    }

    void nothingWaitsForASlowFile() {
        SlowStore files;
        WriteBehindSettingsStore store(files);
        store.Save(kSection, QStringLiteral("Local4PUM"), QStringLiteral("eins"));
        // The first write hangs in the file; the caller goes on, reads what
        // it saved, and further saves of the key are written once, last one.
        QTRY_COMPARE(files.entered.load(), 1);
        store.Save(kSection, QStringLiteral("Local4PUM"), QStringLiteral("zwei"));
        store.Save(kSection, QStringLiteral("Local4PUM"), QStringLiteral("drei"));
        store.Save(kSection, QStringLiteral("Local4PUM"), QStringLiteral("vier"));
        QCOMPARE(store.Get(kSection, QStringLiteral("Local4PUM"), QString()),
                 QStringLiteral("vier"));
        QVERIFY(files.Saved().isEmpty());
        files.gate.release(2);
        store.Flush();
        QCOMPARE(files.Saved(), (QStringList{QStringLiteral("eins"), QStringLiteral("vier")}));
        QCOMPARE(store.Get(kSection, QStringLiteral("Local4PUM"), QString()),
                 QStringLiteral("vier"));
    }
};

QTEST_APPLESS_MAIN(WriteBehindSettingsTest)
#include "tst_write_behind_settings.moc"
