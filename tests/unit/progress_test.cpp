/*
 * Checks the arithmetic behind a progress bar and the rule for when to redraw it. Halves round to
 * the even neighbour, and the percentage and the fill in bar units both come from done, total and
 * that rounding. Advancing adds units to a counter and calls the host when the rounded percentage
 * changes. The first two tests are tables of independent calls, while the last two keep one
 * ProgressCounters across several calls, so a step's expectation depends on the steps before it.
 */
#include "install/progress.h"

#include <gtest/gtest.h>

#include "scripted_host.h"

namespace orvanta {
namespace {

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
    const struct {
        long double value;
        // Values beyond 32 bits are expected to clamp to the nearest limit: 1e12 gives 2147483647.
        std::int32_t expected;
    } cases[] = {
        {0.5L, 0},       {1.5L, 2},    {2.5L, 2},   {3.5L, 4},           {-0.5L, 0},
        {-1.5L, -2},     {-2.5L, -2},  {12.5L, 12}, {2.49999L, 2},       {2.50001L, 3},
        {-2.50001L, -3}, {99.5L, 100}, {7.0L, 7},   {1e12L, 2147483647}, {-1e12L, -2147483647 - 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(roundHalfEven(c.value), c.expected) << static_cast<double>(c.value);
}

// The fill is rounded from the ratio itself, not from the rounded percentage. For 2 of 3 at width
// 250 it is 166.67, so 167; going through 67 % would give 167.5 and round to 168.
TEST(Progress, PercentAndFill) {
    const struct {
        std::int32_t done, total, barWidth;
        std::int32_t percent, fill;
    } cases[] = {
        {0, 10, 300, 0, 0},
        {1, 8, 100, 12, 12}, // 12.5 both ways
        {3, 8, 100, 38, 38}, // 37.5
        {5, 8, 100, 62, 62}, // 62.5
        {1, 2, 101, 50, 50}, // fill 50.5
        {1, 2, 103, 50, 52}, // fill 51.5
        {1, 3, 100, 33, 33},
        {2, 3, 250, 67, 167}, // 166.67
        {10, 10, 277, 100, 277},
        {-1, 8, 100, -12, -12},
        {3999955, 3999955, 320, 100, 320},
        {3000000, 3999955, 320, 75, 240},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.done << "/" << c.total << " width " << c.barWidth);
        EXPECT_EQ(progressPercent(c.done, c.total), c.percent);
        EXPECT_EQ(progressFill(c.done, c.total, c.barWidth), c.fill);
    }
}

TEST(Progress, AdvanceShowsOnlyWhenThePercentageChanges) {
    // The first step reaches 0.4 % and expects no call, so lastPercent has to start at 0.
    ProgressCounters progress;
    progress.total = 1000;
    test::ScriptedHost host;
    const struct {
        std::int32_t units;
        std::int32_t done;
        bool shows;
        std::int32_t percent;
    } steps[] = {
        {4, 4, false, 0}, // 0.4 %
        {1, 5, false, 0}, // 0.5 % rounds to the even 0
        {1, 6, true, 1},       {0, 6, false, 1},  {3, 9, false, 1},
        {10, 19, true, 2},     {-19, 0, true, 0}, // a negative count lowers the bar
        {995, 995, true, 100},                    // 99.5 %
        {5, 1000, false, 100},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(testing::Message() << "advance " << step.units << " to " << step.done);
        const std::size_t shownBefore = host.shown.size();
        advance(progress, host, step.units);
        EXPECT_EQ(progress.done, step.done);
        EXPECT_EQ(progress.lastPercent, step.percent);
        // Fatal on a mismatch, so back() below is not reached on an empty list.
        ASSERT_EQ(host.shown.size(), shownBefore + (step.shows ? 1 : 0));
        if (step.shows) {
            EXPECT_EQ(host.shown.back().percent, step.percent);
            EXPECT_EQ(host.shown.back().done, step.done);
            EXPECT_EQ(host.shown.back().total, 1000);
        }
    }
}

TEST(Progress, AdvanceWithoutAPositiveTotalCountsButShowsNothing) {
    // With no positive total there is no percentage to compute, yet the count must still run: 7 -
    // 2 leaves 5.
    for (const std::int32_t total : {0, -5}) {
        ProgressCounters progress;
        progress.total = total;
        progress.lastPercent = 0;
        test::ScriptedHost host;
        advance(progress, host, 7);
        advance(progress, host, -2);
        EXPECT_EQ(progress.done, 5);
        EXPECT_EQ(progress.lastPercent, 0);
        EXPECT_TRUE(host.shown.empty());
    }
}

} // namespace
} // namespace orvanta
