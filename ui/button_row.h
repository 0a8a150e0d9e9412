#pragma once
// The layout every dialog does at WM_INITDIALOG: centring on the screen, and
// the row of push buttons 1 and 2 relabelled from a button label set.

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>

#include "ui/geometry/ui_geometry.h"

namespace orvanta::ui {

// Moves the dialog to the middle of the screen and to the top of the z-order.
void centreDialog(HWND dialog, std::int32_t screenWidth, std::int32_t screenHeight);
// The same from an outer rectangle read earlier.
void centreDialog(HWND dialog, std::int32_t screenWidth, std::int32_t screenHeight,
                  const Rect &window);

// Hides buttons 1 and 2, then shows the ones the mode names (BUTTONS_FIRST,
// BUTTONS_BOTH, BUTTONS_SECOND) as a centred row of equal width, labelled
// from the set; the first shown button gets the focus. Labels are measured
// in the default font of a fresh drawing context of the dialog.
void layoutButtonRow(HWND dialog, const std::array<std::string, 2> &labels, int mode);

} // namespace orvanta::ui
