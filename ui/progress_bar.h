#pragma once
// The red-on-white bar with its percentage, painted straight onto the
// progress dialog. Its drawing context, pens, brushes and font are made once
// in setUp and kept until tearDown.

#include <windows.h>

#include <cstdint>

#include "install/install_state.h"
#include "ui/geometry/ui_geometry.h"

namespace orvanta::ui {

class ProgressBar {
public:
    ProgressBar() = default;
    ProgressBar(const ProgressBar &) = delete;
    ProgressBar &operator=(const ProgressBar &) = delete;
    ~ProgressBar();

    // Takes the dialog's drawing context, places the bar over control 101
    // and centres the dialog on the screen the state gives.
    void setUp(HWND dialog, const InstallState &state);
    // Paints done and rest parts for a fill in pixels, then the percentage.
    void paint(std::int32_t percent, std::int32_t fill);
    // Selects the previous objects back, deletes ours and releases the
    // drawing context. Does nothing when not set up.
    void tearDown();

    bool isSetUp() const { return dc_ != nullptr; }
    const BarGeometry &geometry() const { return bar_; }

private:
    HWND dialog_ = nullptr;
    HDC dc_ = nullptr;
    BarGeometry bar_;
    HPEN donePen_ = nullptr;
    HPEN restPen_ = nullptr;
    HBRUSH doneBrush_ = nullptr;
    HBRUSH restBrush_ = nullptr;
    HFONT percentFont_ = nullptr;
    HGDIOBJ previousPen_ = nullptr;
    HGDIOBJ previousBrush_ = nullptr;
    HGDIOBJ previousFont_ = nullptr;
};

} // namespace orvanta::ui
