// The message list view (LV): report view with a check box per row,
// several rows selectable, the six columns of the list. Header
// clicks, double-clicks (also on the empty area), Enter and Space (toggle
// the marks) and Delete go to the window; the view does not sort by itself.
#pragma once

#include <QTreeView>

namespace kontoblick {

class MessageListView final : public QTreeView {
    Q_OBJECT
public:
    explicit MessageListView(QWidget* parent = nullptr);

signals:
    void columnClicked(int column); // 1-based
    void doubleClickedAnywhere();
    void toggleMarksPressed();
    void deletePressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

} // namespace kontoblick
