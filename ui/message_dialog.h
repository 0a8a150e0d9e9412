#pragma once
// The package's own message box: the GENERIC template with a caption, a text
// and one or two buttons, every text taken from the setup data.

#include <windows.h>

#include <string>

#include "install/question.h"
#include "ui/ui_session.h"

namespace orvanta::ui {

// Shows the question in the package's wording with its buttons, labelled
// from its label set. True exactly when the first button ended it; false
// also when the template is missing or the dialog cannot be made.
bool askMessage(UiSession &session, const Question &question);

INT_PTR CALLBACK genericDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace orvanta::ui
