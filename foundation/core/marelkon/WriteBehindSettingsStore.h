// A settings store that writes behind the caller's back: Save and Remove
// return at once and a worker thread passes them on to the store it wraps,
// in order; a key saved again before its turn is written once, with the last
// value. Get answers a key that is still waiting from memory, every other
// key from the wrapped store.
//
// Why: a settings file is rewritten whole on every save. With the menu's
// address list of 10,000 addresses in it that takes some hundred
// milliseconds, which the window must not wait for.
//
// Contract: the wrapped store must allow a Get from the caller's thread
// while the worker saves (IniSettingsStore does: QSettings is reentrant and
// replaces the file atomically, so a crash leaves the old or the new file,
// never half of one). Flush() waits until everything is written; the
// destructor flushes, so nothing saved is lost at a normal end. Other
// processes see a value only once it is written.
#pragma once

#include "marelkon/SettingsStore.h"

#include <QList>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace marelkon {

class WriteBehindSettingsStore final : public SettingsStore {
public:
    explicit WriteBehindSettingsStore(SettingsStore& files);
    ~WriteBehindSettingsStore() override;
    WriteBehindSettingsStore(const WriteBehindSettingsStore&) = delete;
    WriteBehindSettingsStore& operator=(const WriteBehindSettingsStore&) = delete;

    QString Get(const QString& section, const QString& key, const QString& defaultText) override;
    void Save(const QString& section, const QString& key, const QString& value) override;
    void Remove(const QString& section, const QString& key) override;

    // Returns once every save and removal so far is in the wrapped store.
    void Flush();

private:
    // A value to write, or no value for a removal.
    struct Change {
        QString section;
        QString key;
        std::optional<QString> value;
    };

    void Queue(Change change);
    void WriteChanges();
    [[nodiscard]] const Change* Waiting(const QString& section, const QString& key) const;

    SettingsStore& files_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::condition_variable written_;
    QList<Change> queued_;  // not yet taken by the worker, one per key
    QList<Change> writing_; // being written now: still answered from here
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace marelkon
