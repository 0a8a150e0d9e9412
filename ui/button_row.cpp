/*
 * Centres a dialog and rebuilds its row of push buttons. Both buttons are hidden, the labels of
 * those to be shown are measured, the geometry functions turn the measures into a width and
 * positions, and the buttons are shown there. With a wide label the dialog itself may grow in
 * between, and the row is then computed a second time.
 */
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

namespace {

// What the label needs: its measure in the drawing context's default font,
// and for a wide label, what it needs in the button's own font.
std::optional<std::int32_t> labelWidth(HDC dc, HWND button, const ShownText &label) {
    SIZE size{};
    if (!measureText(dc, label, size))
        return std::nullopt;
    // Without a wide label the default-font measure alone decides, and the button's own font is
    // not consulted.
    if (!label.wide)
        return size.cx;
    std::int32_t width = size.cx;
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(button, WM_GETFONT, 0, 0));
    if (font) {
        HGDIOBJ kept = SelectObject(dc, font);
        SIZE inFont{};
        // If this second measure fails, the default-font width still stands.
        if (measureText(dc, label, inFont))
            width = neededLabelWidth(width, inFont.cx);
        // The same context measures the next label, which must start from the default font again.
        SelectObject(dc, kept);
    }
    return width;
}

} // namespace

bool layoutButtonRow(HWND dialog, const std::array<ShownText, 2> &labels, int mode) {
    HDC dc = GetDC(dialog);

    for (int id : {IDOK, IDCANCEL})
        SetWindowPos(GetDlgItem(dialog, id), nullptr, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_HIDEWINDOW);

    std::vector<std::optional<std::int32_t>> measured;
    bool wide = false;
    for (const ShownButton &button : buttonsForMode(mode)) {
        const ShownText &label = labels[static_cast<std::size_t>(button.labelIndex)];
        wide = wide || label.wide;
        // A failed measure is stored as an empty entry, not dropped, so that entry k still belongs
        // to the k-th shown button.
        measured.push_back(labelWidth(dc, GetDlgItem(dialog, button.id), label));
    }
    RECT dialogRect{};
    GetWindowRect(dialog, &dialogRect);

    ButtonRowLayout layout =
        orvanta::layoutButtonRow(mode, measured, dialogRect.right - dialogRect.left);
    bool widened = false;
    if (wide) {
        RECT client{};
        GetClientRect(dialog, &client);
        const std::int32_t outerWidth = dialogRect.right - dialogRect.left;
        const std::int32_t width =
            dialogWidthForRow(mode, layout.width, outerWidth, outerWidth - client.right);
        if (width > outerWidth) {
            SetWindowPos(dialog, nullptr, 0, 0, width, dialogRect.bottom - dialogRect.top,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            // The x positions depend on the dialog's width, so they are computed anew; the button
            // width depends on the labels alone and stays the same.
            layout = orvanta::layoutButtonRow(mode, measured, width);
            widened = true;
        }
    }
    bool first = true;
    for (const ShownButton &shown : layout.buttons) {
        HWND button = GetDlgItem(dialog, shown.id);
        if (first) {
            SetFocus(button);
            first = false;
        }
        RECT buttonRect{};
        GetWindowRect(button, &buttonRect);
        // dialogRect.top still holds after a widening, because that call kept the dialog's
        // position.
        SetWindowPos(button, HWND_TOP, shown.x, buttonRowY(buttonRect.top, dialogRect.top),
                     layout.width, buttonRect.bottom - buttonRect.top, SWP_SHOWWINDOW);
        setControlText(button, labels[static_cast<std::size_t>(shown.labelIndex)]);
    }

    ReleaseDC(dialog, dc);
    return widened;
}

} // namespace orvanta::ui
