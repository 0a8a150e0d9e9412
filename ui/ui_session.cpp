#include "ui/ui_session.h"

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

} // namespace orvanta::ui
