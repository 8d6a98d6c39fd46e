#include "SeenMessages.h"

#include "marelkon/SettingsStore.h"

#include <QCryptographicHash>

namespace kontoblick {

namespace {

// The accounts' keys, the one read last first.
const QString kOrderKey = QStringLiteral("Reihenfolge");

marelkon::SettingsStore& Store() {
    return marelkon::Service<marelkon::SettingsStore>();
}

} // namespace

SeenMessages::SeenMessages(const QString& server, qint32 port, const QString& mailbox) {
    // A digest keeps the settings file free of names and of characters that
    // a key cannot hold.
    const QByteArray account =
        server.toLower().toUtf8() + '\n' + QByteArray::number(port) + '\n' + mailbox.toUtf8();
    key_ = QStringLiteral("Konto-") +
           QString::fromLatin1(
               QCryptographicHash::hash(account, QCryptographicHash::Sha256).toHex().left(32));
}

std::optional<QSet<QString>> SeenMessages::Load() const {
    // "-" stands for an account never read; a read of an empty mailbox is "".
    const QString stored = Store().Get(kSection, key_, QStringLiteral("-"));
    if (stored == u"-") {
        return std::nullopt;
    }
    const QStringList ids = stored.split(u' ', Qt::SkipEmptyParts);
    return QSet<QString>(ids.cbegin(), ids.cend());
}

void SeenMessages::Save(const QStringList& ids) const {
    // The ids are printable and without blanks (RFC 1939).
    Store().Save(kSection, key_, ids.mid(0, kMaxIds).join(u' '));
    QStringList order = Store().Get(kSection, kOrderKey, {}).split(u' ', Qt::SkipEmptyParts);
    order.removeAll(key_);
    order.prepend(key_);
    while (order.size() > kMaxAccounts) {
        Store().Remove(kSection, order.takeLast());
    }
    Store().Save(kSection, kOrderKey, order.join(u' '));
}

QString NewMessagesText(qsizetype count) {
    if (count == 0) {
        return QStringLiteral("keine neuen Nachrichten");
    }
    if (count == 1) {
        return QStringLiteral("1 neue Nachricht");
    }
    return QString::number(count) + QStringLiteral(" neue Nachrichten");
}

} // namespace kontoblick
