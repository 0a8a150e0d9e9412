/*
 * Pins the arithmetic behind the installer's drawing and layout with exact numbers: background
 * gradients, title shadows, window centring, button rows, text growth and the progress bar. Most
 * tests walk a table of inputs and expected results, and the values are picked where integer
 * division, rounding or a minimum changes the answer. The button tests also tie functions
 * together: a width from neededLabelWidth or dialogWidthForRow is passed to layoutButtonRow to see
 * that both sides agree. No window or screen is needed, as sizes and measures are passed in as
 * plain numbers.
 */
#include "ui/geometry/ui_geometry.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

TEST(Gradient, BlackToBlueOver768RowsRisesEveryThreeRowsAndEndsPureBlue) {
    const auto top = colourRef(0, 0, 0);
    const auto bottom = colourRef(0, 0, 255);
    // The step count is the largest channel difference, 255, and 768 / 255 truncates to 3 rows a
    // step.
    const GradientPlan plan = planGradient(top, bottom, 768);
    EXPECT_EQ(plan.steps, 255);
    EXPECT_EQ(plan.rowsPerStep, 3);

    const auto rows = gradientRowColours(top, bottom, 768);
    ASSERT_EQ(rows.size(), 768u);
    for (int y = 0; y < 768; ++y) {
        // 255 steps of 3 rows fill rows 0 to 764, the last of them at blue 254. Rows 765 to 767
        // are left over and take the bottom colour, which the division already gives as 255.
        const int expectedBlue = std::min(y / 3, 255);
        ASSERT_EQ(rows[static_cast<std::size_t>(y)], colourRef(0, 0, expectedBlue)) << "row " << y;
    }
    EXPECT_EQ(rows[764], colourRef(0, 0, 254));
    for (int y = 765; y < 768; ++y)
        EXPECT_EQ(rows[static_cast<std::size_t>(y)], bottom) << "row " << y;
}

TEST(Gradient, EdgeShapes) {
    struct Case {
        const char *what;
        std::uint32_t top, bottom;
        std::int32_t height;
        int steps, rowsPerStep;
        std::uint32_t firstRow, lastRow;
    };
    // The plan divides height by steps and drops the remainder. One step over 480 rows keeps the
    // top colour throughout. 100 rows for 255 steps give 0 rows a step, yet the colour still moves
    // one step a row and ends at 99. 200 steps over 200 rows end on red 200 - 199 = 1, with green
    // long since stopped at 4. 30 rows for 7 steps give 4 each, and the two rows after the 28th
    // show the target.
    const Case cases[] = {
        {"equal colours: one solid fill", colourRef(10, 20, 30), colourRef(10, 20, 30), 600, 0, 0,
         colourRef(10, 20, 30), colourRef(10, 20, 30)},
        {"one step in one channel: the bottom colour never shows", colourRef(0, 0, 0),
         colourRef(0, 1, 0), 480, 1, 480, colourRef(0, 0, 0), colourRef(0, 0, 0)},
        {"more steps than rows: one step per row, stopping short", colourRef(0, 0, 0),
         colourRef(255, 0, 0), 100, 255, 0, colourRef(0, 0, 0), colourRef(99, 0, 0)},
        {"channels move together and stop at their own targets", colourRef(200, 0, 50),
         colourRef(0, 4, 50), 200, 200, 1, colourRef(200, 0, 50), colourRef(1, 4, 50)},
        {"remaining rows take the target colour", colourRef(0, 0, 0), colourRef(0, 7, 0), 30, 7, 4,
         colourRef(0, 0, 0), colourRef(0, 7, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const GradientPlan plan = planGradient(c.top, c.bottom, c.height);
        EXPECT_EQ(plan.steps, c.steps);
        EXPECT_EQ(plan.rowsPerStep, c.rowsPerStep);
        const auto rows = gradientRowColours(c.top, c.bottom, c.height);
        // A wrong size must stop the test here, because front and back on an empty vector are
        // undefined.
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.height));
        EXPECT_EQ(rows.front(), c.firstRow);
        EXPECT_EQ(rows.back(), c.lastRow);
    }
}

TEST(Gradient, MixedDirectionsReachTargetAfterStepsTimesRowsPerStep) {
    // red falls by 3, blue rises by 6: six steps of two rows each.
    const auto rows = gradientRowColours(colourRef(3, 9, 0), colourRef(0, 9, 6), 13);
    // Blue's difference of 6 sets the steps, and 13 / 6 gives two rows each. Red reaches 0 at row
    // 6 and stays there while blue goes on; row 12, the first after 6 x 2, is the target itself.
    const std::uint32_t expected[] = {colourRef(3, 9, 0), colourRef(3, 9, 0), colourRef(2, 9, 1),
                                      colourRef(2, 9, 1), colourRef(1, 9, 2), colourRef(1, 9, 2),
                                      colourRef(0, 9, 3), colourRef(0, 9, 3), colourRef(0, 9, 4),
                                      colourRef(0, 9, 4), colourRef(0, 9, 5), colourRef(0, 9, 5),
                                      colourRef(0, 9, 6)};
    ASSERT_EQ(rows.size(), std::size(expected));
    for (std::size_t y = 0; y < rows.size(); ++y)
        EXPECT_EQ(rows[y], expected[y]) << "row " << y;
}

TEST(TitleShadow, WeightedLuminanceDecidesBetweenWhiteAndBlack) {
    struct Case {
        int red, green, blue;
        std::int32_t luminance;
        std::uint32_t shadow;
    };
    // The weights are 0.30 red, 0.59 green and 0.11 blue, so yellow gives 255 x 0.89 = 226.95. A
    // rounded luminance of 128 or more takes a black shadow, and 127 or less a white one. The two
    // cases near 127.5 fall on opposite sides of that line, so a change in the precision or order
    // of the sum can flip the colour.
    const Case cases[] = {
        {255, 255, 0, 227, COLOUR_BLACK},   // 226.95
        {0, 0, 255, 28, COLOUR_WHITE},      // 28.05
        {255, 0, 0, 76, COLOUR_WHITE},      // 76.5, half to even
        {128, 128, 128, 128, COLOUR_BLACK}, // threshold itself
        {127, 127, 127, 127, COLOUR_WHITE},
        {0, 190, 140, 128, COLOUR_BLACK},  // exactly 127.5 in extended precision
        {255, 43, 233, 127, COLOUR_WHITE}, // exact sum 127.5, extended sum just below
        {0, 0, 0, 0, COLOUR_WHITE},
        {255, 255, 255, 255, COLOUR_BLACK},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.red << "," << c.green << "," << c.blue);
        const auto title = colourRef(c.red, c.green, c.blue);
        EXPECT_EQ(titleLuminance(title), c.luminance);
        EXPECT_EQ(titleShadowColour(title), c.shadow);
    }
}

TEST(Centring, UsesHalfScreenLessHalfWindowWithTruncatingDivision) {
    struct Case {
        std::int32_t screenWidth, screenHeight;
        Rect window;
        Point expected;
    };
    // Each half is cut before the subtraction. The first window is 333 wide, so x is 512 - 166 =
    // 346, where halving the difference 691 would give 345. Only the window's size counts, not
    // where it stands, and one larger than the screen gets a negative position instead of being
    // held at 0.
    const Case cases[] = {
        {1024, 768, {6, 15, 339, 148}, {512 - 166, 384 - 66}},
        {1024, 768, {-50, -40, 51, 61}, {512 - 50, 384 - 50}},
        {800, 600, {0, 0, 1001, 700}, {400 - 500, 300 - 350}},
        {1, 1, {0, 0, 3, 3}, {0 - 1, 0 - 1}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(centredPosition(c.screenWidth, c.screenHeight, c.window), c.expected);
}

TEST(ButtonRow, WidthComesFromWidestMeasuredLabelLessTwenty) {
    struct Case {
        std::vector<std::optional<std::int32_t>> measured;
        std::int32_t width;
    };
    // The result is the widest measure less 20, but never under 100: 60 would give 40 and becomes
    // 100, while 150 gives 130. Labels without a measure are passed over, and a list with none at
    // all falls back to 100.
    const Case cases[] = {
        {{40, 60}, 100},
        {{150, 60}, 130},
        {{60, 300}, 280},
        {{std::nullopt, std::nullopt}, 100},
        {{std::nullopt, 150}, 130},
        {{}, 100},
    };
    for (const Case &c : cases)
        EXPECT_EQ(layoutButtonRow(BUTTONS_BOTH, c.measured, 333).width, c.width);
}

TEST(ButtonRow, ModesPickButtonsLabelsAndCentredPositions) {
    struct Case {
        int mode;
        std::int32_t dialogWidth;
        std::vector<ShownButton> expected; // id, label index, x
    };
    // Measures of 50 give the minimum width of 100. Half of 333 is 166, so a pair starts at 166 -
    // (100 + 10) = 56 and its second button at 56 + 110 = 166, while a single button starts at 166
    // - 50 = 116. The second button keeps label index 1 when shown alone. A dialog too narrow for
    // the row gives a negative x.
    const Case cases[] = {
        {BUTTONS_BOTH, 333, {{1, 0, 56}, {2, 1, 166}}},
        {BUTTONS_FIRST, 333, {{1, 0, 116}}},
        {BUTTONS_SECOND, 333, {{2, 1, 116}}},
        {BUTTONS_BOTH, 100, {{1, 0, -60}, {2, 1, 50}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", width " << c.dialogWidth);
        const ButtonRowLayout layout = layoutButtonRow(c.mode, {50, 50}, c.dialogWidth);
        // The loop below indexes both lists, so a differing count has to stop the test first.
        ASSERT_EQ(layout.buttons.size(), c.expected.size());
        for (std::size_t k = 0; k < c.expected.size(); ++k) {
            EXPECT_EQ(layout.buttons[k].id, c.expected[k].id);
            EXPECT_EQ(layout.buttons[k].labelIndex, c.expected[k].labelIndex);
            EXPECT_EQ(layout.buttons[k].x, c.expected[k].x);
        }
    }
}

TEST(ButtonRow, OddWidthHalvesTruncateAndGapIsTen) {
    // width 131 - 20 = 111, half 55: x = 200 - (110 + 10) = 80, then 80 + 121.
    const ButtonRowLayout layout = layoutButtonRow(BUTTONS_BOTH, {131, 10}, 401);
    EXPECT_EQ(layout.width, 111);
    ASSERT_EQ(layout.buttons.size(), 2u);
    EXPECT_EQ(layout.buttons[0].x, 80);
    EXPECT_EQ(layout.buttons[1].x, 201);
    // Lowering the first argument by 90 lowers the result by 90, and it passes below zero without
    // being held there.
    EXPECT_EQ(buttonRowY(400, 300), 75);
    EXPECT_EQ(buttonRowY(310, 300), -15);
}

TEST(ButtonRow, ALanguageSetsLabelGetsWhatItsOwnFontNeeds) {
    // The default font's measure stands when it is the larger.
    EXPECT_EQ(neededLabelWidth(150, 60), 150);
    // Else the button's font's measure, its padding, and the reduction that
    // layoutButtonRow takes off again.
    EXPECT_EQ(neededLabelWidth(40, 90), 90 + BUTTON_LABEL_PADDING + BUTTON_WIDTH_REDUCTION);
    // This holds only while 90 plus the padding is at least layoutButtonRow's minimum width of
    // 100.
    EXPECT_EQ(layoutButtonRow(BUTTONS_BOTH, {neededLabelWidth(40, 90), 10}, 333).width,
              90 + BUTTON_LABEL_PADDING);
}

TEST(ButtonRow, ADialogWidensOnlyForARowThatDoesNotFit) {
    struct Case {
        int mode;
        std::int32_t buttonWidth, dialogWidth, frame, expected;
    };
    // Each widened result is the smallest that fits. At 440 the pair starts at 220 - 210 = 10, and
    // 439 would give 9. At 432 the single button ends at 216 + 200 = 416, which is exactly 432 - 6
    // - 10. At 640 the odd pair starts at 320 - 310 = 10.
    const Case cases[] = {
        // 100-pixel buttons in a 333-pixel dialog fit as they are.
        {BUTTONS_BOTH, 100, 333, 6, 333},
        {BUTTONS_FIRST, 100, 333, 6, 333},
        // Two of 200: the row starts at w/2 - 210, which must be 10 or more.
        {BUTTONS_BOTH, 200, 333, 6, 440},
        // One of 400, from w/2 - 200 to w/2 + 200, which must stay 10
        // inside the client's right edge (w - 6).
        {BUTTONS_SECOND, 400, 333, 6, 432},
        // Odd widths: the halves are cut as layoutButtonRow cuts them
        // (2 x 150 + 10 before the middle, 301 + 10 + 301 in all).
        {BUTTONS_BOTH, 301, 100, 0, 640},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", width " << c.buttonWidth);
        const std::int32_t width = dialogWidthForRow(c.mode, c.buttonWidth, c.dialogWidth, c.frame);
        EXPECT_EQ(width, c.expected);
        // The row laid out in that width keeps its gap from both client edges.
        const std::int32_t measured = c.buttonWidth + BUTTON_WIDTH_REDUCTION;
        // The reduction was added to the measure so that layoutButtonRow takes it off and arrives
        // at buttonWidth again. With a single button, front and back are the same one, so the two
        // checks below serve all modes.
        const ButtonRowLayout layout = layoutButtonRow(c.mode, {measured, measured}, width);
        EXPECT_GE(layout.buttons.front().x, BUTTON_GAP);
        EXPECT_LE(layout.buttons.back().x + layout.width, width - c.frame - BUTTON_GAP);
    }
}

TEST(TextFit, AGrownTextPushesDownWhatLiesBelowIt) {
    // MAIN's prompt, whose bottom edge is at 72, grows by 30: its edit field
    // and buttons below move down, a control beside it stays.
    struct Case {
        const char *what;
        Rect control;
        std::int32_t growth;
        Rect expected;
    };
    // The control's top edge decides. A top of 72 or more moves, including one exactly at 72,
    // while the control from 40 to 80 stays although it reaches below the text. Top and bottom
    // move by the same amount, so the control keeps its height.
    const Case cases[] = {
        {"edit field below", {28, 86, 304, 107}, 30, {28, 116, 304, 137}},
        {"button below", {82, 133, 161, 156}, 30, {82, 163, 161, 186}},
        {"a control that begins at the old bottom edge", {0, 72, 10, 80}, 30, {0, 102, 10, 110}},
        {"a control beside the text", {300, 40, 320, 80}, 30, {300, 40, 320, 80}},
        {"no growth", {28, 86, 304, 107}, 0, {28, 86, 304, 107}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(placeAfterGrowth(c.control, 72, c.growth), c.expected) << c.what;
}

TEST(ProgressBarGeometry, FromFrameDialogAndMetrics) {
    // Frame static inside a dialog with a 3-pixel frame and 19-pixel caption.
    const Rect dialog{100, 200, 400, 350};
    const Rect frame{126, 262, 373, 283};
    const BarGeometry bar = barGeometry(frame, dialog, 1, 19, 1);
    // The frame measures 247 by 21 and the bar's edges lie 4 less apart: 25 + 243 = 268 and 42 +
    // 17 = 59. barWidth counts both end columns, hence 268 - 25 + 1 = 244.
    EXPECT_EQ(bar.barLeft, 25);
    EXPECT_EQ(bar.barTop, 42);
    EXPECT_EQ(bar.barRight, 268);
    EXPECT_EQ(bar.barBottom, 59);
    EXPECT_EQ(bar.barWidth, 244);
    EXPECT_EQ(bar.textX, 136); // 243 / 2 + 25 - 10
    EXPECT_EQ(bar.textY, 42);  // 17 / 2 + 42 - 8

    // Negative spans truncate toward zero.
    const BarGeometry inverted = barGeometry(Rect{10, 10, 9, 9}, Rect{10, 10, 20, 20}, 0, 0, 0);
    // A frame of width -1 gives a span of -1 - 4 = -5 from a left edge of 0. The text then lands
    // at -2 + 0 - 10, where rounding down would give -13.
    EXPECT_EQ(inverted.barRight, -5);
    EXPECT_EQ(inverted.textX, -12); // -5 / 2 truncates to -2
    EXPECT_EQ(inverted.barWidth, -4);
}

TEST(ProgressBarGeometry, RectanglesCoverTheBarAtEveryFill) {
    BarGeometry bar;
    bar.barLeft = 25;
    bar.barTop = 42;
    bar.barRight = 268;
    bar.barBottom = 59;
    bar.barWidth = 244;
    struct Case {
        std::int32_t fill;
        Rect done, rest;
    };
    // The done part's right edge is the rest's left edge in each case, so the two neither overlap
    // nor leave a gap. Fill counts pixels up to barWidth, not percent. At 244 the rest begins at
    // 269, past its own right edge of 268, and so has nothing to cover.
    const Case cases[] = {
        {0, {25, 42, 25, 59}, {25, 42, 268, 59}},
        {100, {25, 42, 125, 59}, {125, 42, 268, 59}},
        {244, {25, 42, 269, 59}, {269, 42, 268, 59}}, // full: done runs to barRight + 1
    };
    for (const Case &c : cases) {
        EXPECT_EQ(barDoneRect(bar, c.fill), c.done);
        EXPECT_EQ(barRestRect(bar, c.fill), c.rest);
    }
}

TEST(ProgressBarGeometry, PercentTextHasNoPadding) {
    EXPECT_EQ(percentText(7), "7%");
    EXPECT_EQ(percentText(100), "100%");
    EXPECT_EQ(percentText(0), "0%");
    // A negative value keeps its sign and is not raised to 0.
    EXPECT_EQ(percentText(-3), "-3%");
}

} // namespace
} // namespace orvanta
