#include "ui/group_dialog.h"

#include "ui/button_row.h"
#include "ui/resource.h"
#include "ui/ui_session.h"

namespace orvanta::ui {

INT_PTR CALLBACK groupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    UiSession *session = activeSession();
    if (!session)
        return FALSE;
    switch (message) {
    case WM_INITDIALOG:
        setControlText(GetDlgItem(dialog, IDC_FOLDER_QUESTION),
                       session->data.text(TEXT_FOLDER_QUESTION));
        setControlText(GetDlgItem(dialog, IDC_FOLDER_NAME), session->state.programFolder);
        finishDialogLayout(dialog, *session, session->state.yesNoLabels, BUTTONS_BOTH);
        return FALSE;
    case WM_COMMAND:
    case WM_SYSCOMMAND:
        if (LOWORD(wParam) == IDOK) {
            session->state.programFolder = readControlText(GetDlgItem(dialog, IDC_FOLDER_NAME));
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
