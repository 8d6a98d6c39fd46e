// The message list view (LV): report view with a check box per row,
// several rows selectable, the six columns of the list. Header
// clicks, double-clicks (also on the empty area), Enter and Space (toggle
// the marks) and Delete go to the window; the view does not sort by itself.
//
// Without a mouse: F3 asks for the preview, Ctrl+1 to Ctrl+6 sort by a
// column as a click on its header does, and the context menu (menu key,
// Shift+F10) offers every command with its key. A mark set or cleared is
// announced to screen readers as a change of the row's checked state, and
// the keyboard's current cell moves to the row's check box, so the reader
// says "markiert". Messages new since the last log-on show in bold with a
// dot, and are read out with "neu".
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
    void previewPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles) override;

private:
    void ToggleMarks();
};

} // namespace kontoblick
