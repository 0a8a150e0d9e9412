/*
 * Computes the colours, positions and sizes the windows are drawn with, from plain numbers and
 * without a Windows call. Gradient rows follow a plan of steps, one channel unit at a time; button
 * rows are chosen by mode, sized by the widest label and then centred. The functions keep no
 * state, and their integer divisions drop the remainder.
 */
#include "ui/geometry/ui_geometry.h"

#include <algorithm>
#include <cstdlib>

#include "install/progress.h"

namespace orvanta {

namespace {

int stepToward(int channel, int target) {
    if (channel < target)
        return channel + 1;
    if (channel > target)
        return channel - 1;
    return channel;
}

} // namespace

GradientPlan planGradient(std::uint32_t top, std::uint32_t bottom, std::int32_t height) {
    GradientPlan plan;
    plan.steps =
        std::max({std::abs(redOf(top) - redOf(bottom)), std::abs(greenOf(top) - greenOf(bottom)),
                  std::abs(blueOf(top) - blueOf(bottom))});
    // Equal colours give no steps, and the test keeps that zero out of the division. From black to
    // blue 255 over 600 rows there are 255 steps of 600 / 255 = 2 rows.
    if (plan.steps != 0)
        plan.rowsPerStep = height / plan.steps;
    return plan;
}

std::vector<std::uint32_t> gradientRowColours(std::uint32_t top, std::uint32_t bottom,
                                              std::int32_t height) {
    std::vector<std::uint32_t> rows;
    if (height <= 0)
        return rows;
    rows.reserve(static_cast<std::size_t>(height));
    const GradientPlan plan = planGradient(top, bottom, height);
    int red = redOf(top);
    int green = greenOf(top);
    int blue = blueOf(top);
    int rowsInColour = 0;
    for (std::int32_t y = 0; y < height; ++y) {
        rows.push_back(colourRef(red, green, blue));
        if (plan.steps == 0)
            continue;
        ++rowsInColour;
        // At 2 rows per step, 255 steps reach the bottom colour at row 510, and it fills the rest
        // of 600 rows. With fewer rows than steps rowsPerStep is 0 and the colour moves after
        // every row, so 100 rows end 99 steps down.
        if (rowsInColour >= plan.rowsPerStep) {
            rowsInColour = 0;
            red = stepToward(red, redOf(bottom));
            green = stepToward(green, greenOf(bottom));
            blue = stepToward(blue, blueOf(bottom));
        }
    }
    return rows;
}

std::int32_t titleLuminance(std::uint32_t titleColour) {
    // Every product and sum is rounded to the 64-bit mantissa of the extended
    // type; at the threshold that rounding decides the shadow.
    const long double red = static_cast<long double>(redOf(titleColour));
    const long double green = static_cast<long double>(greenOf(titleColour));
    const long double blue = static_cast<long double>(blueOf(titleColour));
    const long double sum = (red * 0.3L + green * 0.59L) + blue * 0.11L;
    return roundHalfEven(sum);
}

// Pure green 255 gives 150.45, so 150 and a black shadow; pure blue 255 gives 28 and a white one.
std::uint32_t titleShadowColour(std::uint32_t titleColour) {
    return titleLuminance(titleColour) < 128 ? COLOUR_WHITE : COLOUR_BLACK;
}

Point centredPosition(std::int32_t screenWidth, std::int32_t screenHeight, const Rect &window) {
    // The halves are cut separately: on a screen 1024 wide, a window 401 wide goes to 512 - 200 =
    // 312. A window larger than the screen gets a negative position.
    return Point{screenWidth / 2 - window.width() / 2, screenHeight / 2 - window.height() / 2};
}

std::vector<ShownButton> buttonsForMode(int mode) {
    // Modes 1 and 2 are themselves the count; mode 3 means one button, shifted to id 2 and label
    // index 1. A mode above 3 would give label indexes beyond the pair, so callers must keep to
    // the three.
    const int count = mode == BUTTONS_SECOND ? 1 : mode;
    const int idOffset = mode == BUTTONS_SECOND ? 1 : 0;
    std::vector<ShownButton> buttons;
    for (int k = 1; k <= count; ++k) {
        ShownButton button;
        button.id = k + idOffset;
        button.labelIndex = button.id - 1;
        buttons.push_back(button);
    }
    return buttons;
}

ButtonRowLayout layoutButtonRow(int mode, const std::vector<std::optional<std::int32_t>> &measured,
                                std::int32_t dialogWindowWidth) {
    ButtonRowLayout layout;
    layout.buttons = buttonsForMode(mode);
    const auto count = static_cast<std::int32_t>(layout.buttons.size());
    std::int32_t width = BUTTON_START_WIDTH;
    for (std::size_t k = 0; k < layout.buttons.size() && k < measured.size(); ++k) {
        if (measured[k])
            width = std::max(width, *measured[k]);
    }
    width -= BUTTON_WIDTH_REDUCTION;
    layout.width = width;
    // Labels of 90 and 150 in a dialog 400 wide give a width of 130 and x = 200 - (2 * 65 + 10) =
    // 60; the second button follows at 60 + 130 + 10 = 200.
    std::int32_t x = dialogWindowWidth / 2 - (count * (width / 2) + (count - 1) * BUTTON_GAP);
    for (ShownButton &button : layout.buttons) {
        button.x = x;
        x += width + BUTTON_GAP;
    }
    return layout;
}

std::int32_t buttonRowY(std::int32_t buttonTop, std::int32_t dialogTop) {
    return (buttonTop - dialogTop) - BUTTON_VERTICAL_CORRECTION;
}

std::int32_t neededLabelWidth(std::int32_t defaultFontWidth, std::int32_t buttonFontWidth) {
    // layoutButtonRow takes BUTTON_WIDTH_REDUCTION off the widest measure.
    return std::max(defaultFontWidth,
                    buttonFontWidth + BUTTON_LABEL_PADDING + BUTTON_WIDTH_REDUCTION);
}

std::int32_t dialogWidthForRow(int mode, std::int32_t buttonWidth, std::int32_t dialogWindowWidth,
                               std::int32_t frameWidth) {
    const std::int32_t count = mode == BUTTONS_SECOND ? 1 : mode;
    const std::int32_t half = count * (buttonWidth / 2) + (count - 1) * BUTTON_GAP;
    const std::int32_t span = count * buttonWidth + (count - 1) * BUTTON_GAP;
    // The row starts at (width div 2) - half and ends span further on.
    const std::int32_t halfWidth =
        std::max(half + BUTTON_GAP, span - half + frameWidth + BUTTON_GAP);
    // An even width halves again without loss. Two buttons of 200 and a frame of 6 need max(210 +
    // 10, 410 - 210 + 6 + 10) = 220 for each half, thus 440.
    return std::max(dialogWindowWidth, 2 * halfWidth);
}

Rect placeAfterGrowth(const Rect &control, std::int32_t grownBottom, std::int32_t growth) {
    if (growth <= 0 || control.top < grownBottom)
        return control;
    return Rect{control.left, control.top + growth, control.right, control.bottom + growth};
}

// Taking off the dialog's corner, border and caption turns screen coordinates into client ones. A
// frame from 120 to 420 in a dialog at 100 with a border of 1 gives a bar from 19 to 315, barWidth
// 297 and textX 157.
BarGeometry barGeometry(const Rect &frame, const Rect &dialog, std::int32_t cxBorder,
                        std::int32_t cyCaption, std::int32_t cyBorder) {
    BarGeometry bar;
    bar.barLeft = frame.left - dialog.left - cxBorder;
    bar.barTop = frame.top - dialog.top - cyCaption - cyBorder;
    bar.barRight = frame.right - dialog.left - cxBorder - 4;
    bar.barBottom = frame.bottom - dialog.top - cyCaption - cyBorder - 4;
    bar.textX = (bar.barRight - bar.barLeft) / 2 + bar.barLeft - 10;
    bar.textY = (bar.barBottom - bar.barTop) / 2 + bar.barTop - 8;
    bar.barWidth = bar.barRight - bar.barLeft + 1;
    return bar;
}

// Shares the edge barLeft + fill with barRestRect, so the two parts neither overlap nor leave a
// gap. Neither function clamps fill; the caller must keep it within the bar.
Rect barDoneRect(const BarGeometry &bar, std::int32_t fill) {
    return Rect{bar.barLeft, bar.barTop, bar.barLeft + fill, bar.barBottom};
}

Rect barRestRect(const BarGeometry &bar, std::int32_t fill) {
    return Rect{bar.barLeft + fill, bar.barTop, bar.barRight, bar.barBottom};
}

std::string percentText(std::int32_t percent) {
    return std::to_string(percent) + "%";
}

} // namespace orvanta
