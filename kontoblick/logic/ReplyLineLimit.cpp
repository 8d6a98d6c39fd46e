#include "ReplyLineLimit.h"

namespace kontoblick {

qsizetype ReplyLineLimit::Take(QStringView text) {
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype lineFeed = text.indexOf(u'\n', start);
        const qsizetype end = lineFeed < 0 ? text.size() : lineFeed + 1;
        lineLength_ += end - start;
        const qsizetype limit = inStatusLine_ ? kMaxStatusLine : kMaxDataLine;
        if (lineLength_ > limit) {
            return limit;
        }
        if (lineFeed < 0) {
            break;
        }
        lineLength_ = 0;
        inStatusLine_ = false;
        start = end;
    }
    return 0;
}

} // namespace kontoblick
