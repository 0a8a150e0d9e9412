/*
 * Adapts a dialog to a language set in two steps whose order matters: a font with the right
 * character set is sent to the dialog and its controls, then a text is measured in the font its
 * control now has. When the text needs more height, the controls below move, the control is
 * enlarged and the dialog grows, by the same number of pixels. The font is made once and kept in
 * the session for later dialogs.
 */
#include "ui/dialog_fit.h"

#include "ui/geometry/ui_geometry.h"

namespace orvanta::ui {

namespace {

// What moves when a text control grows: the controls below it.
struct Growth {
    HWND dialog = nullptr;
    HWND control = nullptr;
    std::int32_t oldBottom = 0; // the control's, in the dialog's client coordinates
    std::int32_t growth = 0;
};

// SetWindowPos places a child in its parent's client coordinates, so the screen rectangle is
// mapped; the 2 makes MapWindowPoints treat the RECT as two corner points.
Rect clientPlace(HWND dialog, HWND child) {
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&rect), 2);
    return Rect{rect.left, rect.top, rect.right, rect.bottom};
}

// TRUE keeps the enumeration going. The context is showFittedText's local Growth, still alive here
// because EnumChildWindows returns only after its last callback.
BOOL CALLBACK moveBelowGrowth(HWND child, LPARAM context) {
    const auto *growth = reinterpret_cast<const Growth *>(context);
    if (child == growth->control)
        return TRUE;
    const Rect place = clientPlace(growth->dialog, child);
    const Rect moved = placeAfterGrowth(place, growth->oldBottom, growth->growth);
    if (!(moved == place))
        SetWindowPos(child, nullptr, moved.left, moved.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

BOOL CALLBACK setChildFont(HWND child, LPARAM font) {
    SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
    return TRUE;
}

} // namespace

BYTE charsetOfCodePage(UINT codePage) {
    CHARSETINFO info{};
    // With TCI_SRCCODEPAGE the first argument is the code page number itself, passed in place of a
    // pointer.
    if (TranslateCharsetInfo(reinterpret_cast<DWORD *>(static_cast<UINT_PTR>(codePage)), &info,
                             TCI_SRCCODEPAGE))
        return static_cast<BYTE>(info.ciCharset);
    return ANSI_CHARSET;
}

void applyLanguageFont(HWND dialog, UiSession &session) {
    if (!session.wide() || session.language->codePage == 0 ||
        session.language->codePage == GetACP())
        return;
    if (!session.languageFont) {
        LOGFONTW font{};
        HGDIOBJ templateFont = reinterpret_cast<HGDIOBJ>(SendMessageW(dialog, WM_GETFONT, 0, 0));
        if (!templateFont || !GetObjectW(templateFont, sizeof font, &font))
            return;
        // The same size; a face of the system's dialog font, which the font
        // mapper then finds in the set's character set.
        font.lfCharSet = charsetOfCodePage(session.language->codePage);
        lstrcpynW(font.lfFaceName, L"MS Shell Dlg", LF_FACESIZE);
        session.languageFont = CreateFontIndirectW(&font);
        // A failed creation leaves the handle null, so this dialog keeps its template font and the
        // next one tries again.
        if (!session.languageFont)
            return;
    }
    SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(session.languageFont), FALSE);
    EnumChildWindows(dialog, setChildFont, reinterpret_cast<LPARAM>(session.languageFont));
}

void showFittedText(HWND dialog, int controlId, const ShownText &text) {
    HWND control = GetDlgItem(dialog, controlId);
    setControlText(control, text);
    if (!text.wide || !control)
        return;

    RECT client{};
    GetClientRect(control, &client);
    // DT_CALCRECT draws nothing: it takes the width given here for wrapping and moves the bottom
    // edge to fit the text.
    RECT needed = client;
    HDC dc = GetDC(control);
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0));
    HGDIOBJ kept = font ? SelectObject(dc, font) : nullptr;
    // As a static control wraps its text: at word breaks, a word longer
    // than a line broken where the line ends.
    DrawTextW(dc, text.wideChars(), static_cast<int>(text.text.size()), &needed,
              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    if (kept)
        SelectObject(dc, kept);
    ReleaseDC(control, dc);

    Growth growth;
    // A control 26 pixels high inside whose text needs 39 gives a growth of 13; zero or less means
    // the text fits.
    growth.growth = (needed.bottom - needed.top) - (client.bottom - client.top);
    if (growth.growth <= 0)
        return;
    growth.dialog = dialog;
    growth.control = control;
    const Rect place = clientPlace(dialog, control);
    // Recorded before anything moves, since the other controls are compared with the old edge.
    growth.oldBottom = place.bottom;
    EnumChildWindows(dialog, moveBelowGrowth, reinterpret_cast<LPARAM>(&growth));
    SetWindowPos(control, nullptr, 0, 0, place.width(), place.height() + growth.growth,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT outer{};
    GetWindowRect(dialog, &outer);
    SetWindowPos(dialog, nullptr, 0, 0, outer.right - outer.left,
                 outer.bottom - outer.top + growth.growth,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace orvanta::ui
