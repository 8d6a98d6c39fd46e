/*
 * Presents a `QCheckBox` as an `AutostartCheckBox`: the value is 1 or 0 and the tag is held here.
 * Each `toggled` signal runs `ApplyAutostartBox`. The adapter is the check box's child and is
 * deleted with it.
 */
#include "marelkon/AutostartCheckBoxAdapter.h"

#include <QCheckBox>

namespace marelkon {

AutostartCheckBoxAdapter::AutostartCheckBoxAdapter(QCheckBox* checkBox)
    : QObject(checkBox)
    , checkBox_(checkBox) {
    connect(checkBox_, &QCheckBox::toggled, this, [this] { ApplyAutostartBox(*this); });
}

int AutostartCheckBoxAdapter::Value() const {
    return checkBox_->isChecked() ? 1 : 0;
}

void AutostartCheckBoxAdapter::SetValue(int value) {
    // Qt emits `toggled` only on a real state change, so setting the same state runs nothing.
    checkBox_->setChecked(value != 0);
}

QString AutostartCheckBoxAdapter::Tag() const {
    return tag_;
}

void AutostartCheckBoxAdapter::SetTag(const QString& tag) {
    tag_ = tag;
}

} // namespace marelkon
