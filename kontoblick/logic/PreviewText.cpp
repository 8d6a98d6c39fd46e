#include "PreviewText.h"

#include "HeaderDecoding.h"
#include "marelkon/TextConstants.h"

#include <QStringList>

namespace kontoblick {

QString PreviewText(const QString& reply) {
    QStringList lines = reply.split(marelkon::kCRLF);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].startsWith(QStringLiteral(".."))) {
            lines[i].remove(0, 1);
        }
    }
    const QString status = lines.isEmpty() ? QString() : lines.takeFirst();
    const QStringList unfolded = UnfoldHeaderLines(lines);
    QStringList shown{ReplaceControlCharacters(TextFromWire(status), true)};
    shown.reserve(unfolded.size() + 1);
    bool inHead = true;
    for (const QString& line : unfolded) {
        inHead = inHead && !line.isEmpty();
        shown.append(inHead ? DecodeHeaderText(line)
                            : ReplaceControlCharacters(TextFromWire(line), true));
    }
    return shown.join(marelkon::kCRLF);
}

} // namespace kontoblick
