#pragma once
// The arithmetic behind the installer's windows: backdrop gradient and title
// shadow, button rows, dialog centring and the progress bar's place. Pure, so
// that the Win32 side only turns these numbers into GDI and USER calls.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvanta {

// Colour references are 0x00BBGGRR.
inline constexpr std::uint32_t colourRef(int red, int green, int blue) {
    return static_cast<std::uint32_t>(red & 0xFF) |
           (static_cast<std::uint32_t>(green & 0xFF) << 8) |
           (static_cast<std::uint32_t>(blue & 0xFF) << 16);
}
inline constexpr int redOf(std::uint32_t colour) {
    return static_cast<int>(colour & 0xFF);
}
inline constexpr int greenOf(std::uint32_t colour) {
    return static_cast<int>((colour >> 8) & 0xFF);
}
inline constexpr int blueOf(std::uint32_t colour) {
    return static_cast<int>((colour >> 16) & 0xFF);
}

inline constexpr std::uint32_t COLOUR_BLACK = 0x000000;
inline constexpr std::uint32_t COLOUR_WHITE = 0xFFFFFF;

struct GradientPlan {
    int steps = 0;       // largest channel difference; 0 means one solid fill
    int rowsPerStep = 0; // rows painted in one colour before it moves a step
};

GradientPlan planGradient(std::uint32_t top, std::uint32_t bottom, std::int32_t height);

// The colour of every row from 0 to height - 1, one band per row. When the
// plan has no steps every row has the top colour.
std::vector<std::uint32_t> gradientRowColours(std::uint32_t top, std::uint32_t bottom,
                                              std::int32_t height);

// Weighted luminance (R*0.3 + G*0.59) + B*0.11 in extended precision, taken to
// the nearest integer with halves to even.
std::int32_t titleLuminance(std::uint32_t titleColour);
// White behind dark titles (luminance below 128), black behind the rest.
std::uint32_t titleShadowColour(std::uint32_t titleColour);

struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }
    bool operator==(const Rect &other) const {
        return left == other.left && top == other.top && right == other.right &&
               bottom == other.bottom;
    }
};

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const Point &other) const { return x == other.x && y == other.y; }
};

// Top-left corner that puts a window of the given outer rectangle in the
// middle of the screen.
Point centredPosition(std::int32_t screenWidth, std::int32_t screenHeight, const Rect &window);

// Which buttons a button row shows: 1 = id 1, 2 = ids 1 and 2, 3 = id 2 only.
inline constexpr int BUTTONS_FIRST = 1;
inline constexpr int BUTTONS_BOTH = 2;
inline constexpr int BUTTONS_SECOND = 3;

inline constexpr std::int32_t BUTTON_START_WIDTH = 120;
inline constexpr std::int32_t BUTTON_WIDTH_REDUCTION = 20;
inline constexpr std::int32_t BUTTON_GAP = 10;
inline constexpr std::int32_t BUTTON_VERTICAL_CORRECTION = 25;

struct ShownButton {
    int id = 0;         // control id, 1 or 2
    int labelIndex = 0; // 0 = first label of the set, 1 = second
    std::int32_t x = 0; // client x of the button's left edge
};

struct ButtonRowLayout {
    std::int32_t width = 0;
    std::vector<ShownButton> buttons; // in showing order; the first gets the focus
};

// The buttons a mode shows, in order, with their label positions.
std::vector<ShownButton> buttonsForMode(int mode);

// measuredWidths[i] is the measured label width of the i-th shown button, or
// nothing when the measuring failed.
ButtonRowLayout layoutButtonRow(int mode, const std::vector<std::optional<std::int32_t>> &measured,
                                std::int32_t dialogWindowWidth);

// Client y of a button: its template place shifted by the caption-and-frame
// height less 25, from the outer rectangles in screen coordinates.
std::int32_t buttonRowY(std::int32_t buttonTop, std::int32_t dialogTop);

// For texts in a language set, which may be longer than the ones a package's
// author fitted the dialogs to. What a label needs is measured in the
// button's own font and stands beside the default-font measure of
// layoutButtonRow, so a button is never narrower than that rule makes it.
inline constexpr std::int32_t BUTTON_LABEL_PADDING = 16;
std::int32_t neededLabelWidth(std::int32_t defaultFontWidth, std::int32_t buttonFontWidth);

// The outer width a dialog needs so that its button row, laid out as
// layoutButtonRow does (which centres it on the outer width), keeps BUTTON_GAP
// from both edges of the client area; frameWidth is the outer width less the
// client width. The dialog's own width when that is enough.
std::int32_t dialogWidthForRow(int mode, std::int32_t buttonWidth, std::int32_t dialogWindowWidth,
                               std::int32_t frameWidth);

// Where a control goes when a text control above it grows by growth pixels
// downward to hold its text: a control that begins at or below the text
// control's old bottom edge moves down as far; the others stay.
Rect placeAfterGrowth(const Rect &control, std::int32_t grownBottom, std::int32_t growth);

struct BarGeometry {
    std::int32_t barLeft = 0;
    std::int32_t barTop = 0;
    std::int32_t barRight = 0;
    std::int32_t barBottom = 0;
    std::int32_t barWidth = 0;
    std::int32_t textX = 0;
    std::int32_t textY = 0;
};

// From the frame control's and the dialog's outer rectangles (same
// coordinates) and the system metrics SM_CXBORDER, SM_CYCAPTION, SM_CYBORDER.
BarGeometry barGeometry(const Rect &frame, const Rect &dialog, std::int32_t cxBorder,
                        std::int32_t cyCaption, std::int32_t cyBorder);

// The red part, then the white rest, for a fill in pixels.
Rect barDoneRect(const BarGeometry &bar, std::int32_t fill);
Rect barRestRect(const BarGeometry &bar, std::int32_t fill);

// "7%", "100%", "-3%".
std::string percentText(std::int32_t percent);

} // namespace orvanta
