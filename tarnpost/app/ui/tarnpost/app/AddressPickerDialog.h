// The searchable address picker, for address lists too long for a menu on
// the screen: a filter field above the addresses with their purpose notes,
// "&Öffnen" and "&Abbrechen" always in view.
//
// Keys: typing filters (see FilterPickerEntries); Up, Down, Page Up and Page
// Down move in the list also from the filter field; Enter (or a double click)
// copies the chosen address to the clipboard and closes; Escape closes.
#pragma once

#include "tarnpost/app/AddressPicker.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QTreeView;

namespace tarnpost {

class PickerModel;

class AddressPickerDialog final : public QDialog {
    Q_OBJECT
public:
    explicit AddressPickerDialog(QWidget* parent = nullptr);
    ~AddressPickerDialog() override;

    // The addresses to offer (the filter stays as typed).
    void SetEntries(QList<PickerEntry> entries);
    // Shows the picker near `position` (kept on its screen), the filter
    // field emptied and focused.
    void Open(const QPoint& position);

    [[nodiscard]] QLineEdit* FilterField() const { return filter_; }
    [[nodiscard]] QTreeView* List() const { return list_; }

    // How many entries a menu can show on the screen at `position`.
    [[nodiscard]] static int MenuRowsThatFit(const QPoint& position);

signals:
    // The address is on the clipboard.
    void addressCopied(const QString& address);
    void openRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Refilter();
    void SelectFirstRow();
    void ChooseCurrent();

    QLineEdit* filter_;
    QTreeView* list_;
    QLabel* count_;
    PickerModel* model_;
};

} // namespace tarnpost
