#pragma once
// A text the installer shows, in one of two forms. A package without the
// language record is shown as it always was: the block's bytes, through the
// A functions, read in the system's ANSI code page. A package with it is
// shown from the chosen set in UTF-16, through the W functions, so its
// letters are right whatever that code page is.

#include <windows.h>

#include <array>
#include <string>

#include "install/question.h"

namespace orvanta::ui {

struct UiSession;

// UTF-16. Not std::wstring: the library's own instance of that brings some
// 30 KB into the installer, which needs only a few of its members.
using WideText = std::u16string;

struct ShownText {
    bool wide = false;
    std::string ansi; // when not wide
    WideText text;    // when wide

    const wchar_t *wideChars() const { return reinterpret_cast<const wchar_t *>(text.c_str()); }
};

// The session's wording of a text slot, of a question, of a label set.
ShownText slotText(const UiSession &session, int slot);
ShownText questionWording(const UiSession &session, const Question &question);
std::array<ShownText, 2> labelTexts(const UiSession &session, LabelSet labelSet);

// The text an edit field starts with. ansi is what the installer holds for
// it (a folder given in advance, or the block's text slot), a name of the
// system's code page. Shown wide, the chosen set's slot replaces the block's
// own when ansi is the block's and the set's text can be a name in that code
// page; else ansi is shown as the system reads it.
ShownText fieldText(const UiSession &session, const std::string &ansi, int slot);

// UTF-16 of text in the code page (CP_ACP: the system's).
WideText widen(const std::string &text, UINT codePage = CP_ACP);
// text in the system's ANSI code page, when every character has its own
// place there: no best-fit letters ("u" for a "ü"), no default character.
bool narrowExactly(const WideText &text, std::string &out);

// WM_SETTEXT (wParam: the text's length) and SetWindowText, A or W.
void setControlText(HWND control, const ShownText &text);
void setCaption(HWND window, const ShownText &text);
// GetTextExtentPoint32, A or W.
bool measureText(HDC dc, const ShownText &text, SIZE &size);

// What an edit field holds, as a name of the system's code page: WM_GETTEXT
// into a cleared 255-character buffer, so at most 254 characters. A wide
// field whose text has a character outside that code page gives false:
// a file call would make a '?' of it.
bool readFieldText(HWND control, bool wide, std::string &out);

} // namespace orvanta::ui
