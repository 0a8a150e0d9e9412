#include "ui/modal_dialog.h"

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
    outcome.result =
        DialogBoxParamA(session.instance, templateName, session.backdrop(), procedure, 0);
    FreeResource(loaded);
    return outcome;
}

} // namespace orvanta::ui
