/*
 * Rate-limits repeated warnings per kind. Each kind keeps the time of its last printed line and a
 * count of lines dropped since then, under one mutex shared by all callers. The actual logging
 * happens after the lock is released.
 */
#include "dienst/Log.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>

namespace tarnpost::service {
Q_LOGGING_CATEGORY(lcDienst, "tarnpost.dienst")

namespace {

constexpr qint64 kQuietMs = 1'000;

struct Repeats {
    QElapsedTimer last;
    int leftOut = 0;
};

} // namespace

void ThrottledWarning(const char* kind, const QString& text) {
    static QMutex mutex;
    static QHash<QByteArray, Repeats> repeats;
    int leftOut = 0;
    {
        const QMutexLocker lock(&mutex);
        Repeats& entry = repeats[QByteArray(kind)];
        // Measured from the last printed line, not from the last call: a kind warned every 100 ms
        // still prints about once a second.
        if (entry.last.isValid() && entry.last.elapsed() < kQuietMs) {
            ++entry.leftOut;
            return;
        }
        entry.last.start();
        leftOut = std::exchange(entry.leftOut, 0);
    }
    if (leftOut > 0) {
        qCWarning(lcDienst).noquote()
            << text << QStringLiteral("(%1 gleiche Meldungen ausgelassen)").arg(leftOut);
    } else {
        qCWarning(lcDienst).noquote() << text;
    }
}

} // namespace tarnpost::service
