// Runs `act` on the address-created notice once it is shown modally, and
// counts the notices seen. The timer lives only as long as this object, so
// nothing is left to fire later.
#pragma once

#include "tarnpost/app/StartInfoDialog.h"

#include <QApplication>
#include <QTimer>

#include <functional>

namespace tarnpost::testing {

class NoticeCloser {
public:
    explicit NoticeCloser(std::function<void(StartInfoDialog*)> act)
        : act_(std::move(act)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<StartInfoDialog*>(QApplication::activeModalWidget())) {
                ++shown;
                act_(dialog);
            }
        });
        timer_.start(10);
    }
    int shown = 0;

private:
    std::function<void(StartInfoDialog*)> act_;
    QTimer timer_;
};

} // namespace tarnpost::testing
