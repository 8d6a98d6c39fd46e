/*
 * Keeps the accounts in the application settings, one slot number each, together with the list of
 * slots and the name used last. Load rebuilds accounts_ from StoredSlots and Read. Save and Remove
 * write the settings and change accounts_ together, then SaveSlots writes the slot list back in
 * the order of accounts_. Secrets are not held here: they come from the Secrets function under
 * SlotKey("PASS" or "OAUTH", slot).
 */
#include "Accounts.h"

#include "ProviderPresets.h"
#include "marelkon/NumberConversion.h"
#include "marelkon/SettingsStore.h"

#include <QHash>

#include <algorithm>
#include <memory>

namespace kontoblick {

namespace {

const QString kSlotsKey = QStringLiteral("ACCOUNTS");
const QString kLastUsedKey = QStringLiteral("ACCOUNT");
const QString kOAuth2Text = QStringLiteral("OAuth2");

QString Get(const QString& name, int slot) {
    return marelkon::GetAppSetting(AccountBook::SlotKey(name, slot), QString());
}

void Put(const QString& name, int slot, const QString& value) {
    marelkon::SaveAppSetting(AccountBook::SlotKey(name, slot), value);
}

// Only a null result, which is the QString() default passed in, takes the fallback; a list that is
// present but empty gives no slots.
std::vector<int> StoredSlots() {
    const QString listed = marelkon::GetAppSetting(kSlotsKey, QString());
    std::vector<int> slotNumbers;
    if (listed.isNull()) {
        // Settings from before there were several accounts.
        if (!Get(QStringLiteral("POP3"), 1).isEmpty() ||
            !Get(QStringLiteral("MBOX"), 1).isEmpty()) {
            slotNumbers.push_back(1);
        }
        return slotNumbers;
    }
    // Entries that are not numbers, below 1 or repeated are skipped. For example, "1, 3,x,1,0"
    // gives slots 1 and 3.
    for (const QString& part : listed.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int slot = part.trimmed().toInt(&ok);
        if (ok && slot >= 1 &&
            std::find(slotNumbers.begin(), slotNumbers.end(), slot) == slotNumbers.end()) {
            slotNumbers.push_back(slot);
        }
    }
    return slotNumbers;
}

} // namespace

// Only the server is lower-cased. For example, "POP.HOST", 995 and "Box" give "pop.host:995/Box".
QString Account::Key() const {
    return server.toLower() + u':' + QString::number(port) + u'/' + mailbox;
}

AccountBook::AccountBook(Secrets secrets)
    : secrets_(std::move(secrets)) {}

QString AccountBook::SlotKey(const QString& name, int slot) {
    // Slot 0, which belongs to an unsaved account, also maps to the bare key, the same as slot 1.
    // For example, ("POP3", 2) gives "POP3_2".
    return slot <= 1 ? name : name + u'_' + QString::number(slot);
}

marelkon::PasswordSetting& AccountBook::ProgramSecrets(const QString& key) {
    if (key == u"PASS") {
        return MailboxPassword();
    }
    // Lives for the whole run. The shared_ptr keeps each setting at one address, so references
    // handed out stay valid even when the hash grows and moves its values.
    static QHash<QString, std::shared_ptr<marelkon::PasswordSetting>> settings;
    auto& setting = settings[key];
    if (!setting) {
        setting = std::make_shared<marelkon::PasswordSetting>(key);
    }
    return *setting;
}

void AccountBook::Load() {
    // Cleared first, so a second Load does not add duplicates.
    accounts_.clear();
    for (const int slot : StoredSlots()) {
        accounts_.push_back(Read(slot));
    }
    lastUsed_ = marelkon::GetAppSetting(kLastUsedKey, QString());
}

Account AccountBook::Read(int slot) const {
    Account account;
    account.slot = slot;
    account.server = Get(QStringLiteral("POP3"), slot);
    const qint64 port = marelkon::RoundHalfEven(marelkon::LeadingNumber(marelkon::GetAppSetting(
        SlotKey(QStringLiteral("PORT"), slot), QString::number(kDefaultPort))));
    // A value outside 1..kHighestPort falls back to kDefaultPort.
    account.port = port >= 1 && port <= kHighestPort ? static_cast<qint32>(port) : kDefaultPort;
    account.mailbox = Get(QStringLiteral("MBOX"), slot);
    account.name = Get(QStringLiteral("NAME"), slot);
    if (account.name.isEmpty()) {
        account.name = DefaultAccountName(account.server, account.mailbox);
    }
    const QString provider = Get(QStringLiteral("PROVIDER"), slot);
    // Without a stored provider, the preset is chosen from the server name.
    account.providerId =
        provider.isEmpty() ? PresetForServer(account.server).id : PresetById(provider).id;
    // Only the exact text "OAuth2" selects OAuth2, and any other text, including empty, means
    // password. In the same way, APOP is allowed only for "1".
    account.method = Get(QStringLiteral("METHOD"), slot) == kOAuth2Text ? LogOnMethod::OAuth2
                                                                        : LogOnMethod::Password;
    account.allowApop = Get(QStringLiteral("APOP"), slot) == u"1";
    return account;
}

QStringList AccountBook::Names() const {
    QStringList names;
    for (const Account& account : accounts_) {
        names.append(account.name);
    }
    return names;
}

// The first account whose name matches, ignoring case, is returned as a copy.
std::optional<Account> AccountBook::Find(const QString& name) const {
    for (const Account& account : accounts_) {
        if (account.name.compare(name, Qt::CaseInsensitive) == 0) {
            return account;
        }
    }
    return std::nullopt;
}

std::optional<Account> AccountBook::LastUsed() const {
    if (auto found = Find(lastUsed_)) {
        return found;
    }
    if (accounts_.empty()) {
        return std::nullopt;
    }
    return accounts_.front();
}

QString AccountBook::NameProblem(const Account& account) const {
    if (account.name.trimmed().isEmpty()) {
        return QStringLiteral("Bitte geben Sie dem Konto einen Namen.");
    }
    const auto other = Find(account.name);
    // A match in the account's own slot is no problem, so saving under an unchanged name passes.
    // "Work" and "work" in two different slots clash.
    if (other && other->slot != account.slot) {
        return QStringLiteral("Ein anderes Konto heißt schon „") + other->name +
               QStringLiteral("“. Bitte wählen Sie einen anderen Namen.");
    }
    return {};
}

Account AccountBook::Save(Account account) {
    // A new account gets the highest slot plus one, so gaps are never reused. For example, slots 1
    // and 3 give 4, and an empty book gives 1.
    if (account.slot == 0) {
        int highest = 0;
        for (const Account& stored : accounts_) {
            highest = std::max(highest, stored.slot);
        }
        account.slot = highest + 1;
    }
    const int slot = account.slot;
    Put(QStringLiteral("POP3"), slot, account.server);
    // The port is written as a number rather than through Put.
    marelkon::SaveAppSetting(SlotKey(QStringLiteral("PORT"), slot), account.port);
    Put(QStringLiteral("MBOX"), slot, account.mailbox);
    Put(QStringLiteral("NAME"), slot, account.name);
    Put(QStringLiteral("PROVIDER"), slot, account.providerId);
    Put(QStringLiteral("METHOD"), slot, MethodSettingText(account.method));
    Put(QStringLiteral("APOP"), slot,
        account.allowApop ? QStringLiteral("1") : QStringLiteral("0"));
    const auto stored = std::find_if(accounts_.begin(), accounts_.end(),
                                     [slot](const Account& a) { return a.slot == slot; });
    // An existing slot keeps its place in the order, and a new one goes to the end; SaveSlots then
    // writes that order.
    if (stored != accounts_.end()) {
        *stored = account;
    } else {
        accounts_.push_back(account);
    }
    SaveSlots();
    lastUsed_ = account.name;
    marelkon::SaveAppSetting(kLastUsedKey, lastUsed_);
    return account;
}

void AccountBook::Remove(int slot) {
    const auto stored = std::find_if(accounts_.begin(), accounts_.end(),
                                     [slot](const Account& a) { return a.slot == slot; });
    if (stored == accounts_.end()) {
        return;
    }
    // The account is erased before SaveSlots so that the rewritten slot list leaves it out.
    accounts_.erase(stored);
    for (const char* name : {"POP3", "PORT", "MBOX", "NAME", "PROVIDER", "METHOD", "APOP"}) {
        marelkon::RemoveAppSetting(SlotKey(QString::fromLatin1(name), slot));
    }
    // Both secrets are overwritten with empty text.
    Password(slot).Save({});
    RefreshToken(slot).Save({});
    SaveSlots();
}

void AccountBook::SaveSlots() const {
    QStringList slotNumbers;
    for (const Account& account : accounts_) {
        slotNumbers.append(QString::number(account.slot));
    }
    // For example, slots 1 and 3 are written as "1,3". After the last account is removed, the list
    // is empty rather than missing.
    marelkon::SaveAppSetting(kSlotsKey, slotNumbers.join(u','));
}

marelkon::PasswordSetting& AccountBook::Password(int slot) const {
    return secrets_(SlotKey(QStringLiteral("PASS"), slot));
}

marelkon::PasswordSetting& AccountBook::RefreshToken(int slot) const {
    return secrets_(SlotKey(QStringLiteral("OAUTH"), slot));
}

QString DefaultAccountName(const QString& server, const QString& mailbox) {
    return mailbox.isEmpty() ? server : mailbox;
}

QString MethodSettingText(LogOnMethod method) {
    // Any method other than OAuth2 is written as "Passwort", which Read turns back into Password.
    return method == LogOnMethod::OAuth2 ? kOAuth2Text : QStringLiteral("Passwort");
}

} // namespace kontoblick
