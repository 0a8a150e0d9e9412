#pragma once
// Fits a dialog to a language set's texts, which may be longer than the ones
// a package's author fitted to the templates and may have letters that the
// template's font lacks. Only for a session that shows a set: the block's
// texts keep the templates' layout exactly.

#include <windows.h>

#include "ui/ui_session.h"

namespace orvanta::ui {

// Gives the dialog and its controls a font with the set's letters when the
// system's ANSI code page is not the set's (the templates' font is made for
// that code page). Call before the texts are set.
void applyLanguageFont(HWND dialog, UiSession &session);

// Sets the text of a static control. A wide text (a language set's) then gets
// room for all of it, wrapped as the control wraps it: the control grows
// downward, what lies below it moves down and the dialog grows as much. A
// text that fits, or the block's text, changes nothing.
void showFittedText(HWND dialog, int controlId, const ShownText &text);

// The character set for the letters of a Windows code page (ANSI_CHARSET
// for 1252 and any code page the system does not know).
BYTE charsetOfCodePage(UINT codePage);

} // namespace orvanta::ui
