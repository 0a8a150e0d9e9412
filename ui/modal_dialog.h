#pragma once
// Runs one of the program's dialog templates modally, owned by the backdrop.

#include <windows.h>

#include "ui/ui_session.h"

namespace orvanta::ui {

struct ModalOutcome {
    bool templateMissing = false; // not found or not loadable
    INT_PTR result = 0;           // what DialogBoxParamA returned (-1 when it failed)
};

// Makes the session reachable from the dialog procedure, looks the template
// up and loads it (a missing one ends here), runs the dialog with an
// initialisation parameter of 0, then frees the template.
ModalOutcome runModalDialog(UiSession &session, const char *templateName, DLGPROC procedure);

} // namespace orvanta::ui
