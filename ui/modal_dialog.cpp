#include "ui/modal_dialog.h"

#include <iterator>

namespace orvanta::ui {

ModalOutcome runModalDialog(UiSession &session, const char *templateName, DLGPROC procedure) {
    setActiveSession(&session);
    ModalOutcome outcome;
    HRSRC found = FindResourceA(session.instance, templateName, RT_DIALOG);
    if (!found) {
        outcome.templateMissing = true;
        return outcome;
    }
    HGLOBAL loaded = LoadResource(session.instance, found);
    if (!loaded) {
        outcome.templateMissing = true;
        return outcome;
    }
    if (session.wide()) {
        // A Unicode dialog, so that its controls hold the set's texts as they
        // are, whatever the system's code page. Template names are ASCII.
        wchar_t wideName[32] = {};
        for (std::size_t i = 0; i + 1 < std::size(wideName) && templateName[i]; ++i)
            wideName[i] = static_cast<wchar_t>(templateName[i]);
        outcome.result =
            DialogBoxParamW(session.instance, wideName, session.backdrop(), procedure, 0);
    } else {
        outcome.result =
            DialogBoxParamA(session.instance, templateName, session.backdrop(), procedure, 0);
    }
    FreeResource(loaded);
    return outcome;
}

} // namespace orvanta::ui
