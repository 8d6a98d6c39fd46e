// Random numbers for tests: the values given, in order; 0 once they run out.
#pragma once

#include "marelkon/RandomSource.h"

#include <deque>
#include <initializer_list>

namespace marelkon::testing {

class ScriptedRandom final : public RandomSource {
public:
    ScriptedRandom() = default;
    ScriptedRandom(std::initializer_list<double> values)
        : values_(values) {}
    void Queue(double value) { values_.push_back(value); }
    double Next() override {
        if (values_.empty()) {
            return 0.0;
        }
        const double value = values_.front();
        values_.pop_front();
        return value;
    }
    void ReseedFromClock() override { ++reseeds; }
    int reseeds = 0;

private:
    std::deque<double> values_;
};

} // namespace marelkon::testing
