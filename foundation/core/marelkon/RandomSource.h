// Seam: the program's one pseudo-random generator, uniform in [0, 1) and
// reseeded from the clock when the program starts and whenever a text is
// scrambled. Tests install a scripted source to make results reproducible.
#pragma once

#include "marelkon/Services.h"

#include <QString>

#include <random>

namespace marelkon {

class RandomSource {
public:
    static constexpr const char* kSeamName = "RandomSource";
    virtual ~RandomSource() = default;
    // A number uniform in [0, 1).
    virtual double Next() = 0;
    // Reseeds from the time of day (seconds since midnight).
    virtual void ReseedFromClock() = 0;
};

class ClockSeededRandom final : public RandomSource {
public:
    ClockSeededRandom();
    double Next() override;
    void ReseedFromClock() override;

private:
    std::mt19937 engine_;
};

template <>
RandomSource* DefaultService<RandomSource>();

// `count` random decimal digits (round(r * 9 + 48), ties to even, so "0" and
// "9" come up half as often as the others); empty for count <= 0.
[[nodiscard]] QString RandomDigits(int count);

} // namespace marelkon
