/*
 * Writes the Postfix forwarding table. It first purges expired addresses so that only live ones
 * are exported, then reads every remaining address. It formats them under a timestamped comment
 * header and replaces the target file through QSaveFile, which writes a temporary file and renames
 * it into place only on commit.
 */
#include "dienst/store/VirtualExport.h"

#include <QSaveFile>

namespace tarnpost::service {

QByteArray VirtualTable(const QList<AddressRecord>& addresses, const QDateTime& written) {
    QByteArray table = "# Tarnpost-Weiterleitungen, geschrieben von tarnpost-dienst am " +
                       written.toString(Qt::ISODate).toUtf8() +
                       "\n# Nach jeder Änderung: postmap <diese Datei>\n";
    for (const AddressRecord& record : addresses) {
        // One line per address: the address, a tab, then the owner's main address, both as UTF-8.
        table += record.address.toUtf8() + '\t' + record.account.toUtf8() + '\n';
    }
    return table;
}

bool ExportVirtualTable(AccountStore& store, const QDateTime& now, const QString& path,
                        QString* error) {
    // The number of purged rows is not used; only the status of the purge matters.
    int purged = 0;
    QList<AddressRecord> addresses;
    if (store.PurgeExpired(now.date(), &purged) != StoreStatus::kOk ||
        store.AllAddresses(&addresses) != StoreStatus::kOk) {
        *error = QStringLiteral("Die Adressen können nicht aus der Datenbank gelesen werden.");
        return false;
    }
    QSaveFile file(path);
    const QByteArray table = VirtualTable(addresses, now);
    // A short write or a failed commit leaves the previous file untouched, because an uncommitted
    // QSaveFile discards its temporary file.
    if (!file.open(QIODevice::WriteOnly) || file.write(table) != table.size() || !file.commit()) {
        *error = QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden: %2")
                     .arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace tarnpost::service
