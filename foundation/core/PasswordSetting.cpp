/*
 * Keeps a password setting either scrambled in the settings file or in an asynchronous secret
 * store. `Load` reads the file value and then asks the store. When the store answers and the file
 * still holds a value, that value is moved into the store. Callers that need the text register
 * with `WhenLoaded`. A `Save` made while the read is pending is held back until `Settle`. A
 * rejected store write falls back to the file. `FinishWrites` runs an event loop until all
 * instances' pending writes have been answered or the deadline passes.
 */
#include "marelkon/PasswordSetting.h"

#include "marelkon/ProgramIdentity.h"
#include "marelkon/Scrambler.h"
#include "marelkon/SecretStore.h"
#include "marelkon/SettingsStore.h"
#include "marelkon/Windows1252.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QtGlobal>

namespace marelkon {

namespace {

// A scrambled value consists of hexadecimal digits only.
const QString kAbsent = QStringLiteral("<absent>");

QString StoreService() {
    return CurrentProgram().displayName;
}

// Returns nothing when the key is absent. Otherwise the stored text goes through `ScrambleText(…,
// false)`, the counterpart of the `true` call in `KeepInFile`.
std::optional<QString> ScrambledValueInFile(const QString& key) {
    const QString stored = GetAppSetting(key, kAbsent);
    if (stored == kAbsent) {
        return std::nullopt;
    }
    return ScrambleText(stored, false);
}

// Writes to the secret store not yet answered, of all PasswordSettings.
int writesInFlight = 0;

} // namespace

PasswordSetting::PasswordSetting(QString key, QString defaultText)
    : key_(std::move(key))
    , default_(std::move(defaultText)) {}

// Removes this instance's unanswered writes from the shared count so that `FinishWrites` does not
// wait for them.
PasswordSetting::~PasswordSetting() {
    writesInFlight -= writesInFlight_; // their answers will not come here
}

// Polls every 20 ms. User input is excluded so clicks are not handled while waiting. The loop ends
// at the deadline even if writes are still pending.
void PasswordSetting::FinishWrites(int milliseconds) {
    if (writesInFlight <= 0) {
        return;
    }
    const QDeadlineTimer deadline(milliseconds);
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&loop, &deadline] {
        if (writesInFlight <= 0 || deadline.hasExpired()) {
            loop.quit();
        }
    });
    check.start(20);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void PasswordSetting::Load() {
    // The store's answer stands for the whole run: it is not asked again
    // once it has the password, nor after it failed (a store left locked
    // would ask to be unlocked each time).
    if (reading_ || place_ == Place::kSecretStore) {
        return;
    }
    const std::optional<QString> inFile = ScrambledValueInFile(key_);
    SecretStore* store = OptionalService<SecretStore>();
    // Without a store, or after the store was marked unavailable, the value settles from the file
    // immediately. `unreadable_` stays set only if it already was, a store exists, and the file
    // holds nothing.
    if (store == nullptr || storeUnavailable_) {
        unreadable_ = store != nullptr && unreadable_ && !inFile;
        Settle(Place::kSettingsFile, inFile.value_or(default_));
        return;
    }
    // `reading_` blocks a second read. The unknown place makes `Save` hold its text back until the
    // answer arrives.
    reading_ = true;
    place_ = Place::kUnknown;
    store->Read(StoreService(), key_, &answers_, [this, inFile](const SecretReply& reply) {
        reading_ = false;
        if (reply.status == SecretStatus::kUnavailable) {
            qInfo("Secret store unavailable, %s stays in the settings file: %s",
                  qUtf8Printable(key_), qUtf8Printable(reply.detail));
            storeUnavailable_ = true;
            unreadable_ = !inFile;
            Settle(Place::kSettingsFile, inFile.value_or(default_));
        } else if (inFile) {
            unreadable_ = false;
            // `Settle` runs first because it may apply a held-back save. That changes `text_`, and
            // `MoveIntoStore` then skips the older file value.
            Settle(Place::kSecretStore, *inFile);
            MoveIntoStore(*inFile);
        } else {
            unreadable_ = false;
            Settle(Place::kSecretStore, reply.status == SecretStatus::kOk ? reply.text : default_);
        }
    });
}

// Retries only after a load left the value unreadable and no read is running. Clearing the flag
// makes `Load` ask the store again.
bool PasswordSetting::RetryStore() {
    if (!unreadable_ || reading_) {
        return false;
    }
    storeUnavailable_ = false;
    Load();
    return true;
}

void PasswordSetting::Settle(Place place, const QString& text) {
    place_ = place;
    text_ = text;
    if (savedWhileLoading_) {
        const QString saved = *std::exchange(savedWhileLoading_, std::nullopt);
        Save(saved);
    }
    // The list is taken out before the callbacks run. Entries whose context tests false are
    // skipped.
    auto waiting = std::exchange(waiting_, {});
    for (auto& [context, loaded] : waiting) {
        if (context) {
            loaded(text_);
        }
    }
}

void PasswordSetting::WhenLoaded(QObject* context, std::function<void(const QString&)> loaded) {
    if (IsLoaded()) {
        loaded(text_);
        return;
    }
    waiting_.emplace_back(context, std::move(loaded));
}

bool PasswordSetting::Save(const QString& text) {
    // Rejected, with nothing stored, if any character cannot be written in Windows-1252.
    if (!CharactersOutsideWindows1252(text).isEmpty()) {
        return false;
    }
    // Starts a load so the place is known. With a store, the place is still unknown afterwards and
    // the text is held back.
    if (!IsLoaded() && !reading_) {
        Load(); // without a store this settles at once
    }
    text_ = text;
    unreadable_ = false; // the user's own text from now on
    switch (place_) {
    case Place::kUnknown:
        savedWhileLoading_ = text;
        break;
    case Place::kSettingsFile:
        KeepInFile();
        break;
    case Place::kSecretStore:
        WriteToStore();
        break;
    }
    return true;
}

void PasswordSetting::MoveIntoStore(const QString& text) {
    // If a newer save has changed `text_`, it has already been written, so the older file value is
    // not written over it.
    if (text == text_) { // no newer save came in between
        WriteToStore();
    }
}

void PasswordSetting::WriteToStore() {
    // The counters go up before the request, so an answer that comes back at once still balances
    // them.
    ++writesInFlight_;
    ++writesInFlight;
    OptionalService<SecretStore>()->Write(StoreService(), key_, text_, &answers_,
                                          [this](const SecretReply& reply) {
                                              --writesInFlight_;
                                              --writesInFlight;
                                              OnStoreWritten(reply.status == SecretStatus::kOk);
                                          });
}

void PasswordSetting::OnStoreWritten(bool stored) {
    // On success the file copy is removed. On failure the value falls back to the file, and the
    // store is marked unavailable so later loads skip it.
    if (place_ != Place::kSecretStore) {
        return; // an earlier write failed: the file keeps the newest text
    }
    if (stored) {
        RemoveAppSetting(key_);
        return;
    }
    qInfo("Secret store refused %s; it is kept scrambled in the settings file",
          qUtf8Printable(key_));
    place_ = Place::kSettingsFile;
    storeUnavailable_ = true;
    KeepInFile();
}

void PasswordSetting::KeepInFile() {
    SaveAppSetting(key_, ScrambleText(text_, true));
}

} // namespace marelkon
