#include "ui/button_row.h"

#include <optional>
#include <vector>

#include "ui/ui_session.h"

namespace orvanta::ui {

void centreDialog(HWND dialog, std::int32_t screenWidth, std::int32_t screenHeight) {
    RECT rect{};
    GetWindowRect(dialog, &rect);
    centreDialog(dialog, screenWidth, screenHeight,
                 Rect{rect.left, rect.top, rect.right, rect.bottom});
}

void centreDialog(HWND dialog, std::int32_t screenWidth, std::int32_t screenHeight,
                  const Rect &window) {
    const Point at = centredPosition(screenWidth, screenHeight, window);
    SetWindowPos(dialog, HWND_TOP, at.x, at.y, 0, 0, SWP_NOSIZE);
}

void layoutButtonRow(HWND dialog, const std::array<std::string, 2> &labels, int mode) {
    HDC dc = GetDC(dialog);

    for (int id : {IDOK, IDCANCEL})
        SetWindowPos(GetDlgItem(dialog, id), nullptr, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_HIDEWINDOW);

    std::vector<std::optional<std::int32_t>> measured;
    for (const ShownButton &button : buttonsForMode(mode)) {
        const std::string &label = labels[static_cast<std::size_t>(button.labelIndex)];
        SIZE size{};
        if (GetTextExtentPoint32A(dc, label.c_str(), static_cast<int>(label.size()), &size))
            measured.emplace_back(size.cx);
        else
            measured.emplace_back(std::nullopt);
    }
    RECT dialogRect{};
    GetWindowRect(dialog, &dialogRect);

    const ButtonRowLayout layout =
        orvanta::layoutButtonRow(mode, measured, dialogRect.right - dialogRect.left);
    bool first = true;
    for (const ShownButton &shown : layout.buttons) {
        HWND button = GetDlgItem(dialog, shown.id);
        if (first) {
            SetFocus(button);
            first = false;
        }
        RECT buttonRect{};
        GetWindowRect(button, &buttonRect);
        SetWindowPos(button, HWND_TOP, shown.x, buttonRowY(buttonRect.top, dialogRect.top),
                     layout.width, buttonRect.bottom - buttonRect.top, SWP_SHOWWINDOW);
        setControlText(button, labels[static_cast<std::size_t>(shown.labelIndex)]);
    }

    ReleaseDC(dialog, dc);
}

} // namespace orvanta::ui
