#include "ScanPipeline.h"

#include "marelkon/TextConstants.h"

#include <algorithm>

namespace kontoblick {

void ScanPipeline::Start(qint64 count, int window, int maxWindow) {
    ahead_.clear();
    count_ = std::max<qint64>(count, 0);
    number_ = 1;
    nextIsTop_ = false;
    window_ = std::max(window, 2);
    maxWindow_ = std::max(maxWindow, window_);
    replies_ = 0;
    replyLength_ = 0;
    active_ = true;
}

void ScanPipeline::ReplyTaken(qsizetype length) {
    ++replies_;
    replyLength_ += length;
    if (window_ >= maxWindow_) {
        return;
    }
    // A LIST and a TOP alternate: the average of the two is what one command
    // in flight costs.
    const qint64 average = std::max<qint64>(replyLength_ / replies_, 1);
    const qint64 affordable = kMaxBytesInFlight / average;
    if (window_ < affordable) {
        ++window_;
    }
}

void ScanPipeline::Stop() {
    ahead_.clear();
    active_ = false;
}

QString ScanPipeline::Refill() {
    // One command is always issued and awaiting its reply besides those
    // sent ahead.
    const auto room = static_cast<size_t>(window_ - 1);
    // A quarter of the window at least, so the commands go out in a few
    // writes, not one write per reply.
    if (!active_ || ahead_.size() + std::max<size_t>(room / 4, 1) > room) {
        return {};
    }
    QString batch;
    while (ahead_.size() < room) {
        QString command;
        if (nextIsTop_) {
            if (number_ > count_) {
                break;
            }
            command = QStringLiteral("TOP ") + QString::number(number_) + QStringLiteral(" 0");
            ++number_;
        } else {
            if (number_ > count_ + 1) {
                break;
            }
            command = QStringLiteral("LIST ") + QString::number(number_);
        }
        nextIsTop_ = !nextIsTop_;
        command += marelkon::kCRLF;
        batch += command;
        ahead_.push_back(std::move(command));
    }
    return batch;
}

bool ScanPipeline::Take(const QString& command) {
    if (ahead_.empty() || ahead_.front() != command) {
        return false;
    }
    ahead_.pop_front();
    return true;
}

std::deque<QString> ScanPipeline::Abandon() {
    active_ = false;
    return std::exchange(ahead_, {});
}

} // namespace kontoblick
