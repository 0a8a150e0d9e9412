/*
 * Keeps the pointer through which callbacks find the session, picks the language set that turns
 * wide() on, and gives a dialog its caption, place and button row.
 */
#include "ui/ui_session.h"

#include "install/language_choice.h"
#include "ui/button_row.h"

namespace orvanta::ui {

namespace {
UiSession *currentSession = nullptr;
} // namespace

UiSession::~UiSession() {
    if (languageFont)
        DeleteObject(languageFont);
}

void UiSession::chooseLanguage() {
    language = orvanta::chooseLanguage(languages, GetUserDefaultUILanguage());
}

UiSession *activeSession() {
    return currentSession;
}

// The pointer is borrowed, not owned: runModalDialog sets it before opening a dialog, and
// progressDialogProc handles nothing while it is null.
void setActiveSession(UiSession *session) {
    currentSession = session;
}

void finishDialogLayout(HWND dialog, const UiSession &session,
                        const std::array<ShownText, 2> &labels, int mode) {
    setCaption(dialog, slotText(session, TEXT_DIALOG_CAPTION));
    centreDialog(dialog, session.state.screenWidth, session.state.screenHeight);
    if (layoutButtonRow(dialog, labels, mode))
        centreDialog(dialog, session.state.screenWidth, session.state.screenHeight);
}

} // namespace orvanta::ui
