#include "ui/backdrop_window.h"

#include <string>

#include "ui/geometry/ui_geometry.h"
#include "ui/ui_session.h"

namespace orvanta::ui {

namespace {

HFONT createArialFont(int height, int weight, DWORD italic, DWORD underline) {
    return CreateFontA(height, 0, 0, 0, weight, italic, underline, 0, ANSI_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, "Arial");
}

void fillWithColour(HDC dc, const RECT &area, std::uint32_t colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &area, brush);
    DeleteObject(brush);
}

void paintGradient(HDC dc, const InstallState &state, const SetupData &data) {
    const RECT area{0, 0, state.screenWidth, state.screenHeight};
    if (planGradient(data.gradientTop, data.gradientBottom, state.screenHeight).steps == 0) {
        fillWithColour(dc, area, data.gradientTop);
        return;
    }
    // One brush per one-pixel band, made and deleted as the band is painted.
    const auto rows = gradientRowColours(data.gradientTop, data.gradientBottom, state.screenHeight);
    for (std::size_t y = 0; y < rows.size(); ++y) {
        const auto top = static_cast<LONG>(y);
        fillWithColour(dc, RECT{0, top, state.screenWidth, top + 1}, rows[y]);
    }
}

void paintTexts(HDC dc, const InstallState &state, const SetupData &data) {
    SetBkMode(dc, TRANSPARENT);

    const std::string &title = data.text(TEXT_TITLE);
    HFONT titleFont = createArialFont(44, 900, 1, 1);
    HGDIOBJ keptFont = SelectObject(dc, titleFont);
    SetTextColor(dc, titleShadowColour(data.titleColor));
    TextOutA(dc, 24, 28, title.c_str(), static_cast<int>(title.size()));
    SetTextColor(dc, data.titleColor);
    TextOutA(dc, 22, 25, title.c_str(), static_cast<int>(title.size()));
    SelectObject(dc, keptFont);
    DeleteObject(titleFont);

    const std::string &footer = data.text(TEXT_FOOTER);
    if (footer.empty())
        return;
    HFONT footerFont = createArialFont(16, 700, 0, 0);
    keptFont = SelectObject(dc, footerFont);
    SetTextAlign(dc, TA_BOTTOM | TA_RIGHT);
    TextOutA(dc, state.screenWidth - 10, state.screenHeight - 10, footer.c_str(),
             static_cast<int>(footer.size()));
    SelectObject(dc, keptFont);
    DeleteObject(footerFont);
}

} // namespace

void registerBackdropClass(HINSTANCE instance) {
    WNDCLASSA windowClass{};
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

void paintBackdrop(HWND window, const InstallState &state, const SetupData &data) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (!dc)
        return;
    drawBackdrop(dc, state, data);
    EndPaint(window, &paint);
}

void drawBackdrop(HDC dc, const InstallState &state, const SetupData &data) {
    paintGradient(dc, state, data);
    paintTexts(dc, state, data);
}

LRESULT CALLBACK backdropWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DESTROY:
    case WM_CLOSE:
        PostMessageA(window, WM_QUIT, 0, 0);
        break;
    case WM_PAINT:
        if (UiSession *session = activeSession())
            paintBackdrop(window, session->state, session->data);
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace orvanta::ui
