#include "HeaderFields.h"

#include "marelkon/BlankTrim.h"
#include "marelkon/NumberFormat.h"

#include <QStringList>

#include <limits>

namespace kontoblick {

std::optional<QString> HeaderValue(const QString& line, const QString& name) {
    const QString key = name + QStringLiteral(": ");
    if (!line.startsWith(key, Qt::CaseInsensitive)) {
        return std::nullopt;
    }
    return marelkon::TrimBlanks(line.mid(key.size()));
}

QString ExtractAddress(const QString& value) {
    const QStringList pieces = value.split(u' ');
    for (const QString& piece : pieces) {
        if (piece.contains(u'@')) {
            QString address = piece;
            address.remove(u'>');
            address.remove(u'<');
            return address;
        }
    }
    return value;
}

QString SortKeyText(qint64 value) {
    constexpr qint64 kLargest = std::numeric_limits<qint32>::max();
    return marelkon::HexPadded(static_cast<qint32>(qBound<qint64>(0, value, kLargest)), 8);
}

} // namespace kontoblick
