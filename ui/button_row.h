#pragma once
// The layout every dialog does at WM_INITDIALOG: centring on the screen, and
// the row of push buttons 1 and 2 relabelled from a button label set.

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>

#include "ui/geometry/ui_geometry.h"
#include "ui/shown_text.h"

namespace orvanta::ui {

// Moves the dialog to the middle of the screen and to the top of the z-order.
void centreDialog(HWND dialog, std::int32_t screenWidth, std::int32_t screenHeight);
// The same from an outer rectangle read earlier.
void centreDialog(HWND dialog, std::int32_t screenWidth, std::int32_t screenHeight,
                  const Rect &window);

// Hides buttons 1 and 2, then shows the ones the mode names (BUTTONS_FIRST,
// BUTTONS_BOTH, BUTTONS_SECOND) as a centred row of equal width, labelled
// from the set; the first shown button gets the focus. Labels are measured
// in the default font of a fresh drawing context of the dialog. Wide labels
// (a language set's) are measured in the button's font too, and a row that
// does not fit then makes the dialog wider: true when it did, and the
// dialog wants centring again.
bool layoutButtonRow(HWND dialog, const std::array<ShownText, 2> &labels, int mode);

} // namespace orvanta::ui
