#include "ContentColumnWidths.h"

#include "MessageList.h"

#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTreeView>

#include <algorithm>

namespace kontoblick {

namespace {

constexpr int kContentColumns[] = {ListColumn::kNumber, ListColumn::kDate, ListColumn::kSize};

// The header section with its text and room for the sort arrow, shown or
// not, so that sorting never cuts the text: measured as QHeaderView measures
// its own size hint with the indicator shown.
int HeaderWidth(const QHeaderView& header, int section) {
    QStyleOptionHeader option;
    option.initFrom(&header);
    option.section = section;
    option.text = header.model()->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
    option.textAlignment = header.defaultAlignment();
    // A highlighted section is drawn in bold.
    QFont bold = header.font();
    bold.setBold(true);
    option.fontMetrics = QFontMetrics(bold);
    const QSize size =
        header.style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), &header);
    return size.width() + size.height() + header.style()->pixelMetric(QStyle::PM_HeaderMargin);
}

// The row whose text in `section` is widest at the view's font.
int WidestRow(const QTreeView& view, int section) {
    const QAbstractItemModel& model = *view.model();
    const QFontMetrics metrics = view.fontMetrics();
    int widestRow = -1;
    int widest = -1;
    for (int row = 0; row < model.rowCount(); ++row) {
        const int width =
            metrics.horizontalAdvance(model.data(model.index(row, section)).toString());
        if (width > widest) {
            widest = width;
            widestRow = row;
        }
    }
    return widestRow;
}

} // namespace

void FitContentColumns(QTreeView& view) {
    if (view.model() == nullptr) {
        return;
    }
    for (const int column : kContentColumns) {
        const int section = column - 1;
        int width = HeaderWidth(*view.header(), section);
        if (const int row = WidestRow(view, section); row >= 0) {
            // The delegate's size holds the margins and the check box.
            width =
                std::max(width, view.sizeHintForIndex(view.model()->index(row, section)).width());
        }
        view.setColumnWidth(section, width);
    }
}

} // namespace kontoblick
