#pragma once
// Control ids of the four dialog templates in dialogs.rc. The push buttons are
// 1 (first button, IDOK) and 2 (second button, IDCANCEL) in every template.

#define IDC_MESSAGE_TEXT 101
#define IDC_FOLDER_QUESTION 101
#define IDC_FOLDER_NAME 102
#define IDC_DIRECTORY_FIELD 104
#define IDC_DIRECTORY_PROMPT 105
#define IDC_PROGRESS_FRAME 101
