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

ColumnWidths FitContentColumns(QTreeView& view, const ColumnWidths& designed) {
    ColumnWidths widths = designed;
    if (view.model() == nullptr) {
        return widths;
    }
    int listWidth = 0;
    for (const int width : designed) {
        listWidth += width;
    }
    int excess = 0;
    for (const int column : kContentColumns) {
        const int section = column - 1;
        int width = HeaderWidth(*view.header(), section);
        if (const int row = WidestRow(view, section); row >= 0) {
            // The delegate's size holds the margins and the check box.
            width =
                std::max(width, view.sizeHintForIndex(view.model()->index(row, section)).width());
        }
        width = std::min(width, std::max(designed[static_cast<size_t>(section)],
                                         listWidth / kMaxContentColumnShare));
        view.setColumnWidth(section, width);
        widths[static_cast<size_t>(section)] = width;
        excess += width - designed[static_cast<size_t>(section)];
    }
    const int textWidth = designed[1] + designed[2] + designed[3];
    for (const size_t section : {size_t{1}, size_t{2}, size_t{3}}) {
        const int share = textWidth > 0 ? excess * designed[section] / textWidth : 0;
        widths[section] = std::max(kMinTextColumnWidth, designed[section] - share);
    }
    return widths;
}

} // namespace kontoblick
