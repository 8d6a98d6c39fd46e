/*
 * Builds the sender or recipient cell of the message list from parsed mailboxes. Describe picks
 * each mailbox's cell text and detail lines, and sets a warning when ForeignAddresses finds an
 * address in the display name other than the mailbox's own. DescribeAddresses joins these results
 * into one AddressCell, which warns if any mailbox warned.
 */
#include "AddressDisplay.h"

#include <QStringList>

namespace kontoblick {

namespace {

const QString kWarningSign = QStringLiteral("\u26A0 ");

QString Quoted(const QString& text) {
    return QStringLiteral("„") + text + QStringLiteral("“");
}

// The addresses a reader would take from the name instead of the real one.
QStringList ForeignAddresses(const Mailbox& mailbox) {
    QStringList foreign;
    const QString own = mailbox.address.toLower();
    for (const QString& address : AddressesInName(mailbox.name)) {
        if (address != own) {
            foreign.append(address);
        }
    }
    return foreign;
}

struct Described {
    QString text;
    QStringList details;
    bool warning = false;
};

Described Describe(const Mailbox& mailbox) {
    Described result;
    // An empty group has no address to compare, so it returns before the name is checked.
    if (mailbox.group) {
        result.text = mailbox.name + QStringLiteral(": (keine Adressen)");
        result.details.append(QStringLiteral("Gruppe ohne Adressen: ") + Quoted(mailbox.name));
        return result;
    }
    const QStringList foreign = ForeignAddresses(mailbox);
    result.warning = !foreign.isEmpty();
    // A name with no address warns only when the name itself looks like an address.
    if (mailbox.address.isEmpty()) {
        if (result.warning) {
            result.text = kWarningSign + Quoted(mailbox.name) +
                          QStringLiteral(" (nur ein Name, keine Adresse)");
            result.details.append(QStringLiteral("Achtung: ") + Quoted(mailbox.name) +
                                  QStringLiteral(" ist nur ein Name und keine Adresse; die "
                                                 "Nachricht nennt keine Adresse."));
        } else {
            result.text = mailbox.name;
            result.details.append(QStringLiteral("Name ohne Adresse: ") + Quoted(mailbox.name));
        }
        return result;
    }
    result.details.append(QStringLiteral("Adresse: ") + mailbox.address);
    const bool showName =
        !mailbox.name.isEmpty() && mailbox.name.compare(mailbox.address, Qt::CaseInsensitive) != 0;
    if (!showName) {
        result.text = mailbox.address;
        return result;
    }
    result.details.append(QStringLiteral("Angezeigter Name: ") + Quoted(mailbox.name));
    if (result.warning) {
        result.text = kWarningSign + mailbox.address + QStringLiteral(" (Name ") +
                      Quoted(mailbox.name) + QStringLiteral(" ist eine andere Adresse)");
        // Only the first foreign address is named, even when the name holds several.
        result.details.append(
            QStringLiteral("Achtung: Der Name sieht aus wie die Adresse ") + foreign.first() +
            QStringLiteral(", die Nachricht nennt aber die Adresse ") + mailbox.address + u'.');
    } else {
        result.text = mailbox.address + QStringLiteral(" (") + mailbox.name + u')';
    }
    return result;
}

} // namespace

AddressCell DescribeAddresses(const QList<Mailbox>& mailboxes) {
    AddressCell cell;
    QStringList texts;
    QStringList details;
    for (const Mailbox& mailbox : mailboxes) {
        const Described described = Describe(mailbox);
        texts.append(described.text);
        details.append(described.details.join(u'\n'));
        cell.warning = cell.warning || described.warning;
        // The key comes from the first mailbox with an address or a name. A mailbox with neither
        // leaves it empty for the next one, and a group named Team gives "team".
        if (cell.sortKey.isEmpty()) {
            cell.sortKey = (mailbox.address.isEmpty() ? mailbox.name : mailbox.address).toLower();
        }
    }
    cell.text = texts.join(QStringLiteral(", "));
    // With several mailboxes an empty line keeps them apart.
    cell.details = details.join(QStringLiteral("\n\n"));
    return cell;
}

} // namespace kontoblick
