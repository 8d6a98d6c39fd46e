// The message list: one row per message of the mailbox, nine columns, a mark
// (check box) per row, sorting by a hidden key column. A Qt item model, so
// the list view shows it directly and tests drive it without widgets;
// selection lives in a QItemSelectionModel over this model.
//
// Columns are numbered 1 to 12: 1 number, 2 sender, 3 recipient, 4 subject,
// 5 date, 6 size, 7 unused, 8 number key, 9 size key, 10 date key, 11 sender
// key, 12 recipient key. Only 1 to 6 are model columns; 7 to 12 live in the
// rows alone, so views and screen readers never see them. Positions are
// 1-based, in the order shown. Header texts are decoded to what the sender
// wrote; sender and recipient show the addresses first (AddressDisplay.h),
// the date in the list's time zone. Every cell of columns 2 to 5 carries its
// whole text and details as tool tip and accessible description, since the
// view cuts long texts.
//
// Text columns sort in German order (QCollator: "Ärger" before "Zähler"),
// the hidden hexadecimal keys by their characters.
#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <QTimeZone>

#include <array>
#include <vector>

class QItemSelectionModel;

namespace kontoblick {

namespace ListColumn {
inline constexpr int kNumber = 1;
inline constexpr int kFrom = 2;
inline constexpr int kTo = 3;
inline constexpr int kSubject = 4;
inline constexpr int kDate = 5;
inline constexpr int kSize = 6;
inline constexpr int kUnused = 7;
inline constexpr int kNumberKey = 8;
inline constexpr int kSizeKey = 9;
inline constexpr int kDateKey = 10;
inline constexpr int kFromKey = 11;
inline constexpr int kToKey = 12;
inline constexpr int kCount = 12;
inline constexpr int kVisibleCount = 6;
} // namespace ListColumn

// The buttons of the selection frame (Btn index 2 to 6).
namespace SelectionCommand {
inline constexpr int kUnselectAll = 2;
inline constexpr int kSelectAll = 3;
inline constexpr int kInvertSelection = 4;
inline constexpr int kMarkSelected = 5;
inline constexpr int kClearMarks = 6;
} // namespace SelectionCommand

class MessageList final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit MessageList(QObject* parent = nullptr);

    // At every log-on: no rows, automatic sorting off, no column clicked yet.
    void Clear();
    // A row for message n at the end: text n, size and both sort keys.
    // With batched inserts the row is there at once for the calls below, and
    // shows in the views with ShowWaitingRows.
    void AddMessageRow(qint64 number, qint64 size);
    // Rows added while reading a mailbox reach the views in batches: one
    // insertion for all rows added since the last ShowWaitingRows, instead of
    // one per row. rowsWaiting tells when the first row of a batch is added.
    void SetBatchedInserts(bool batched);
    void ShowWaitingRows();
    // Every line of a complete head reply, first to last, after folded lines
    // are joined: subject, from, to and date, each taken by the header
    // rules; the later header wins.
    void ApplyHeaderLines(const QStringList& lines, int position);
    // Sets `column` of the row at `position` when `line` (wire text) is
    // header `name`: decoded, sender and recipient as their address lists,
    // the date with its sort key.
    void TakeHeaderField(const QString& line, const QString& name, int column, int position);

    // The time zone the date column shows; the system's unless set.
    void SetTimeZone(const QTimeZone& zone) { zone_ = zone; }
    [[nodiscard]] const QTimeZone& TimeZone() const { return zone_; }

    [[nodiscard]] int RowCount() const { return static_cast<int>(rows_.size()); }
    [[nodiscard]] QString Text(int position, int column) const;
    // The details of a cell of columns 2 to 5 (tool tip, screen reader).
    [[nodiscard]] QString Details(int position, int column) const;
    [[nodiscard]] bool IsMarked(int position) const;
    void SetMarked(int position, bool marked);
    [[nodiscard]] bool AnyMarked() const;
    [[nodiscard]] int MarkedCount() const;
    void ClearMarks();

    // The message came since the last log-on on this mailbox. Views ask for
    // it with kNewRole on any column; screen readers hear "neu" with the
    // number.
    static constexpr int kNewRole = Qt::UserRole + 1;
    void SetNew(int position, bool isNew);
    [[nodiscard]] bool IsNew(int position) const;
    [[nodiscard]] int NewCount() const;

    // The message's unique id (UIDL), empty when the server names none.
    void SetUid(int position, const QString& uid);
    [[nodiscard]] QString Uid(int position) const;
    // The marked rows' unique ids with their message numbers; rows without
    // an id are left out.
    [[nodiscard]] QHash<QString, qint64> MarkedUids() const;
    // The positions of the rows by their unique ids.
    [[nodiscard]] QHash<QString, int> PositionsByUid() const;

    // A click on the header of `column`: the same column again flips the
    // order; another one becomes the sort key (8 for 1, 11 for 2, 12 for 3,
    // 10 for 5, 9 for 6) with automatic sorting on and the order kept. The caller applies the busy
    // guard first.
    void ColumnClick(int column);
    [[nodiscard]] int LastSortColumn() const { return lastSortColumn_; }
    [[nodiscard]] int SortKeyColumn() const { return sortKeyColumn_; }
    [[nodiscard]] bool IsSorted() const { return sorted_; }
    [[nodiscard]] Qt::SortOrder Order() const { return order_; }

    // Btn 2 to 6 over every row, first to last.
    void ChangeSelection(int command, QItemSelectionModel& selection);
    // Enter: inverts the mark of every selected row.
    void ToggleMarks(const QItemSelectionModel& selection);
    // The message number of the row a preview is for: the current row when
    // it is selected, else the first selected row; 0 when none is selected.
    [[nodiscard]] qint64 PreviewNumber(const QItemSelectionModel& selection) const;

    // QAbstractItemModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    [[nodiscard]] static QString HeaderText(int column);

signals:
    void rowsWaiting();

private:
    struct Row {
        std::array<QString, ListColumn::kCount> text;
        std::array<QString, ListColumn::kVisibleCount> details;
        bool marked = false;
        bool isNew = false;
        QString uid;
    };

    void SetText(int position, int column, const QString& text, const QString& details = {});
    void Sort();

    void RowAdded();

    std::vector<Row> rows_;
    // Rows the views know of; the rest wait for ShowWaitingRows.
    int shownRows_ = 0;
    bool batchedInserts_ = false;
    int lastSortColumn_ = 0;
    int sortKeyColumn_ = ListColumn::kNumberKey;
    bool sorted_ = false;
    Qt::SortOrder order_ = Qt::AscendingOrder;
    QTimeZone zone_ = QTimeZone::systemTimeZone();
};

} // namespace kontoblick
