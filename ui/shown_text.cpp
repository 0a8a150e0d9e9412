/*
 * Builds texts in the form the session shows, A or W, and carries them to controls, captions and
 * text measuring. slotText, questionWording, labelTexts and fieldText choose the form from
 * session.wide(); setControlText, setCaption and measureText look only at the flag inside the
 * text. readFieldText goes the other way, and narrowExactly decides there, as in fieldText,
 * whether a UTF-16 text can be a name in the system's code page.
 */
#include "ui/shown_text.h"

#include "platform/platform.h"
#include "ui/ui_session.h"

namespace orvanta::ui {

namespace {

ShownText ansiText(const std::string &text) {
    ShownText shown;
    shown.ansi = text;
    return shown;
}

ShownText wideText(WideText text) {
    ShownText shown;
    shown.wide = true;
    shown.text = std::move(text);
    return shown;
}

// Both character types are 16 bits wide on Windows, so the cast changes no data. The string must
// already have its full size, since the system call writes into it in place.
wchar_t *wideBuffer(WideText &text) {
    return reinterpret_cast<wchar_t *>(&text[0]);
}

} // namespace

WideText widen(const std::string &text, UINT codePage) {
    if (text.empty())
        return WideText();
    // This call only measures. The source length is given explicitly, so no terminator is counted,
    // and a failure gives 0 and so an empty result.
    const int length =
        MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    WideText out(static_cast<std::size_t>(length > 0 ? length : 0), u'\0');
    if (length > 0)
        MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()),
                            wideBuffer(out), length);
    return out;
}

bool narrowExactly(const WideText &text, std::string &out) {
    out.clear();
    if (text.empty())
        return true;
    // A system whose ANSI code page is UTF-8 has a place for every
    // character, and takes neither flags nor the default character's flag.
    const bool utf8 = GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL *usedDefaultFlag = utf8 ? nullptr : &usedDefault;
    const int count = static_cast<int>(text.size());
    const auto *chars = reinterpret_cast<const wchar_t *>(text.data());
    const int length =
        WideCharToMultiByte(CP_ACP, flags, chars, count, nullptr, 0, nullptr, usedDefaultFlag);
    // On code page 1252 a Cyrillic letter has no place, so usedDefault is set and the answer is
    // false, with out left empty. Under UTF-8 the flag stays FALSE and only a failed call ends
    // here.
    if (length <= 0 || usedDefault)
        return false;
    out.assign(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, flags, chars, count, &out[0], length, nullptr, usedDefaultFlag);
    return true;
}

// The same slot number indexes the set's texts and the block's, so both must keep one numbering.
ShownText slotText(const UiSession &session, int slot) {
    if (session.wide())
        return wideText(session.language->texts[slot]);
    return ansiText(session.data.text(slot));
}

ShownText questionWording(const UiSession &session, const Question &question) {
    if (!session.wide())
        return ansiText(questionText(question, session.data));
    // The program's name is a name on disk: the system's code page reads it.
    return wideText(questionText(question, *session.language,
                                 widen(platform::upperCaseAnsi(question.programName))));
}

std::array<ShownText, 2> labelTexts(const UiSession &session, LabelSet labelSet) {
    if (!session.wide()) {
        const std::array<std::string, 2> &labels = session.state.labels(labelSet);
        return {ansiText(labels[0]), ansiText(labels[1])};
    }
    // The second label is read from the slot after the first, so the two slots of a pair must stay
    // neighbours.
    const int first = labelSet == LabelSet::OkCancel ? TEXT_OK : TEXT_YES;
    return {slotText(session, first), slotText(session, first + 1)};
}

ShownText fieldText(const UiSession &session, const std::string &ansi, int slot) {
    if (!session.wide())
        return ansiText(ansi);
    // Equal texts mean the field still has the package's own default. The converted name is thrown
    // away, as only the success counts: a set text that cannot be narrowed would make
    // readFieldText fail on an untouched field.
    if (ansi == session.data.text(slot)) {
        WideText setText = session.language->texts[slot];
        std::string name;
        if (narrowExactly(setText, name))
            return wideText(std::move(setText));
    }
    return wideText(widen(ansi));
}

void setControlText(HWND control, const ShownText &text) {
    if (text.wide)
        SendMessageW(control, WM_SETTEXT, static_cast<WPARAM>(text.text.size()),
                     reinterpret_cast<LPARAM>(text.wideChars()));
    else
        SendMessageA(control, WM_SETTEXT, static_cast<WPARAM>(text.ansi.size()),
                     reinterpret_cast<LPARAM>(text.ansi.c_str()));
}

void setCaption(HWND window, const ShownText &text) {
    if (text.wide)
        SetWindowTextW(window, text.wideChars());
    else
        SetWindowTextA(window, text.ansi.c_str());
}

bool measureText(HDC dc, const ShownText &text, SIZE &size) {
    if (text.wide)
        return GetTextExtentPoint32W(dc, text.wideChars(), static_cast<int>(text.text.size()),
                                     &size) != 0;
    return GetTextExtentPoint32A(dc, text.ansi.c_str(), static_cast<int>(text.ansi.size()),
                                 &size) != 0;
}

bool readFieldText(HWND control, bool wide, std::string &out) {
    if (!wide) {
        char buffer[256] = {};
        // The count includes the terminator, so the last element of the buffer is never needed for
        // text.
        SendMessageA(control, WM_GETTEXT, 255, reinterpret_cast<LPARAM>(buffer));
        buffer[255] = '\0';
        out = buffer;
        return true;
    }
    char16_t buffer[256] = {};
    SendMessageW(control, WM_GETTEXT, 255, reinterpret_cast<LPARAM>(buffer));
    buffer[255] = u'\0';
    // The buffer is taken up to its first null; an empty field gives true with an empty name.
    return narrowExactly(buffer, out);
}

} // namespace orvanta::ui
