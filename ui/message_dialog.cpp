/*
 * Asks a question in a modal dialog and returns the answer as a bool. askMessage puts the wording,
 * button mode and label set into the session before the dialog runs, because the dialog procedure
 * finds them there through activeSession when it sets itself up.
 */
#include "ui/message_dialog.h"

#include "ui/button_row.h"
#include "ui/dialog_fit.h"
#include "ui/modal_dialog.h"
#include "ui/resource.h"

namespace orvanta::ui {

bool askMessage(UiSession &session, const Question &question) {
    session.request =
        MessageRequest{questionWording(session, question), buttonCount(buttonsOf(question.kind)),
                       labelSetOf(question.kind)};
    // A result other than 1 counts as a refusal, so a caller goes ahead only on button 1.
    return runModalDialog(session, "Generic", genericDialogProc).result == 1;
}

INT_PTR CALLBACK genericDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    UiSession *session = activeSession();
    if (!session)
        return FALSE;
    switch (message) {
    case WM_INITDIALOG: {
        // A copy, so that the whole layout works from one request.
        const MessageRequest request = session->request;
        applyLanguageFont(dialog, *session);
        showFittedText(dialog, IDC_MESSAGE_TEXT, request.text);
        finishDialogLayout(dialog, *session, labelTexts(*session, request.labelSet),
                           request.buttonMode);
        return FALSE;
    }
    case WM_COMMAND:
    case WM_SYSCOMMAND:
        if (LOWORD(wParam) == IDOK)
            EndDialog(dialog, 1);
        else if (LOWORD(wParam) == IDCANCEL)
            EndDialog(dialog, 0);
        return FALSE;
    case WM_DESTROY:
        EndDialog(dialog, 0);
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace orvanta::ui
