#pragma once
// GROUP: whether to make a program folder, under a name the user may edit.
// Yes stores the field's text as the folder name (text slot 3) and ends with
// 1; No ends with 0 and leaves the name alone.

#include <windows.h>

namespace orvanta::ui {

INT_PTR CALLBACK groupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace orvanta::ui
