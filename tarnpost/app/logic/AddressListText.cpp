/*
 * Parses the newline-separated address list text, one "address;expiry" record per line, into
 * records. A space-joined, trimmed copy of just the addresses is stored as a scrambled setting for
 * the menu and read back from it.
 */
#include "tarnpost/app/AddressListText.h"

#include "marelkon/BlankTrim.h"
#include "tarnpost/app/ScrambledSetting.h"
#include "tarnpost/app/SettingNames.h"

namespace tarnpost {

QString AddressRecord::ExpiryColumnText() const {
    // An expiry of zero or one character counts as none and shows kNoExpiryText instead.
    return expiry.size() > 1 ? expiry : kNoExpiryText;
}

QList<AddressRecord> ParseAddressList(const QString& listText) {
    QList<AddressRecord> records;
    // Empty lines are skipped; a line without ';' gets an empty expiry, and fields after the
    // second are ignored.
    for (const QStringView record : QStringView(listText).split(u'\n', Qt::SkipEmptyParts)) {
        const QList<QStringView> fields = record.split(u';');
        records.append(
            {fields.at(0).toString(), fields.size() > 1 ? fields.at(1).toString() : QString()});
    }
    return records;
}

QString MenuAddressesText(const QString& listText) {
    QString joined;
    for (const AddressRecord& record : ParseAddressList(listText)) {
        joined += record.address;
        joined += u' ';
    }
    // Trimming drops the blank appended after the last address.
    return marelkon::TrimBlanks(joined);
}

bool SaveMenuAddresses(const QString& listText) {
    // The third argument is the user-facing description handed to SaveScrambledSetting; its result
    // is passed straight back.
    return SaveScrambledSetting(SettingName::kMenuAddresses, MenuAddressesText(listText),
                                QStringLiteral("Die Adressliste für das Menü"));
}

QString LoadMenuAddresses() {
    return LoadScrambledSetting(SettingName::kMenuAddresses);
}

} // namespace tarnpost
