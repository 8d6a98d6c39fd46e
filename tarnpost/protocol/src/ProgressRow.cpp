/*
 * Maps a progress value to a row length: NaN or negative gives an empty row, values up to 2 give
 * 2, values from kWidth up give kWidth, and values between are truncated.
 */
#include "tarnpost/protocol/ProgressRow.h"

#include <cmath>

namespace tarnpost {

ProgressRow ProgressRowFor(float x) {
    if (std::isnan(x) || x < 0.0F) {
        return {};
    }
    if (x <= 2.0F) {
        return {2};
    }
    if (x >= static_cast<float>(ProgressRow::kWidth)) {
        return {ProgressRow::kWidth};
    }
    return {static_cast<int>(x)};
}

} // namespace tarnpost
