// One address list view of the main window (ChgList or DelList) without its
// widget: three columns "Adresse", "Verfallsdatum" and "Verwendungszweck",
// rows addressed by their 1-based index in insertion order, which sorting and
// filtering never change, optional check boxes, automatic case-insensitive
// sorting (the date column by date), a filter, and the selection.
//
// The widget shows Model() with SelectionModel(); every index in this class
// is a row index, never a position in the sorted view.
#pragma once

#include <QHash>
#include <QItemSelectionModel>
#include <QList>
#include <QObject>
#include <QSortFilterProxyModel>
#include <QString>

#include <memory>

namespace tarnpost {

class AddressRowsModel;
struct AddressRecord;

class AddressList final : public QObject {
    Q_OBJECT
public:
    // Column widths in hundredths of a millimetre.
    static constexpr int kAddressColumnWidth = 7839;
    static constexpr int kDateColumnWidth = 2364;

    explicit AddressList(bool checkBoxes, QObject* parent = nullptr);
    ~AddressList() override;

    // The rows as the view shows them (sorted while Sorted() is on).
    [[nodiscard]] QAbstractItemModel* Model();
    [[nodiscard]] QItemSelectionModel* SelectionModel();

    // Rows (ListItems).
    void Clear();
    // Replaces all rows: one per record, the date column per ExpiryColumnText,
    // the purpose column from `notes` (case-folded address -> note).
    void Fill(const QList<AddressRecord>& records, const QHash<QString, QString>& notes = {});
    // Appends a row and returns its index.
    int Add(const QString& text, const QString& dateText);
    [[nodiscard]] int Count() const;
    [[nodiscard]] QString Text(int index) const;
    [[nodiscard]] QString DateText(int index) const;
    [[nodiscard]] QString Purpose(int index) const;
    [[nodiscard]] bool Checked(int index) const;
    void SetChecked(int index, bool checked);
    // Removes the row; the rows behind it move up one index.
    void Remove(int index);

    // Selection: one row at most; 0 is none.
    void Select(int index);
    [[nodiscard]] int SelectedIndex() const;
    [[nodiscard]] QString SelectedText() const;
    // The row index of an index of Model() (a clicked cell); 0 when invalid.
    [[nodiscard]] int IndexOf(const QModelIndex& viewIndex) const;
    // The texts of the address column from top to bottom as shown.
    [[nodiscard]] QStringList ShownTexts() const;

    // Shows only the rows whose address or purpose note contains `text`
    // (ignoring case; empty shows all). Kept across Fill.
    void SetFilter(const QString& text);
    [[nodiscard]] QString Filter() const { return filter_; }

    // Automatic sorting: on or off, sort column (0-based), direction (0
    // ascending, 1 descending). Changing any of them re-sorts at once.
    [[nodiscard]] bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted);
    [[nodiscard]] int SortKey() const { return sortKey_; }
    void SetSortKey(int column);
    [[nodiscard]] int SortOrder() const { return sortOrder_; }
    void SetSortOrder(int order);

signals:
    // Sorted, SortKey or SortOrder changed (for the header's indicator).
    void sortingChanged();
    // The current row changed, by mouse, keyboard or program: its index, or
    // 0 when there is none.
    void currentRowChanged(int index);

private:
    void ApplySorting();
    [[nodiscard]] bool IsRow(int index) const;

    std::unique_ptr<AddressRowsModel> rows_;
    std::unique_ptr<QSortFilterProxyModel> shown_;
    QItemSelectionModel selection_;
    bool sorted_ = true;
    int sortKey_ = 0;
    int sortOrder_ = 0;
    QString filter_;
};

} // namespace tarnpost
