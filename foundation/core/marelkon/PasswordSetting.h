// One password of the current program: in the desktop's secret store when
// the program has one (SecretStore) and the store works, otherwise scrambled
// (ScrambleText) in the settings file under the same key, as always. The
// store's entry is named by the program's display name and the key.
//
// Life: Load() reads the value. Without a secret store the text is there at
// once (and read anew on every Load); with one it arrives when the store
// answers, through WhenLoaded, and the window keeps the field waiting
// meanwhile. The store is asked once per run: its answer, or its failure (a
// locked store the user did not unlock), holds until the program ends,
// unless RetryStore() asks again for one action of the user. Save() when the
// user has finished editing the field (each write to a locked store asks to
// unlock it).
//
// Moving in: a value found in the settings file while the store works is the
// newest one (the file holds one only after a run without the store). It is
// written into the store and removed from the file once the store has it;
// when the store refuses, it stays in the file and nothing is lost. A store
// that fails a later save leaves the newest text scrambled in the file and
// keeps the password there for the rest of the run.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace marelkon {

class PasswordSetting {
public:
    enum class Place {
        kUnknown,      // the store has not answered yet
        kSecretStore,  // in the secret store only
        kSettingsFile, // scrambled in the settings file
    };

    // `defaultText` stands for a value that is stored nowhere.
    explicit PasswordSetting(QString key, QString defaultText = {});
    ~PasswordSetting();
    PasswordSetting(const PasswordSetting&) = delete;
    PasswordSetting& operator=(const PasswordSetting&) = delete;

    void Load();
    [[nodiscard]] bool IsLoaded() const { return place_ != Place::kUnknown; }
    // The password (the newest saved, else the loaded one); valid once loaded.
    [[nodiscard]] const QString& Text() const { return text_; }
    [[nodiscard]] Place Where() const { return place_; }
    // The program has a secret store, but this run it was missing, refused
    // access or stayed locked: the password is only scrambled in the file.
    [[nodiscard]] bool StoreUnavailable() const { return storeUnavailable_; }
    // The store stayed locked or refused, and neither the settings file nor
    // the user has given a password this run: Text() is empty because the
    // password is not known, not because there is none.
    [[nodiscard]] bool Unreadable() const { return unreadable_; }
    // Asks an Unreadable store once more (one unlock prompt); the answer
    // arrives as after Load(), through WhenLoaded. False, and nothing asked,
    // when the password is not Unreadable or a read is running already.
    bool RetryStore();

    // Calls `loaded` with the text once it is loaded: at once when it is,
    // otherwise when the store answers, unless `context` is gone by then.
    void WhenLoaded(QObject* context, std::function<void(const QString&)> loaded);

    // Stores `text` (before the load has finished: once it has, replacing
    // the loaded value). False, and nothing stored, when `text` holds a
    // character the scrambled form cannot carry (the fallback must always be
    // possible); the caller tells the user.
    bool Save(const QString& text);

    // Lets the event loop run until the secret store has answered every
    // write of every PasswordSetting, at most `milliseconds` long. For the
    // end of the program: a password typed just before it is not lost.
    static void FinishWrites(int milliseconds = 3000);

private:
    void Settle(Place place, const QString& text);
    void MoveIntoStore(const QString& text);
    void WriteToStore();
    void OnStoreWritten(bool stored);
    void KeepInFile();

    QString key_;
    QString default_;
    QString text_;
    Place place_ = Place::kUnknown;
    bool storeUnavailable_ = false;
    bool unreadable_ = false;
    bool reading_ = false;
    int writesInFlight_ = 0;
    std::optional<QString> savedWhileLoading_;
    std::vector<std::pair<QPointer<QObject>, std::function<void(const QString&)>>> waiting_;
    QObject answers_; // context of the store's answers: none after destruction
};

} // namespace marelkon
