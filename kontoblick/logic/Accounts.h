// The mail accounts Kontoblick keeps: name, provider, server, port,
// mailbox, log-on method and whether APOP is allowed, with the password (or,
// for OAuth2, the refresh token) in the secret store. The user's decisions
// about a server's security stay with the server (ServerTrust.h).
//
// Settings of the program's section. Each account has a slot number; slot 1
// is the account stored before there were several, under the very keys it
// had ("POP3", "PORT", "MBOX", "PASS"), so an old settings file is read
// without loss and nothing of it is rewritten until the user saves. Slot n
// above 1 uses the same keys with "_n" appended ("POP3_2", ...). Besides
// those: "NAME", "PROVIDER", "METHOD" ("Passwort" or "OAuth2"), "APOP"
// ("1" or "0"), and the refresh token "OAUTH" (a PasswordSetting). The
// section's "ACCOUNTS" lists the slots in their order ("1,3"); without it,
// slot 1 is the only account when it holds a server or a mailbox. "ACCOUNT"
// names the account used last.
#pragma once

#include "LogOnData.h"
#include "LogOnMethod.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace kontoblick {

struct Account {
    int slot = 0; // 0 until saved
    QString name;
    QString providerId; // ProviderPresets id
    QString server;
    qint32 port = kDefaultPort;
    QString mailbox;
    LogOnMethod method = LogOnMethod::Password;
    bool allowApop = false;

    // Server, port and mailbox: what a stored access token belongs to.
    [[nodiscard]] QString Key() const;
};

class AccountBook {
public:
    // The secret of a slot and kind ("PASS" or "OAUTH"); the program's keeps
    // one PasswordSetting per key for the whole run.
    using Secrets = std::function<marelkon::PasswordSetting&(const QString& key)>;

    explicit AccountBook(Secrets secrets = ProgramSecrets);

    // Reads the accounts from the settings.
    void Load();
    [[nodiscard]] const std::vector<Account>& Accounts() const { return accounts_; }
    [[nodiscard]] QStringList Names() const;
    // The account of this name (any case).
    [[nodiscard]] std::optional<Account> Find(const QString& name) const;
    // The account used last, the first one when that is gone; nothing when
    // there is none.
    [[nodiscard]] std::optional<Account> LastUsed() const;

    // Why `account` cannot be saved under its name (empty, or taken by
    // another slot), in German; empty when it can.
    [[nodiscard]] QString NameProblem(const Account& account) const;
    // Writes the account (a new slot when its slot is 0) and makes it the
    // one used last; returns it with its slot.
    Account Save(Account account);
    // Forgets the account and its secrets.
    void Remove(int slot);

    [[nodiscard]] marelkon::PasswordSetting& Password(int slot) const;
    [[nodiscard]] marelkon::PasswordSetting& RefreshToken(int slot) const;

    // The program's PasswordSettings, one per key; "PASS" is MailboxPassword().
    static marelkon::PasswordSetting& ProgramSecrets(const QString& key);
    // The setting key of `name` for `slot`.
    [[nodiscard]] static QString SlotKey(const QString& name, int slot);

private:
    [[nodiscard]] Account Read(int slot) const;
    void SaveSlots() const;

    Secrets secrets_;
    std::vector<Account> accounts_;
    QString lastUsed_;
};

// The name an account gets when the user gave none: the mailbox, else the
// server.
[[nodiscard]] QString DefaultAccountName(const QString& server, const QString& mailbox);

[[nodiscard]] QString MethodSettingText(LogOnMethod method);

} // namespace kontoblick
