// Draws the rows of messages that are new since the last log-on
// (MessageList::kNewRole): a dot before the number, and number, sender,
// recipient and subject in bold. Screen readers get "neu" from the model's
// accessible text, not from this picture.
#pragma once

#include <QIcon>
#include <QStyledItemDelegate>

namespace kontoblick {

class NewMessageDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit NewMessageDelegate(QObject* parent = nullptr);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    QIcon dot_;
};

} // namespace kontoblick
