#include "install/progress.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace orvanta {

std::int32_t roundHalfEven(long double value) {
    // nearbyintl follows the current rounding mode, which the program never
    // changes from round-to-nearest-even.
    const long double rounded = std::nearbyintl(value);
    if (!(rounded >= static_cast<long double>(std::numeric_limits<std::int32_t>::min())))
        return std::numeric_limits<std::int32_t>::min();
    if (rounded > static_cast<long double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(rounded);
}

std::int32_t progressPercent(std::int32_t done, std::int32_t total) {
    // Quotient first, then the scale, as the bar has always computed it.
    const long double quotient = static_cast<long double>(done) / static_cast<long double>(total);
    return roundHalfEven(quotient * 100.0L);
}

std::int32_t progressFill(std::int32_t done, std::int32_t total, std::int32_t barWidth) {
    const long double quotient = static_cast<long double>(done) / static_cast<long double>(total);
    return roundHalfEven(quotient * static_cast<long double>(barWidth));
}

void advance(ProgressCounters &progress, Host &host, std::int32_t units) {
    // 32-bit wrap-around instead of undefined overflow; the run keeps totals
    // well inside the range.
    progress.done = static_cast<std::int32_t>(static_cast<std::uint32_t>(progress.done) +
                                              static_cast<std::uint32_t>(units));
    if (progress.total <= 0)
        return;
    const std::int32_t percent = progressPercent(progress.done, progress.total);
    if (percent == progress.lastPercent)
        return;
    progress.lastPercent = percent;
    host.showProgress(percent, progress.done, progress.total);
}

} // namespace orvanta
