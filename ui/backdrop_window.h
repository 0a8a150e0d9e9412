#pragma once
// The full-screen window behind every dialog: a vertical gradient, the
// package title with a drop shadow, and a footer line, all from the setup
// data (the texts from the chosen language set, if any) and read afresh at
// every paint.

#include <windows.h>

#include <cstdint>

#include "ui/ui_session.h"

namespace orvanta::ui {

inline constexpr const char *BACKDROP_CLASS = "OrvantaSetup";
inline constexpr const char *BACKDROP_WINDOW_NAME = "Installation";

// Registration's result is not looked at: a failure shows as a failed
// creation.
void registerBackdropClass(HINSTANCE instance);
// A visible popup at (0, 0) of the given size; nullptr when creation failed.
HWND createBackdropWindow(HINSTANCE instance, std::int32_t width, std::int32_t height);

LRESULT CALLBACK backdropWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The whole paint, between BeginPaint and EndPaint.
void paintBackdrop(HWND window, const UiSession &session);
// Gradient, title and footer onto any drawing context, over the screen-sized
// area whatever the context clips to; the texts as the session shows them.
void drawBackdrop(HDC dc, const UiSession &session);

} // namespace orvanta::ui
