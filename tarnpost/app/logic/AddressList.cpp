/*
 * Wraps a row model of addresses, expiry texts and purpose notes behind a sorting and filtering
 * proxy and a selection model over that proxy. Callers address rows by a 1-based index in source
 * order, with 0 meaning no row, so the shown order never changes which row an index names. Fill
 * and Add build rows with a precomputed date key, and the proxy sorts and filters through the
 * model's own sort and filter roles. Select and IndexOf translate between source rows and shown
 * rows through the proxy. Every change to a sort setting goes through ApplySorting, which re-sorts
 * and emits sortingChanged.
 */
#include "tarnpost/app/AddressList.h"

#include "AddressRowsModel.h"
#include "tarnpost/app/AddressListText.h"
#include "tarnpost/app/ExpiryDates.h"

#include <limits>

namespace tarnpost {

namespace {

// Sorts by the rows' own keys instead of asking data() twice per comparison.
class AddressRowsSorter final : public QSortFilterProxyModel {
public:
    explicit AddressRowsSorter(const AddressRowsModel& rows)
        : rows_(rows) {}

protected:
    // Qt hands lessThan source-model indexes, so row() is already a row of rows_ and can go
    // straight to the model's LessThan together with the sort column.
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
        return rows_.LessThan(left.row(), right.row(), left.column());
    }

private:
    // Borrowed, not owned: the row model must outlive this sorter.
    const AddressRowsModel& rows_;
};

} // namespace

// selection_ is built on shown_.get(), so every selection lives in the proxy's index space and
// must be mapped back before it becomes a source index.
AddressList::AddressList(bool checkBoxes, QObject* parent)
    : QObject(parent)
    , rows_(std::make_unique<AddressRowsModel>(checkBoxes, nullptr))
    , shown_(std::make_unique<AddressRowsSorter>(*rows_))
    , selection_(shown_.get()) {
    shown_->setSourceModel(rows_.get());
    shown_->setSortCaseSensitivity(Qt::CaseInsensitive);
    shown_->setSortRole(AddressRowsModel::kSortRole);
    shown_->setFilterRole(AddressRowsModel::kFilterRole);
    shown_->setFilterKeyColumn(0);
    shown_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // Dynamic sorting and filtering keep the proxy in step as rows are replaced, appended, removed
    // or checked, without a manual re-sort.
    shown_->setDynamicSortFilter(true);
    // Applies the starting sort settings, so the proxy is sorted or in insertion order before any
    // rows arrive.
    ApplySorting();
    connect(&selection_, &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // The filter can move the current row without selecting it;
                // what the page acts on must be the row it highlights.
                if (current.isValid() && !selection_.isRowSelected(current.row(), QModelIndex())) {
                    selection_.select(current, QItemSelectionModel::ClearAndSelect |
                                                   QItemSelectionModel::Rows);
                }
                // Reports the 1-based source index, or 0 when no row is current, for example when
                // the filter hides every row.
                emit currentRowChanged(IndexOf(current));
            });
}

AddressList::~AddressList() = default;

QAbstractItemModel* AddressList::Model() {
    return shown_.get();
}

QItemSelectionModel* AddressList::SelectionModel() {
    return &selection_;
}

// Indexes are 1-based: with 3 rows, 1 to 3 are rows, while 0 and 4 are not.
bool AddressList::IsRow(int index) const {
    return index >= 1 && index <= Count();
}

void AddressList::Clear() {
    rows_->Replace({});
}

namespace {

// Dates sort by date; a row without one sorts after every date.
int DateKey(const QString& dateText) {
    // Any text ParseWireDate rejects gets the largest int as its key.
    const std::optional<QDate> date = ParseWireDate(dateText);
    return date ? static_cast<int>(date->toJulianDay()) : std::numeric_limits<int>::max();
}

// The model adds the sort keys.
AddressRowsModel::Row NewRow(const QString& text, const QString& dateText, const QString& purpose,
                             int dateKey) {
    AddressRowsModel::Row row;
    row.text = text;
    row.dateText = dateText;
    row.purpose = purpose;
    row.dateKey = dateKey;
    return row;
}

} // namespace

// Notes are looked up by the case-folded address; an empty notes map skips the lookup and leaves
// every purpose empty.
void AddressList::Fill(const QList<AddressRecord>& records, const QHash<QString, QString>& notes) {
    QList<AddressRowsModel::Row> rows;
    rows.reserve(records.size());
    // Thousands of rows share a few hundred dates: each is read once.
    QHash<QString, int> dateKeys;
    for (const AddressRecord& record : records) {
        const QString dateText = record.ExpiryColumnText();
        auto dateKey = dateKeys.constFind(dateText);
        if (dateKey == dateKeys.constEnd()) {
            // insert returns an iterator to the new entry, so *dateKey below reads the key on both
            // the cached and the fresh path.
            dateKey = dateKeys.insert(dateText, DateKey(dateText));
        }
        rows.append(NewRow(record.address, dateText,
                           notes.isEmpty() ? QString() : notes.value(record.address.toCaseFolded()),
                           *dateKey));
    }
    // The whole content is swapped in one call rather than row by row.
    rows_->Replace(std::move(rows));
}

int AddressList::Add(const QString& text, const QString& dateText) {
    rows_->Append(NewRow(text, dateText, QString(), DateKey(dateText)));
    // Count() is the new row's index as long as Append puts the row last in source order.
    return Count();
}

QString AddressList::Purpose(int index) const {
    return IsRow(index) ? rows_->At(index - 1).purpose : QString();
}

void AddressList::SetFilter(const QString& text) {
    filter_ = text;
    // Fixed-string filtering matches the text as a literal substring of column 0's filter role,
    // case-insensitively as set in the constructor; an empty text shows every row.
    shown_->setFilterFixedString(text);
}

int AddressList::Count() const {
    return rows_->rowCount();
}

QString AddressList::Text(int index) const {
    return IsRow(index) ? rows_->At(index - 1).text : QString();
}

QString AddressList::DateText(int index) const {
    return IsRow(index) ? rows_->At(index - 1).dateText : QString();
}

bool AddressList::Checked(int index) const {
    return IsRow(index) && rows_->At(index - 1).checked;
}

void AddressList::SetChecked(int index, bool checked) {
    if (IsRow(index)) {
        rows_->SetChecked(index - 1, checked);
    }
}

void AddressList::Remove(int index) {
    if (IsRow(index)) {
        rows_->Remove(index - 1);
    }
}

void AddressList::Select(int index) {
    if (!IsRow(index)) {
        selection_.clearSelection();
        return;
    }
    // The source row is mapped to its shown position; a row the filter hides maps to an invalid
    // index.
    const QModelIndex shown = shown_->mapFromSource(rows_->index(index - 1, 0));
    selection_.setCurrentIndex(shown,
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int AddressList::SelectedIndex() const {
    const QModelIndexList selected = selection_.selectedRows();
    // Only the first selected row counts; with nothing selected the result is 0, which Text turns
    // into an empty string.
    return selected.isEmpty() ? 0 : IndexOf(selected.first());
}

QString AddressList::SelectedText() const {
    return Text(SelectedIndex());
}

int AddressList::IndexOf(const QModelIndex& viewIndex) const {
    // An index from any other model, such as the source model, yields 0 instead of being mapped
    // through the wrong model.
    if (viewIndex.model() != shown_.get()) {
        return 0;
    }
    const QModelIndex source = shown_->mapToSource(viewIndex);
    return source.isValid() ? source.row() + 1 : 0;
}

QStringList AddressList::ShownTexts() const {
    QStringList texts;
    // Walks the proxy, so the list follows the current filter and sort order, not the source
    // order.
    for (int row = 0; row < shown_->rowCount(); ++row) {
        texts.append(shown_->index(row, 0).data().toString());
    }
    return texts;
}

void AddressList::SetSorted(bool sorted) {
    sorted_ = sorted;
    ApplySorting();
}

void AddressList::SetSortKey(int column) {
    sortKey_ = column;
    ApplySorting();
}

void AddressList::SetSortOrder(int order) {
    sortOrder_ = order;
    ApplySorting();
}

void AddressList::ApplySorting() {
    // Column -1 shows the rows in insertion order.
    shown_->sort(sorted_ ? sortKey_ : -1,
                 sortOrder_ == 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
    emit sortingChanged();
}

} // namespace tarnpost
