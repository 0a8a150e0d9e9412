#pragma once
// PROGRESS: the extraction runs inside this dialog's handling of a message it
// posts to itself, so that it starts once the dialog is on screen. The dialog
// ends with the abort flag's final value: 1 complete, 0 cancelled or failed.

#include <windows.h>

namespace orvanta::ui {

inline constexpr UINT MSG_RUN_EXTRACTION = 32000;

INT_PTR CALLBACK progressDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace orvanta::ui
