#pragma once
// Progress counting for the extraction: the counters are the run's own, the
// host shows the whole-number percentage whenever it changes.

#include <cstdint>

#include "install/host.h"

namespace orvanta {

// What the bar counts: the decoded bytes written to the staging file and a
// unit per file split, out of total; lastPercent is the one last shown.
struct ProgressCounters {
    std::int32_t done = 0;
    std::int32_t total = 0;
    std::int32_t fileUnit = 0;
    std::int32_t lastPercent = 0;
};

// Nearest integer, an exact half going to the even neighbour, computed in
// the widest floating type (80-bit extended on x86).
std::int32_t roundHalfEven(long double value);

// Nearest integer to done / total * 100; total must be positive.
std::int32_t progressPercent(std::int32_t done, std::int32_t total);
// Nearest integer to done / total * barWidth; total must be positive.
std::int32_t progressFill(std::int32_t done, std::int32_t total, std::int32_t barWidth);

// Adds units to done; when the percentage differs from the one last shown,
// records it and has the host show it. With a total of 0 or less nothing is
// shown.
void advance(ProgressCounters &progress, Host &host, std::int32_t units);

} // namespace orvanta
