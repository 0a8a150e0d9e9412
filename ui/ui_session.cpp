#include "ui/ui_session.h"

#include "ui/button_row.h"

namespace orvanta::ui {

namespace {
UiSession *currentSession = nullptr;
} // namespace

UiSession *activeSession() {
    return currentSession;
}

void setActiveSession(UiSession *session) {
    currentSession = session;
}

void setControlText(HWND control, const std::string &text) {
    SendMessageA(control, WM_SETTEXT, static_cast<WPARAM>(text.size()),
                 reinterpret_cast<LPARAM>(text.c_str()));
}

std::string readControlText(HWND control) {
    char buffer[256] = {};
    SendMessageA(control, WM_GETTEXT, 255, reinterpret_cast<LPARAM>(buffer));
    buffer[255] = '\0';
    return buffer;
}

void finishDialogLayout(HWND dialog, const UiSession &session,
                        const std::array<std::string, 2> &labels, int mode) {
    SetWindowTextA(dialog, session.data.text(TEXT_DIALOG_CAPTION).c_str());
    centreDialog(dialog, session.state.screenWidth, session.state.screenHeight);
    layoutButtonRow(dialog, labels, mode);
}

} // namespace orvanta::ui
