/*
 * Covers a screen-sized popup with a vertical colour gradient, a shadowed title and a footer in
 * the bottom right corner. The class has to be registered before the window is created. WM_PAINT
 * then takes the active session and leads through paintBackdrop to drawBackdrop, which lays down
 * the gradient first because the texts are drawn transparently over it.
 */
#include "ui/backdrop_window.h"

#include <string>

#include "ui/dialog_fit.h"
#include "ui/geometry/ui_geometry.h"
#include "ui/shown_text.h"

namespace orvanta::ui {

namespace {

// charset: ANSI_CHARSET for the block's texts; a language set's own, so that
// the font mapper finds its letters.
HFONT createArialFont(int height, int weight, DWORD italic, DWORD underline, BYTE charset) {
    // A positive height asks for the cell height, not the character height. The caller owns the
    // font and must delete it.
    return CreateFontA(height, 0, 0, 0, weight, italic, underline, 0, charset, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, "Arial");
}

void drawText(HDC dc, int x, int y, const ShownText &text) {
    if (text.wide)
        TextOutW(dc, x, y, text.wideChars(), static_cast<int>(text.text.size()));
    else
        TextOutA(dc, x, y, text.ansi.c_str(), static_cast<int>(text.ansi.size()));
}

void fillWithColour(HDC dc, const RECT &area, std::uint32_t colour) {
    // The colour reaches GDI unchanged, so it must be in COLORREF order, 0x00bbggrr.
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &area, brush);
    DeleteObject(brush);
}

void paintGradient(HDC dc, const InstallState &state, const SetupData &data) {
    const RECT area{0, 0, state.screenWidth, state.screenHeight};
    // With zero steps there is no gradient to compute, and the top colour fills the whole area.
    if (planGradient(data.gradientTop, data.gradientBottom, state.screenHeight).steps == 0) {
        fillWithColour(dc, area, data.gradientTop);
        return;
    }
    // One brush per one-pixel band, made and deleted as the band is painted.
    const auto rows = gradientRowColours(data.gradientTop, data.gradientBottom, state.screenHeight);
    // FillRect leaves out the bottom edge, so bands neither overlap nor leave gaps: y = 5 gives
    // top 5, bottom 6 and paints row 5 alone.
    for (std::size_t y = 0; y < rows.size(); ++y) {
        const auto top = static_cast<LONG>(y);
        fillWithColour(dc, RECT{0, top, state.screenWidth, top + 1}, rows[y]);
    }
}

void paintTexts(HDC dc, const UiSession &session) {
    const InstallState &state = session.state;
    const SetupData &data = session.data;
    const BYTE charset =
        session.wide() ? charsetOfCodePage(session.language->codePage) : BYTE{ANSI_CHARSET};
    SetBkMode(dc, TRANSPARENT);

    const ShownText title = slotText(session, TEXT_TITLE);
    HFONT titleFont = createArialFont(44, 900, 1, 1, charset);
    HGDIOBJ keptFont = SelectObject(dc, titleFont);
    // The shadow goes first, 2 pixels right of and 3 below the title, so that the title covers it
    // where they overlap.
    SetTextColor(dc, titleShadowColour(data.titleColor));
    drawText(dc, 24, 28, title);
    SetTextColor(dc, data.titleColor);
    drawText(dc, 22, 25, title);
    // The font must be out of the DC before it is deleted.
    SelectObject(dc, keptFont);
    DeleteObject(titleFont);

    const ShownText footer = slotText(session, TEXT_FOOTER);
    if (footer.wide ? footer.text.empty() : footer.ansi.empty())
        return;
    HFONT footerFont = createArialFont(16, 700, 0, 0, charset);
    keptFont = SelectObject(dc, footerFont);
    // Set only after the title, which relies on the default top-left alignment. On a 1024x768
    // screen the footer's box ends at (1014, 758). Its colour is still the title's.
    SetTextAlign(dc, TA_BOTTOM | TA_RIGHT);
    drawText(dc, state.screenWidth - 10, state.screenHeight - 10, footer);
    SelectObject(dc, keptFont);
    DeleteObject(footerFont);
}

} // namespace

void registerBackdropClass(HINSTANCE instance) {
    WNDCLASSA windowClass{};
    // No background brush is set, so nothing is erased before painting.
    windowClass.style = CS_PARENTDC;
    windowClass.lpfnWndProc = backdropWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = BACKDROP_CLASS;
    RegisterClassA(&windowClass);
}

HWND createBackdropWindow(HINSTANCE instance, std::int32_t width, std::int32_t height) {
    return CreateWindowExA(0, BACKDROP_CLASS, BACKDROP_WINDOW_NAME, WS_POPUP | WS_VISIBLE, 0, 0,
                           width, height, nullptr, nullptr, instance, nullptr);
}

void paintBackdrop(HWND window, const UiSession &session) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (!dc)
        return;
    drawBackdrop(dc, session);
    EndPaint(window, &paint);
}

void drawBackdrop(HDC dc, const UiSession &session) {
    paintGradient(dc, session.state, session.data);
    paintTexts(dc, session);
}

LRESULT CALLBACK backdropWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DESTROY:
    case WM_CLOSE:
        PostMessageA(window, WM_QUIT, 0, 0);
        break;
    case WM_PAINT:
        // Without a session, DefWindowProcA below still validates the window, so WM_PAINT does not
        // keep coming back.
        if (UiSession *session = activeSession())
            paintBackdrop(window, *session);
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace orvanta::ui
