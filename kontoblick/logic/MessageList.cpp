/*
 * Table model behind the message list. Each Row holds texts for every column (visible ones, then
 * hidden sort keys after kVisibleCount), details for tooltips, a mark, a "new" flag and a UID.
 * Positions and ListColumn numbers count from 1, view rows and model columns from 0. AddMessageRow
 * stores a row at once, but views see it only after ShowWaitingRows, so batched rows arrive in one
 * insertion. Setters emit change signals only for shown rows, and Sort reorders rows_ itself,
 * moving persistent indexes with their rows.
 */
#include "MessageList.h"

#include "AddressDisplay.h"
#include "HeaderDecoding.h"
#include "HeaderFields.h"
#include "MailDate.h"

#include <QCollator>
#include <QItemSelectionModel>
#include <QLocale>

#include <algorithm>
#include <numeric>

namespace kontoblick {

namespace {

// ListColumn numbers start at 1, while the Row arrays start at 0.
int ModelColumn(int column) {
    return column - 1;
}

// These keys are fixed-width hex texts, so a plain text comparison gives numeric order.
bool IsHexKey(int column) {
    return column == ListColumn::kNumberKey || column == ListColumn::kSizeKey ||
           column == ListColumn::kDateKey;
}

// What a screen reader says for a cell: the warning sign spelt out.
QString SpokenText(const QString& text) {
    QString spoken = text;
    spoken.replace(QStringLiteral("\u26A0 "), QStringLiteral("Achtung: "));
    return spoken;
}

} // namespace

MessageList::MessageList(QObject* parent)
    : QAbstractTableModel(parent) {}

QString MessageList::HeaderText(int column) {
    switch (column) {
    case ListColumn::kNumber:
        return QStringLiteral("Nr.:");
    case ListColumn::kFrom:
        return QStringLiteral("Von:");
    case ListColumn::kTo:
        return QStringLiteral("An:");
    case ListColumn::kSubject:
        return QStringLiteral("Betreff:");
    case ListColumn::kDate:
        return QStringLiteral("Erhalten");
    case ListColumn::kSize:
        return QStringLiteral("Größe:");
    default:
        return {};
    }
}

// Drops every row in one model reset. order_ is kept, so the next sort runs in the direction last
// used.
void MessageList::Clear() {
    beginResetModel();
    rows_.clear();
    shownRows_ = 0;
    sorted_ = false;
    // A new log-on starts unsorted; the next click on any header sorts again.
    lastSortColumn_ = 0;
    endResetModel();
}

// Only number and size are known here; the other cells stay empty until ApplyHeaderLines fills
// them.
void MessageList::AddMessageRow(qint64 number, qint64 size) {
    Row added;
    added.text[ModelColumn(ListColumn::kNumber)] = QString::number(number);
    added.text[ModelColumn(ListColumn::kNumberKey)] = SortKeyText(number);
    added.text[ModelColumn(ListColumn::kSize)] = QString::number(size);
    added.text[ModelColumn(ListColumn::kSizeKey)] = WideSortKeyText(size);
    rows_.push_back(std::move(added));
    RowAdded();
}

// Without batching, each row is shown at once. With batching, rowsWaiting is emitted only for the
// first waiting row. With 10 rows shown, adding the 11th emits and the 12th does not, until
// ShowWaitingRows catches up.
void MessageList::RowAdded() {
    if (!batchedInserts_) {
        ShowWaitingRows();
    } else if (RowCount() == shownRows_ + 1) {
        emit rowsWaiting();
    }
}

void MessageList::SetBatchedInserts(bool batched) {
    batchedInserts_ = batched;
    if (!batched) {
        ShowWaitingRows();
    }
}

void MessageList::ShowWaitingRows() {
    if (shownRows_ >= RowCount()) {
        return;
    }
    // The rows are stored already; to the views they come into being here,
    // all in one insertion.
    beginInsertRows({}, shownRows_, RowCount() - 1);
    // shownRows_ is raised between begin and end, so rowCount already reports the new rows when
    // views react to endInsertRows.
    shownRows_ = RowCount();
    endInsertRows();
}

// If a header occurs twice, its last line wins, since SetText overwrites the cell.
void MessageList::ApplyHeaderLines(const QStringList& lines, int position) {
    for (const QString& line : UnfoldHeaderLines(lines)) {
        TakeHeaderField(line, QStringLiteral("subject"), ListColumn::kSubject, position);
        TakeHeaderField(line, QStringLiteral("from"), ListColumn::kFrom, position);
        TakeHeaderField(line, QStringLiteral("to"), ListColumn::kTo, position);
        TakeHeaderField(line, QStringLiteral("date"), ListColumn::kDate, position);
    }
}

void MessageList::TakeHeaderField(const QString& line, const QString& name, int column,
                                  int position) {
    const std::optional<QString> wire = HeaderValue(line, name);
    if (!wire) {
        return;
    }
    // From and To get a display text, details and a separate sort key from the parsed addresses,
    // so sorting does not follow the shown text.
    if (column == ListColumn::kFrom || column == ListColumn::kTo) {
        const AddressCell cell = DescribeAddresses(ParseAddressList(*wire));
        SetText(position, column == ListColumn::kFrom ? ListColumn::kFromKey : ListColumn::kToKey,
                cell.sortKey);
        SetText(position, column, cell.text, cell.details);
        return;
    }
    const QString value = DecodeHeaderText(*wire);
    // The sort key comes from the wire text. The cell shows the date in zone_ when it parses, or
    // the decoded header text otherwise; the details keep what the sender wrote.
    if (column == ListColumn::kDate) {
        SetText(position, ListColumn::kDateKey, DateSortKeyText(*wire));
        const std::optional<qint64> seconds = ParseMailDate(TextFromWire(*wire));
        SetText(position, column, seconds ? FormatMailDate(*seconds, zone_) : value,
                QStringLiteral("Datum laut Absender: ") + value);
        return;
    }
    // With details equal to the text, the tooltip shows the text alone.
    SetText(position, column, value, value);
}

// Also reaches the hidden sort-key columns, up to kCount. Arguments out of range give empty text.
QString MessageList::Text(int position, int column) const {
    if (position < 1 || position > RowCount() || column < 1 || column > ListColumn::kCount) {
        return {};
    }
    return rows_[static_cast<size_t>(position - 1)].text[ModelColumn(column)];
}

// Details exist only for visible columns.
QString MessageList::Details(int position, int column) const {
    if (position < 1 || position > RowCount() || column < 1 || column > ListColumn::kVisibleCount) {
        return {};
    }
    return rows_[static_cast<size_t>(position - 1)].details[ModelColumn(column)];
}

// Details are stored even when the text is unchanged. No dataChanged is sent for an unchanged
// text, a hidden key column or a waiting row, since views do not see them.
void MessageList::SetText(int position, int column, const QString& text, const QString& details) {
    if (position < 1 || position > RowCount()) {
        return;
    }
    Row& row = rows_[static_cast<size_t>(position - 1)];
    if (column <= ListColumn::kVisibleCount) {
        row.details[ModelColumn(column)] = details;
    }
    QString& cell = row.text[ModelColumn(column)];
    if (cell == text) {
        return;
    }
    cell = text;
    if (column > ListColumn::kVisibleCount || position > shownRows_) {
        return; // a sort key is not shown; a waiting row shows with its batch
    }
    const QModelIndex changed = index(position - 1, ModelColumn(column));
    emit dataChanged(changed, changed);
}

bool MessageList::IsMarked(int position) const {
    return position >= 1 && position <= RowCount() &&
           rows_[static_cast<size_t>(position - 1)].marked;
}

void MessageList::SetMarked(int position, bool marked) {
    if (position < 1 || position > RowCount()) {
        return;
    }
    Row& row = rows_[static_cast<size_t>(position - 1)];
    if (row.marked == marked) {
        return;
    }
    row.marked = marked;
    if (position > shownRows_) {
        return;
    }
    // Only the check-box cell in column 0 changes, for its check state and its spoken text.
    const QModelIndex changed = index(position - 1, 0);
    emit dataChanged(changed, changed, {Qt::CheckStateRole, Qt::AccessibleTextRole});
}

bool MessageList::AnyMarked() const {
    return std::any_of(rows_.begin(), rows_.end(), [](const Row& row) { return row.marked; });
}

int MessageList::MarkedCount() const {
    return static_cast<int>(
        std::count_if(rows_.begin(), rows_.end(), [](const Row& row) { return row.marked; }));
}

void MessageList::ClearMarks() {
    for (int position = 1; position <= RowCount(); ++position) {
        SetMarked(position, false);
    }
}

void MessageList::SetNew(int position, bool isNew) {
    if (position < 1 || position > RowCount()) {
        return;
    }
    Row& row = rows_[static_cast<size_t>(position - 1)];
    if (row.isNew == isNew) {
        return;
    }
    row.isNew = isNew;
    if (position <= shownRows_) {
        // kNewRole is answered for every cell, so the whole row is reported.
        emit dataChanged(index(position - 1, 0), index(position - 1, columnCount() - 1),
                         {kNewRole, Qt::AccessibleTextRole});
    }
}

bool MessageList::IsNew(int position) const {
    return position >= 1 && position <= RowCount() &&
           rows_[static_cast<size_t>(position - 1)].isNew;
}

int MessageList::NewCount() const {
    return static_cast<int>(
        std::count_if(rows_.cbegin(), rows_.cend(), [](const Row& row) { return row.isNew; }));
}

void MessageList::SetUid(int position, const QString& uid) {
    if (position >= 1 && position <= RowCount()) {
        rows_[static_cast<size_t>(position - 1)].uid = uid;
    }
}

QString MessageList::Uid(int position) const {
    if (position < 1 || position > RowCount()) {
        return {};
    }
    return rows_[static_cast<size_t>(position - 1)].uid;
}

// Maps UID to message number for marked rows; rows without a UID are left out.
QHash<QString, qint64> MessageList::MarkedUids() const {
    QHash<QString, qint64> marked;
    for (const Row& row : rows_) {
        if (row.marked && !row.uid.isEmpty()) {
            marked.insert(row.uid, row.text[ModelColumn(ListColumn::kNumber)].toLongLong());
        }
    }
    return marked;
}

// When two rows share a UID, the later position wins.
QHash<QString, int> MessageList::PositionsByUid() const {
    QHash<QString, int> positions;
    for (int position = 1; position <= RowCount(); ++position) {
        const QString& uid = rows_[static_cast<size_t>(position - 1)].uid;
        if (!uid.isEmpty()) {
            positions.insert(uid, position);
        }
    }
    return positions;
}

void MessageList::ColumnClick(int column) {
    // Waiting rows are shown first so the sort covers them. A click on the sorted column reverses
    // the order. A click on another column keeps the order and picks the key: the hidden keys for
    // number, size, date, sender and recipient, and the text itself for the subject.
    ShowWaitingRows();
    if (column == lastSortColumn_) {
        order_ = order_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    } else {
        lastSortColumn_ = column;
        if (column == ListColumn::kNumber) {
            sortKeyColumn_ = ListColumn::kNumberKey;
        } else if (column == ListColumn::kSize) {
            sortKeyColumn_ = ListColumn::kSizeKey;
        } else if (column == ListColumn::kDate) {
            sortKeyColumn_ = ListColumn::kDateKey;
        } else if (column == ListColumn::kFrom) {
            sortKeyColumn_ = ListColumn::kFromKey;
        } else if (column == ListColumn::kTo) {
            sortKeyColumn_ = ListColumn::kToKey;
        } else {
            sortKeyColumn_ = column;
        }
        sorted_ = true;
    }
    if (sorted_) {
        Sort();
    }
}

// The permutation is found first. A stable sort keeps rows with equal keys in their current order
// in both directions, so sorting by date after sender keeps sender order within one date.
void MessageList::Sort() {
    const size_t key = static_cast<size_t>(ModelColumn(sortKeyColumn_));
    std::vector<size_t> order(rows_.size());
    std::iota(order.begin(), order.end(), size_t{0});
    const bool ascending = order_ == Qt::AscendingOrder;
    if (IsHexKey(sortKeyColumn_)) {
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            // Fixed-width upper-case hex, so "0000000A" sorts after "00000009" as 10 does after 9.
            // An empty date key sorts before every date when ascending.
            const int compared = QString::compare(rows_[a].text[key], rows_[b].text[key]);
            return ascending ? compared < 0 : compared > 0;
        });
    } else {
        // German, case-insensitive and numeric, so "Rechnung 9" sorts before "Rechnung 10". The
        // keys are built once per row rather than in each comparison.
        QCollator collator{QLocale(QLocale::German, QLocale::Germany)};
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        collator.setNumericMode(true);
        std::vector<QCollatorSortKey> keys;
        keys.reserve(rows_.size());
        for (const Row& row : rows_) {
            keys.push_back(collator.sortKey(row.text[key]));
        }
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            const int compared = keys[a].compare(keys[b]);
            return ascending ? compared < 0 : compared > 0;
        });
    }

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // newRowOf maps each old row to its new one, for moving the persistent indexes.
    std::vector<int> newRowOf(rows_.size());
    std::vector<Row> sortedRows;
    sortedRows.reserve(rows_.size());
    for (size_t newRow = 0; newRow < order.size(); ++newRow) {
        newRowOf[order[newRow]] = static_cast<int>(newRow);
        sortedRows.push_back(std::move(rows_[order[newRow]]));
    }
    rows_ = std::move(sortedRows);
    // Selection and current row follow their rows.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& old : before) {
        after.append(index(newRowOf[static_cast<size_t>(old.row())], old.column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void MessageList::ChangeSelection(int command, QItemSelectionModel& selection) {
    // Waiting rows are shown first so that select-all and the mark commands reach them. Nothing
    // happens on an empty list.
    ShowWaitingRows();
    if (rows_.empty()) {
        return;
    }
    const auto rowSelection = [this](int row) {
        return QItemSelection(index(row, 0), index(row, columnCount() - 1));
    };
    switch (command) {
    case SelectionCommand::kUnselectAll:
        selection.clearSelection();
        break;
    case SelectionCommand::kSelectAll:
        selection.select(QItemSelection(index(0, 0), index(RowCount() - 1, columnCount() - 1)),
                         QItemSelectionModel::Select);
        break;
    case SelectionCommand::kInvertSelection: {
        // Every full row is gathered and then toggled, so selected rows become unselected and the
        // rest selected.
        QItemSelection toggled;
        for (int row = 0; row < RowCount(); ++row) {
            toggled.merge(rowSelection(row), QItemSelectionModel::Select);
        }
        selection.select(toggled, QItemSelectionModel::Toggle);
        break;
    }
    case SelectionCommand::kMarkSelected:
        for (int row = 0; row < RowCount(); ++row) {
            // isRowSelected with no parent asks whether every cell of the row is selected.
            if (selection.isRowSelected(row, {})) {
                SetMarked(row + 1, true);
            }
        }
        break;
    case SelectionCommand::kClearMarks:
        ClearMarks();
        break;
    default:
        break;
    }
}

void MessageList::ToggleMarks(const QItemSelectionModel& selection) {
    ShowWaitingRows();
    for (int row = 0; row < RowCount(); ++row) {
        if (selection.isRowSelected(row, {})) {
            SetMarked(row + 1, !IsMarked(row + 1));
        }
    }
}

// Takes the current row when it is selected, else the first selected row, and reads the number
// from its number cell. Returns 0 when nothing is selected.
qint64 MessageList::PreviewNumber(const QItemSelectionModel& selection) const {
    int row = -1;
    const QModelIndex current = selection.currentIndex();
    if (current.isValid() && selection.isRowSelected(current.row(), {})) {
        row = current.row();
    } else {
        for (int candidate = 0; candidate < RowCount(); ++candidate) {
            if (selection.isRowSelected(candidate, {})) {
                row = candidate;
                break;
            }
        }
    }
    if (row < 0) {
        return 0;
    }
    return Text(row + 1, ListColumn::kNumber).toLongLong();
}

int MessageList::rowCount(const QModelIndex& parent) const {
    // Only shown rows exist for views.
    return parent.isValid() ? 0 : shownRows_;
}

int MessageList::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ListColumn::kVisibleCount;
}

QVariant MessageList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= shownRows_ ||
        index.column() >= ListColumn::kVisibleCount) {
        return {};
    }
    const Row& row = rows_[static_cast<size_t>(index.row())];
    const auto column = static_cast<size_t>(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return row.text[column];
    case Qt::CheckStateRole:
        if (index.column() == 0) {
            return row.marked ? Qt::Checked : Qt::Unchecked;
        }
        return {};
    case Qt::ToolTipRole:
    // The tooltip is the text, followed by the details after an empty line when they add
    // something. The accessible description is then the details alone, and otherwise nothing.
    case Qt::AccessibleDescriptionRole: {
        const QString& text = row.text[column];
        const QString& details = row.details[column];
        const bool moreThanText = !details.isEmpty() && details != text;
        if (role == Qt::AccessibleDescriptionRole) {
            return moreThanText ? details : QVariant();
        }
        if (text.isEmpty()) {
            return {};
        }
        return moreThanText ? text + u'\n' + u'\n' + details : text;
    }
    case Qt::AccessibleTextRole:
        if (index.column() == 0) {
            // For example, "Nachricht 12, neu, markiert".
            return QStringLiteral("Nachricht ") + row.text[0] +
                   (row.isNew ? QStringLiteral(", neu") : QString()) +
                   (row.marked ? QStringLiteral(", markiert") : QString());
        }
        return SpokenText(row.text[column]);
    case kNewRole:
        return row.isNew;
    default:
        return {};
    }
}

bool MessageList::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole) {
        return false;
    }
    // Reports success even when the mark already had this value.
    SetMarked(index.row() + 1, value.value<Qt::CheckState>() == Qt::Checked);
    return true;
}

Qt::ItemFlags MessageList::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    // The number is read back for preview and deletion: never editable.
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == 0) {
        result |= Qt::ItemIsUserCheckable;
    }
    return result;
}

QVariant MessageList::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    // View sections count from 0 and ListColumn from 1.
    return HeaderText(section + 1);
}

} // namespace kontoblick
