/*
 * Draws the bar with GDI straight into the dialog, outside WM_PAINT, so after an erase it comes
 * back only at the next paint call. setUp works out the geometry, makes the objects and leaves
 * them selected in one device context, and paint switches between them. A non-null dc_ marks the
 * whole set as live, and both paint and tearDown test it first.
 */
#include "ui/progress_bar.h"

#include <string>

#include "ui/button_row.h"
#include "ui/resource.h"

namespace orvanta::ui {

namespace {

constexpr COLORREF DONE_COLOUR = RGB(255, 0, 0);
constexpr COLORREF REST_COLOUR = RGB(255, 255, 255);
constexpr COLORREF TEXT_COLOUR = RGB(0, 0, 0);

Rect outerRect(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return Rect{rect.left, rect.top, rect.right, rect.bottom};
}

} // namespace

ProgressBar::~ProgressBar() {
    tearDown();
}

void ProgressBar::setUp(HWND dialog, const InstallState &state) {
    // A repeated setUp gives back the earlier context and objects here; they would leak once the
    // fields are overwritten.
    tearDown();
    dialog_ = dialog;
    dc_ = GetDC(dialog);

    const Rect frame = outerRect(GetDlgItem(dialog, IDC_PROGRESS_FRAME));
    const Rect window = outerRect(dialog);
    bar_ = barGeometry(frame, window, GetSystemMetrics(SM_CXBORDER), GetSystemMetrics(SM_CYCAPTION),
                       GetSystemMetrics(SM_CYBORDER));

    donePen_ = CreatePen(PS_SOLID, 1, DONE_COLOUR);
    restPen_ = CreatePen(PS_SOLID, 1, REST_COLOUR);
    // What the context held before is kept, because a pen still selected in a context must not be
    // deleted: tearDown puts this one back first.
    previousPen_ = SelectObject(dc_, donePen_);
    doneBrush_ = CreateSolidBrush(DONE_COLOUR);
    restBrush_ = CreateSolidBrush(REST_COLOUR);
    previousBrush_ = SelectObject(dc_, doneBrush_);

    // The geometry above comes from rectangles taken before the move; both
    // are in screen coordinates, so the move leaves it valid.
    centreDialog(dialog, state.screenWidth, state.screenHeight, window);

    SetBkMode(dc_, TRANSPARENT);
    percentFont_ = CreateFontA(16, 0, 0, 0, FW_DONTCARE, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, "Arial");
    previousFont_ = SelectObject(dc_, percentFont_);
    SetTextColor(dc_, TEXT_COLOUR);
}

void ProgressBar::paint(std::int32_t percent, std::int32_t fill) {
    if (!dc_)
        return;
    const Rect done = barDoneRect(bar_, fill);
    // Rectangle fills with the brush and outlines with the pen, so both change together.
    SelectObject(dc_, doneBrush_);
    SelectObject(dc_, donePen_);
    Rectangle(dc_, done.left, done.top, done.right, done.bottom);

    const Rect rest = barRestRect(bar_, fill);
    SelectObject(dc_, restBrush_);
    SelectObject(dc_, restPen_);
    Rectangle(dc_, rest.left, rest.top, rest.right, rest.bottom);

    // Drawn last, since the rectangles cover the previous digits and would cover these too.
    const std::string text = percentText(percent);
    TextOutA(dc_, bar_.textX, bar_.textY, text.c_str(), static_cast<int>(text.size()));
}

void ProgressBar::tearDown() {
    if (!dc_)
        return;
    SelectObject(dc_, previousFont_);
    DeleteObject(percentFont_);
    SelectObject(dc_, previousPen_);
    SelectObject(dc_, previousBrush_);
    DeleteObject(donePen_);
    DeleteObject(restPen_);
    DeleteObject(doneBrush_);
    DeleteObject(restBrush_);
    ReleaseDC(dialog_, dc_);

    dialog_ = nullptr;
    // Makes a later call, such as the destructor's, return at once.
    dc_ = nullptr;
    donePen_ = restPen_ = nullptr;
    doneBrush_ = restBrush_ = nullptr;
    percentFont_ = nullptr;
    previousPen_ = previousBrush_ = previousFont_ = nullptr;
}

} // namespace orvanta::ui
