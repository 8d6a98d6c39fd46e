/*
 * Wraps a SettingsStore so saves and removals return at once while a worker thread, started in the
 * constructor, writes them in batches. Pending changes sit in queued_ and in writing_, the batch
 * in progress, both guarded by mutex_; reads consult them before the files, so callers see their
 * own writes. Flush waits until both are empty, and destruction writes what is left.
 */
#include "marelkon/WriteBehindSettingsStore.h"

#include <algorithm>

namespace marelkon {

WriteBehindSettingsStore::WriteBehindSettingsStore(SettingsStore& files)
    : files_(files)
    , worker_([this] { WriteChanges(); }) {}

WriteBehindSettingsStore::~WriteBehindSettingsStore() {
    {
        const std::lock_guard lock(mutex_);
        // Set under the lock so the worker cannot test its wait condition and then sleep past the
        // stop signal.
        stopping_ = true;
    }
    changed_.notify_one();
    worker_.join(); // the worker writes what is queued before it stops
}

// The caller must hold mutex_; the pointer is valid only while it is held.
const WriteBehindSettingsStore::Change*
WriteBehindSettingsStore::Waiting(const QString& section, const QString& key) const {
    // The queue is newer than the batch being written.
    for (const QList<Change>* changes : {&queued_, &writing_}) {
        for (const Change& change : *changes) {
            if (change.key == key && change.section == section) {
                return &change;
            }
        }
    }
    return nullptr;
}

QString WriteBehindSettingsStore::Get(const QString& section, const QString& key,
                                      const QString& defaultText) {
    {
        const std::lock_guard lock(mutex_);
        if (const Change* waiting = Waiting(section, key)) {
            // A queued removal has no value and so yields defaultText without asking the files.
            return waiting->value.value_or(defaultText);
        }
    }
    return files_.Get(section, key, defaultText);
}

void WriteBehindSettingsStore::Save(const QString& section, const QString& key,
                                    const QString& value) {
    Queue({section, key, value});
}

void WriteBehindSettingsStore::Remove(const QString& section, const QString& key) {
    Queue({section, key, std::nullopt});
}

void WriteBehindSettingsStore::Queue(Change change) {
    {
        const std::lock_guard lock(mutex_);
        // Only the queue is searched: Save(a,1) then Save(a,2) before the worker wakes writes just
        // 2, while a key already in the batch being written is queued again and written after it.
        auto queued = std::find_if(queued_.begin(), queued_.end(), [&change](const Change& c) {
            return c.key == change.key && c.section == change.section;
        });
        if (queued != queued_.end()) {
            queued->value = std::move(change.value);
        } else {
            queued_.append(std::move(change));
        }
    }
    changed_.notify_one();
}

void WriteBehindSettingsStore::Flush() {
    std::unique_lock lock(mutex_);
    written_.wait(lock, [this] { return queued_.isEmpty() && writing_.isEmpty(); });
}

void WriteBehindSettingsStore::WriteChanges() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !queued_.isEmpty(); });
        if (queued_.isEmpty()) {
            return; // stopping, and everything is written
        }
        // The swap moves the whole queue into the empty batch; the lock is dropped so callers are
        // not held up by the file writes.
        writing_.swap(queued_);
        lock.unlock();
        for (const Change& change : std::as_const(writing_)) {
            if (change.value) {
                files_.Save(change.section, change.key, *change.value);
            } else {
                files_.Remove(change.section, change.key);
            }
        }
        lock.lock();
        // Cleared only after writing, so Get keeps finding the values until the files hold them;
        // notify_all wakes every Flush.
        writing_.clear();
        written_.notify_all();
    }
}

} // namespace marelkon
