// The autostart check box of a window, as InitAutostartBox and
// ApplyAutostartBox see it: every change of its state, by the user or by
// code, runs ApplyAutostartBox, like the classic box's click handler.
#pragma once

#include "marelkon/Autostart.h"

#include <QObject>

class QCheckBox;

namespace marelkon {

class AutostartCheckBoxAdapter final : public QObject, public AutostartCheckBox {
    Q_OBJECT
public:
    explicit AutostartCheckBoxAdapter(QCheckBox* checkBox);
    int Value() const override;
    void SetValue(int value) override;
    QString Tag() const override;
    void SetTag(const QString& tag) override;

private:
    QCheckBox* checkBox_;
    QString tag_;
};

} // namespace marelkon
