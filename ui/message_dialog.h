#pragma once
// The package's own message box: the GENERIC template with a caption, a text
// and one or two buttons, every text taken from the setup data.

#include <windows.h>

#include <string>

#include "ui/ui_session.h"

namespace orvanta::ui {

// Shows text with buttonCount (1 or 2) buttons labelled from label set 0
// (OK/Cancel) or 1 (Yes/No). True exactly when the first button ended it;
// false also when the template is missing or the dialog cannot be made.
bool askMessage(UiSession &session, const std::string &text, int buttonCount, int labelSet);

INT_PTR CALLBACK genericDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace orvanta::ui
