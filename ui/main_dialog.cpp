#include "ui/main_dialog.h"

#include "install/host.h"
#include "platform/paths.h"
#include "ui/button_row.h"
#include "ui/dialog_fit.h"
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
        applyLanguageFont(dialog, *session);
        showFittedText(dialog, IDC_DIRECTORY_PROMPT, slotText(*session, TEXT_DIRECTORY_PROMPT));
        // A folder given in advance (/D=) replaces the package's default.
        setControlText(GetDlgItem(dialog, IDC_DIRECTORY_FIELD),
                       fieldText(*session,
                                 session->state.installDir.empty()
                                     ? session->data.text(TEXT_DEFAULT_DIRECTORY)
                                     : session->state.installDir,
                                 TEXT_DEFAULT_DIRECTORY));
        finishDialogLayout(dialog, *session, labelTexts(*session, LabelSet::OkCancel),
                           BUTTONS_BOTH);
        return FALSE;
    case WM_COMMAND:
    case WM_SYSCOMMAND:
        if (LOWORD(wParam) == IDOK) {
            // A name with a letter the system's code page lacks is refused
            // like a folder that cannot be made: the file calls would make
            // a '?' of that letter.
            std::string typed;
            const bool named =
                readFieldText(GetDlgItem(dialog, IDC_DIRECTORY_FIELD), session->wide(), typed);
            if (named)
                session->state.installDir = typed;
            if (named && ensureDirectory(session->state.installDir))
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
