/*
 * Presents a list of address rows as a three-column table for Qt views: address, date text and
 * purpose note, with an optional check box in the address column. Rows enter only through Replace
 * and Append, which first fill the case-folded sort keys, so LessThan and kSortRole can rely on
 * them. Remove and SetChecked change rows in place and signal the views. A sorting proxy can use
 * LessThan or kSortRole, and a filtering proxy can use kFilterRole, which only the address column
 * answers.
 */
#include "AddressRowsModel.h"

namespace tarnpost {

namespace {

// Column numbers as a view sees them; kColumnCount is what columnCount reports, and any column
// past the date falls to the purpose note in data and LessThan.
enum Column { kAddressColumn = 0, kDateColumn = 1, kPurposeColumn = 2, kColumnCount = 3 };

void SetSortKeys(AddressRowsModel::Row& row) {
    row.textKey = row.text.toCaseFolded();
    row.purposeKey = row.purpose.toCaseFolded();
}

} // namespace

AddressRowsModel::AddressRowsModel(bool checkBoxes, QObject* parent)
    : QAbstractTableModel(parent)
    , checkBoxes_(checkBoxes) {}

// A flat table: only the invisible root has children, so any valid parent has none.
int AddressRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int AddressRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant AddressRowsModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) {
        return {};
    }
    const Row& row = rows_.at(index.row());
    switch (role) {
    // Display, tool tip and sort share the plain texts; only the date column differs, giving the
    // day number to sorting and the shown text otherwise.
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case kSortRole:
        switch (index.column()) {
        case kAddressColumn:
            return row.text;
        case kDateColumn:
            return role == kSortRole ? QVariant(row.dateKey) : QVariant(row.dateText);
        default:
            return row.purpose;
        }
    case kFilterRole:
        // Address and purpose note joined by a line break, so a filter on the address column
        // matches either; e.g. "Post" and "Shop" give "Post\nShop".
        return index.column() == kAddressColumn ? row.text + u'\n' + row.purpose : QString();
    case Qt::CheckStateRole:
        if (checkBoxes_ && index.column() == kAddressColumn) {
            return row.checked ? Qt::Checked : Qt::Unchecked;
        }
        return {};
    default:
        return {};
    }
}

bool AddressRowsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only the check box of the address column is writable, and only on a list built with check
    // boxes; any other write is refused with false.
    if (!checkBoxes_ || role != Qt::CheckStateRole || index.column() != kAddressColumn ||
        !checkIndex(index, CheckIndexOption::IndexIsValid)) {
        return false;
    }
    SetChecked(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
    return true;
}

Qt::ItemFlags AddressRowsModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (checkBoxes_ && index.column() == kAddressColumn) {
        flags |= Qt::ItemIsUserCheckable;
    }
    return flags;
}

QVariant AddressRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (section) {
    case kAddressColumn:
        return QStringLiteral("Adresse");
    case kDateColumn:
        return QStringLiteral("Verfallsdatum");
    case kPurposeColumn:
        return QStringLiteral("Verwendungszweck");
    default:
        return {};
    }
}

bool AddressRowsModel::LessThan(int left, int right, int column) const {
    const Row& a = rows_.at(left);
    const Row& b = rows_.at(right);
    switch (column) {
    case kAddressColumn:
        return a.textKey < b.textKey;
    case kDateColumn:
        return a.dateKey < b.dateKey;
    default:
        return a.purposeKey < b.purposeKey;
    }
}

void AddressRowsModel::Replace(QList<Row> rows) {
    for (Row& row : rows) {
        SetSortKeys(row);
    }
    // Keys are set before the reset, so the views never read a row without them.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void AddressRowsModel::Append(Row row) {
    const int at = static_cast<int>(rows_.size());
    SetSortKeys(row);
    // Appends at the end, announced as a one-row insertion at the old row count.
    beginInsertRows({}, at, at);
    rows_.append(std::move(row));
    endInsertRows();
}

void AddressRowsModel::Remove(int row) {
    // The row must be a valid index: it goes to the views and to removeAt as given.
    beginRemoveRows({}, row, row);
    rows_.removeAt(row);
    endRemoveRows();
}

void AddressRowsModel::SetChecked(int row, bool checked) {
    // An unchanged mark emits nothing; setData still reports success.
    if (rows_.at(row).checked == checked) {
        return;
    }
    rows_[row].checked = checked;
    const QModelIndex changed = index(row, kAddressColumn);
    emit dataChanged(changed, changed, {Qt::CheckStateRole});
}

} // namespace tarnpost
