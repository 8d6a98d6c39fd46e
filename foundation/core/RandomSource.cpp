/*
 * Supplies the default RandomSource, a std::mt19937 seeded from the seconds since local midnight,
 * and builds strings of random decimal digits from whichever RandomSource the service lookup
 * returns.
 */
#include "marelkon/RandomSource.h"

#include "marelkon/NumberConversion.h"

#include <QTime>

namespace marelkon {

namespace {

std::mt19937::result_type SecondsSinceMidnight() {
    // The seed ranges over 0 to 86399, so engines seeded within the same second produce the same
    // sequence.
    return static_cast<std::mt19937::result_type>(QTime::currentTime().msecsSinceStartOfDay() /
                                                  1000);
}

} // namespace

ClockSeededRandom::ClockSeededRandom()
    : engine_(SecondsSinceMidnight()) {}

double ClockSeededRandom::Next() {
    // 32 random bits scaled into [0, 1); never reaches 1.
    return static_cast<double>(engine_()) / 4294967296.0;
}

void ClockSeededRandom::ReseedFromClock() {
    engine_.seed(SecondsSinceMidnight());
}

template <>
RandomSource* DefaultService<RandomSource>() {
    static ClockSeededRandom instance;
    return &instance;
}

QString RandomDigits(int count) {
    QString digits;
    RandomSource& random = Service<RandomSource>();
    for (int i = 0; i < count; ++i) {
        // Next() lies in [0, 1), so the product lies in [48, 57) and rounds to 48 through 57, the
        // codes of '0' to '9'; a count of zero or less gives an empty string.
        digits += QChar(static_cast<char16_t>(RoundHalfEven(random.Next() * 9 + 48)));
    }
    return digits;
}

} // namespace marelkon
