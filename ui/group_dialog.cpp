/*
 * Runs the folder question from its set-up to the user's answer. The font is applied before the
 * texts, because the question is measured in it, and the button row is laid out last. A name
 * reaches the session only after it could be read, so a refused one leaves the stored name as it
 * was and the dialog open.
 */
#include "ui/group_dialog.h"

#include "ui/button_row.h"
#include "ui/dialog_fit.h"
#include "ui/resource.h"
#include "ui/ui_session.h"

namespace orvanta::ui {

INT_PTR CALLBACK groupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    UiSession *session = activeSession();
    if (!session)
        return FALSE;
    switch (message) {
    case WM_INITDIALOG:
        applyLanguageFont(dialog, *session);
        showFittedText(dialog, IDC_FOLDER_QUESTION, slotText(*session, TEXT_FOLDER_QUESTION));
        setControlText(GetDlgItem(dialog, IDC_FOLDER_NAME),
                       fieldText(*session, session->state.programFolder, TEXT_DEFAULT_FOLDER));
        finishDialogLayout(dialog, *session, labelTexts(*session, LabelSet::YesNo), BUTTONS_BOTH);
        // FALSE tells the dialog manager to leave the focus alone instead of giving it to its
        // default control.
        return FALSE;
    case WM_COMMAND:
    case WM_SYSCOMMAND:
        if (LOWORD(wParam) == IDOK) {
            // A folder name with a letter the system's code page lacks is
            // refused with a beep, as MAIN refuses such a folder.
            std::string typed;
            if (!readFieldText(GetDlgItem(dialog, IDC_FOLDER_NAME), session->wide(), typed)) {
                MessageBeep(MB_OK);
                return FALSE;
            }
            session->state.programFolder = typed;
            EndDialog(dialog, 1);
        } else if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 0);
        }
        return FALSE;
    case WM_DESTROY:
        EndDialog(dialog, 0);
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace orvanta::ui
