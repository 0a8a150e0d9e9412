#include "ui/main_dialog.h"

#include "install/host.h"
#include "platform/paths.h"
#include "ui/button_row.h"
#include "ui/message_dialog.h"
#include "ui/resource.h"
#include "ui/ui_session.h"

namespace orvanta::ui {

INT_PTR CALLBACK mainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    UiSession *session = activeSession();
    if (!session)
        return FALSE;
    switch (message) {
    case WM_INITDIALOG:
        setControlText(GetDlgItem(dialog, IDC_DIRECTORY_PROMPT),
                       session->data.text(TEXT_DIRECTORY_PROMPT));
        // A folder given in advance (/D=) replaces the package's default.
        setControlText(GetDlgItem(dialog, IDC_DIRECTORY_FIELD),
                       session->state.installDir.empty()
                           ? session->data.text(TEXT_DEFAULT_DIRECTORY)
                           : session->state.installDir);
        finishDialogLayout(dialog, *session, session->state.okCancelLabels, BUTTONS_BOTH);
        return FALSE;
    case WM_COMMAND:
    case WM_SYSCOMMAND:
        if (LOWORD(wParam) == IDOK) {
            session->state.installDir = readControlText(GetDlgItem(dialog, IDC_DIRECTORY_FIELD));
            if (ensureDirectory(session->state.installDir))
                EndDialog(dialog, 1);
            else
                MessageBeep(MB_OK);
        } else if (LOWORD(wParam) == IDCANCEL) {
            if (askMessage(*session, cancelQuestion()))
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
