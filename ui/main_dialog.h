#pragma once
// MAIN: the installation directory. OK takes the field's text as installDir
// and ends with 1 once the directory exists; Cancel ends with 0 only after
// the cancel question was answered Yes.

#include <windows.h>

namespace orvanta::ui {

INT_PTR CALLBACK mainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace orvanta::ui
