#include "ProtocolLog.h"

#include "marelkon/NumberFormat.h"
#include "marelkon/TextConstants.h"

namespace kontoblick {

QString ProtocolLog::TrimNotice() {
    return QStringLiteral("[Protokoll auf ca. ") +
           marelkon::FormatByteSize(static_cast<double>(kMaxLength), 0, false) +
           QStringLiteral(" gekürzt ...]") + marelkon::kCRLF;
}

void ProtocolLog::Append(const QString& text, LogColour colour) {
    text_ += text;
    host_.AppendLogText(text, colour);
    if (text_.size() <= kMaxLength) {
        return;
    }
    // Each cut replaces the first kCutLength characters (an earlier notice
    // included) by the notice. One cut per append would let a single large
    // arrival grow the log without bound, so cut as often as needed - done at
    // once: after k cuts the notice is followed by the text from position
    // k * kCutLength - (k - 1) * notice length on.
    const QString notice = TrimNotice();
    const qsizetype shrinkPerCut = kCutLength - notice.size();
    const qsizetype excess = text_.size() - kMaxLength;
    const qsizetype cuts = (excess + shrinkPerCut - 1) / shrinkPerCut;
    const qsizetype removedLength = cuts * kCutLength - (cuts - 1) * notice.size();
    const QString removed = text_.left(removedLength);
    text_.replace(0, removedLength, notice);
    host_.ReplaceLogStart(removed, notice);
}

} // namespace kontoblick
