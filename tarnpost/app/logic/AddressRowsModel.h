// The rows of an address list view in insertion order: the address, the date
// column's text, the purpose note and, on a list with check boxes, the user's
// mark. kSortRole gives each cell the key its column sorts by (the date
// column by date, rows without one last), kFilterRole the text a filter
// searches (address and purpose note).
#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

namespace tarnpost {

class AddressRowsModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kSortRole = Qt::UserRole;
    static constexpr int kFilterRole = Qt::UserRole + 1;

    struct Row {
        QString text;
        QString dateText;
        bool checked = false;
        QString purpose;
        int dateKey = 0; // the day's number; larger than any without a date
        // Address and purpose note case-folded, set by Replace and Append:
        // compared as they are, they sort as the texts ignoring case.
        QString textKey;
        QString purposeKey;
    };

    AddressRowsModel(bool checkBoxes, QObject* parent);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;

    [[nodiscard]] const Row& At(int row) const { return rows_.at(row); }
    // Whether row `left` sorts before row `right` by `column`: what
    // kSortRole gives, compared ignoring case, without a QVariant or a case
    // folding per comparison (10,000 rows take some 130,000 of them).
    [[nodiscard]] bool LessThan(int left, int right, int column) const;
    void Replace(QList<Row> rows);
    void Append(Row row);
    void Remove(int row);
    void SetChecked(int row, bool checked);

private:
    bool checkBoxes_;
    QList<Row> rows_;
};

} // namespace tarnpost
