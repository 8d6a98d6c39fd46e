#include "tarnpost/app/AddressList.h"

#include "AddressRowsModel.h"
#include "tarnpost/app/AddressListText.h"

namespace tarnpost {

AddressList::AddressList(bool checkBoxes, QObject* parent)
    : QObject(parent)
    , rows_(std::make_unique<AddressRowsModel>(checkBoxes, nullptr))
    , selection_(&shown_) {
    shown_.setSourceModel(rows_.get());
    shown_.setSortCaseSensitivity(Qt::CaseInsensitive);
    shown_.setDynamicSortFilter(true);
    ApplySorting();
}

AddressList::~AddressList() = default;

QAbstractItemModel* AddressList::Model() {
    return &shown_;
}

QItemSelectionModel* AddressList::SelectionModel() {
    return &selection_;
}

bool AddressList::IsRow(int index) const {
    return index >= 1 && index <= Count();
}

void AddressList::Clear() {
    rows_->Replace({});
}

void AddressList::Fill(const QList<AddressRecord>& records) {
    QList<AddressRowsModel::Row> rows;
    rows.reserve(records.size());
    for (const AddressRecord& record : records) {
        rows.append({record.address, record.ExpiryColumnText(), false});
    }
    rows_->Replace(std::move(rows));
}

int AddressList::Add(const QString& text, const QString& dateText) {
    rows_->Append({text, dateText, false});
    return Count();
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
    const QModelIndex shown = shown_.mapFromSource(rows_->index(index - 1, 0));
    selection_.setCurrentIndex(shown,
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int AddressList::SelectedIndex() const {
    const QModelIndexList selected = selection_.selectedRows();
    return selected.isEmpty() ? 0 : IndexOf(selected.first());
}

QString AddressList::SelectedText() const {
    return Text(SelectedIndex());
}

int AddressList::IndexOf(const QModelIndex& viewIndex) const {
    if (viewIndex.model() != &shown_) {
        return 0;
    }
    const QModelIndex source = shown_.mapToSource(viewIndex);
    return source.isValid() ? source.row() + 1 : 0;
}

QStringList AddressList::ShownTexts() const {
    QStringList texts;
    for (int row = 0; row < shown_.rowCount(); ++row) {
        texts.append(shown_.index(row, 0).data().toString());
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
    shown_.sort(sorted_ ? sortKey_ : -1,
                sortOrder_ == 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
    emit sortingChanged();
}

} // namespace tarnpost
