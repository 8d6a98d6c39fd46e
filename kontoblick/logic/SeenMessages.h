// What the last complete read of each mailbox saw: the messages' unique ids
// (UIDL), so that the next log-on can tell which messages are new since.
//
// An account is its server, port and mailbox. The ids live in the settings
// store's section kSection, one value per account, written in one go once
// the list is complete (a read that breaks off leaves the last one in
// place). The store is bounded: at most kMaxIds ids per account and the
// kMaxAccounts accounts read last.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace kontoblick {

class SeenMessages {
public:
    static constexpr qsizetype kMaxIds = 100000;
    static constexpr qsizetype kMaxAccounts = 20;
    static inline const QString kSection = QStringLiteral("Kontoblick-Gesehen");

    SeenMessages(const QString& server, qint32 port, const QString& mailbox);

    // The ids of the last complete read; nullopt before the first one.
    [[nodiscard]] std::optional<QSet<QString>> Load() const;
    // Keeps `ids` as this account's last read and makes it the newest account.
    void Save(const QStringList& ids) const;

private:
    QString key_;
};

// "keine neuen Nachrichten", "1 neue Nachricht", "3 neue Nachrichten".
[[nodiscard]] QString NewMessagesText(qsizetype count);

} // namespace kontoblick
