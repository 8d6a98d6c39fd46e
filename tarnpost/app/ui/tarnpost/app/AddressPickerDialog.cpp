/*
 * Shows a dialog that lists picker entries through PickerModel, a two-column table model that
 * keeps every entry plus a list of indexes of those that pass the filter. Each change of the
 * filter text runs Refilter, which resets the model through FilterPickerEntries, selects the first
 * row while the dialog is visible and updates the count label. The dialog filters key presses of
 * both the field and the list: Enter copies the current address to the clipboard, accepts and
 * emits addressCopied, and arrow and page keys typed in the field are passed to the list. Open
 * empties the filter, keeps the dialog inside the screen's free area and focuses the field.
 */
#include "tarnpost/app/AddressPickerDialog.h"

#include "marelkon/Clipboard.h"

#include <QAbstractTableModel>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace tarnpost {

// The filtered entries as two columns: address and purpose note.
class PickerModel final : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Reapplying the stored filter rebuilds shown_ for the new entries, whose old indexes could
    // point past the end of the new list.
    void SetEntries(QList<PickerEntry> entries) {
        entries_ = std::move(entries);
        Filter(filter_);
    }
    void Filter(const QString& filter) {
        filter_ = filter;
        // The reset tells views that every index they hold is gone before shown_ is replaced.
        beginResetModel();
        // shown_ holds positions in entries_, so every row lookup goes through it.
        shown_ = FilterPickerEntries(entries_, filter);
        endResetModel();
    }
    [[nodiscard]] qsizetype Total() const { return entries_.size(); }
    // An invalid current index gives row -1 and so an empty string, which ChooseCurrent takes as
    // "nothing chosen".
    [[nodiscard]] QString AddressAt(int row) const {
        return row >= 0 && row < shown_.size() ? entries_.at(shown_.at(row)).address : QString();
    }

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(shown_.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override {
        // The accessible text is the same as the shown text, so a screen reader reads each cell as
        // it appears.
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)) {
            return {};
        }
        const PickerEntry& entry = entries_.at(shown_.at(index.row()));
        return index.column() == 0 ? entry.address : entry.note;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
            return {};
        }
        return section == 0 ? QStringLiteral("Adresse") : QStringLiteral("Verwendungszweck");
    }

private:
    QList<PickerEntry> entries_;
    QList<int> shown_;
    QString filter_;
};

AddressPickerDialog::AddressPickerDialog(QWidget* parent)
    : QDialog(parent)
    , filter_(new QLineEdit(this))
    , list_(new QTreeView(this))
    , count_(new QLabel(this))
    , model_(new PickerModel(this)) {
    setObjectName(QStringLiteral("AddressPicker"));
    setWindowTitle(QStringLiteral("TarnP@st - Adresse wählen"));
    setAccessibleName(QStringLiteral("Adresse wählen"));

    auto* filterLabel =
        new QLabel(QStringLiteral("&Suchen (Adresse oder Verwendungszweck):"), this);
    filterLabel->setBuddy(filter_);
    filter_->setObjectName(QStringLiteral("PickerFilter"));
    filter_->setAccessibleName(QStringLiteral("Adresse oder Verwendungszweck suchen"));
    filter_->setClearButtonEnabled(true);
    // With the filter installed, eventFilter sees the field's key presses before the field does.
    filter_->installEventFilter(this);

    list_->setObjectName(QStringLiteral("PickerList"));
    list_->setAccessibleName(QStringLiteral("Adressen"));
    list_->setModel(model_);
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true); // ten thousand rows stay quick
    list_->setAllColumnsShowFocus(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->header()->setStretchLastSection(true);
    list_->header()->resizeSection(0, 280);
    list_->installEventFilter(this);
    count_->setObjectName(QStringLiteral("PickerCount"));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* open = buttons->addButton(QStringLiteral("&Öffnen"), QDialogButtonBox::ActionRole);
    open->setObjectName(QStringLiteral("PickerOpen"));
    QPushButton* cancel =
        buttons->addButton(QStringLiteral("&Abbrechen"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("PickerCancel"));
    // Enter belongs to the list's choice, not to a button.
    open->setAutoDefault(false);
    cancel->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(filterLabel);
    layout->addWidget(filter_);
    layout->addWidget(list_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(count_, 1);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);
    resize(560, 420);

    connect(filter_, &QLineEdit::textChanged, this, &AddressPickerDialog::Refilter);
    connect(list_, &QTreeView::activated, this, &AddressPickerDialog::ChooseCurrent);
    // The dialog closes first, so it is already hidden when openRequested reaches its receivers;
    // the result is a rejection, not an accepted choice.
    connect(open, &QPushButton::clicked, this, [this] {
        reject();
        emit openRequested();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

AddressPickerDialog::~AddressPickerDialog() = default;

void AddressPickerDialog::SetEntries(QList<PickerEntry> entries) {
    model_->SetEntries(std::move(entries));
    Refilter();
}

void AddressPickerDialog::Open(const QPoint& position) {
    filter_->clear();
    Refilter();
    // screenAt gives null for a point on no screen; then the primary screen is used, and with no
    // screen at all the dialog stays where it was.
    QScreen* screen = QGuiApplication::screenAt(position);
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen != nullptr) {
        const QRect room = screen->availableGeometry();
        // Example: at (1800, 900) with size 560x420 on a 1920x1080 area, the right edge 2359 is
        // pulled to 1919 and the bottom 1319 to 1079, so the top left becomes (1360, 660). The
        // left and top clamps come last, so a dialog larger than the area keeps its top left
        // corner visible.
        QRect place(position, size());
        place.moveRight(std::min(place.right(), room.right()));
        place.moveBottom(std::min(place.bottom(), room.bottom()));
        place.moveLeft(std::max(place.left(), room.left()));
        place.moveTop(std::max(place.top(), room.top()));
        move(place.topLeft());
    }
    show();
    raise();
    activateWindow();
    filter_->setFocus();
    // Refilter above ran while the dialog was hidden and selected nothing; the first row is
    // selected now that it is shown.
    SelectFirstRow();
}

int AddressPickerDialog::MenuRowsThatFit(const QPoint& position) {
    QScreen* screen = QGuiApplication::screenAt(position);
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    // A throwaway menu with one sample action measures the row height and the frame around it.
    // Example: a row of 22 and a size hint of 30 give a frame of 8; a free height of 1040 then
    // gives (1040 - 8) / 22 = 46 rows. The lower bound of 1 keeps the division defined.
    QMenu probe;
    QAction* action = probe.addAction(QStringLiteral("adresse@tarnpost.example"));
    const int rowHeight = std::max(1, probe.actionGeometry(action).height());
    const int frame = probe.sizeHint().height() - rowHeight;
    const int height = screen != nullptr ? screen->availableGeometry().height() : 600;
    return std::max(0, (height - frame) / rowHeight);
}

void AddressPickerDialog::Refilter() {
    model_->Filter(filter_->text());
    const int shown = model_->rowCount({});
    // A view tells screen readers that its current row has the focus, even
    // while it is hidden: the picker, refilled after every list reply, would
    // talk over what the user does in the window.
    if (isVisible()) {
        SelectFirstRow();
    }
    // For example "3 von 120 Adressen": rows shown, then all entries.
    count_->setText(QStringLiteral("%1 von %2 Adressen").arg(shown).arg(model_->Total()));
}

void AddressPickerDialog::SelectFirstRow() {
    // With no rows the current index stays invalid after the reset, so Enter chooses nothing.
    if (model_->rowCount({}) > 0) {
        list_->setCurrentIndex(model_->index(0, 0));
    }
}

void AddressPickerDialog::ChooseCurrent() {
    const QString address = model_->AddressAt(list_->currentIndex().row());
    if (address.isEmpty()) {
        return;
    }
    // The address is on the clipboard and the dialog closed before addressCopied is emitted. An
    // empty address returned above and left the dialog open.
    marelkon::PutOnClipboard(address);
    accept();
    emit addressCopied(address);
}

bool AddressPickerDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return QDialog::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    // Enter is taken from both the field and the list, so neither the line edit nor a button
    // reacts to it.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ChooseCurrent();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (watched == filter_) {
            // Moving in the list while the typing goes on in the field.
            QKeyEvent copy(key->type(), key->key(), key->modifiers());
            // The list's own filter sees this copy too, but with the list as the watched object it
            // falls through, so the key is not sent again.
            QCoreApplication::sendEvent(list_, &copy);
            return true;
        }
        // Keys pressed in the list itself go on to the view's own handling.
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tarnpost
