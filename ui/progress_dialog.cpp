#include "ui/progress_dialog.h"

#include <exception>

#include "extract/extraction_run.h"
#include "install/host.h"
#include "ui/button_row.h"
#include "ui/dialog_fit.h"
#include "ui/message_dialog.h"
#include "ui/ui_session.h"

namespace orvanta::ui {

namespace {

void runExtractionInDialog(HWND dialog, UiSession &session) {
    try {
        if (session.host)
            runExtraction(session.state, session.data, *session.host, session.extraction);
        else
            session.state.keepGoing = 0;
    } catch (...) {
        session.pendingException = std::current_exception();
        session.state.keepGoing = 0;
    }
    session.bar.tearDown();
    EndDialog(dialog, session.state.keepGoing);
}

} // namespace

INT_PTR CALLBACK progressDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    UiSession *session = activeSession();
    if (!session)
        return FALSE;
    switch (message) {
    case WM_INITDIALOG:
        session->progressDialog = dialog;
        applyLanguageFont(dialog, *session);
        setCaption(dialog, slotText(*session, TEXT_PROGRESS_CAPTION));
        session->bar.setUp(dialog, session->state);
        session->state.keepGoing = 1;
        if (layoutButtonRow(dialog, labelTexts(*session, LabelSet::OkCancel), BUTTONS_SECOND))
            centreDialog(dialog, session->state.screenWidth, session->state.screenHeight);
        PostMessageA(dialog, MSG_RUN_EXTRACTION, 0, 0);
        return FALSE;
    case WM_COMMAND:
    case WM_SYSCOMMAND:
        // Re-entered: this arrives while MSG_RUN_EXTRACTION below is still
        // running the extraction, from a drain of the run or from the modal
        // loop of a question the run is waiting on. A disk prompt is owned by
        // the backdrop, not by this dialog, so this dialog stays enabled under
        // it, and the cancel question then opens on top of the prompt. Cancel
        // only clears the flag and never ends the dialog here: once the
        // prompt is answered, the volume reader and the decoder see the flag, and
        // the run ends the dialog itself.
        if (LOWORD(wParam) == IDCANCEL && askMessage(*session, cancelQuestion()))
            session->state.keepGoing = 0;
        return FALSE;
    case MSG_RUN_EXTRACTION:
        runExtractionInDialog(dialog, *session);
        return TRUE;
    case WM_DESTROY:
        session->state.keepGoing = 0;
        session->progressDialog = nullptr;
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace orvanta::ui
