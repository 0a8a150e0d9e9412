// The installer's windows and shell integration under Wine: dialogs driven
// from a second thread the way a user would, drawing checked pixel by pixel.

#include <windows.h>

#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "install/progress.h"
#include "pack/manifest.h"
#include "pack/package_writer.h"
#include "platform/paths.h"
#include "shell/program_folder.h"
#include "test_support.h"
#include "ui/backdrop_window.h"
#include "ui/geometry/ui_geometry.h"
#include "ui/group_dialog.h"
#include "ui/main_dialog.h"
#include "ui/message_dialog.h"
#include "ui/modal_dialog.h"
#include "ui/progress_bar.h"
#include "ui/progress_dialog.h"
#include "ui/resource.h"
#include "ui/ui_session.h"
#include "ui/win32_host.h"

namespace orvanta {
namespace {

using test::TempDir;

// Most tests here run an installer dialog on the test thread, which then sits in the dialog's
// modal loop, while a Remote thread polls for the window, copies what it shows into a struct and
// posts the button press that ends it. Expectations on those copies follow the scope that holds
// the Remote, because its destructor waits for the thread. The fixtures own the InstallState,
// SetupData and UiSession that the dialogs read, so a test changes them before a dialog opens.
// Further tests read painted pixels back, install a packed file through the progress dialog, and
// inspect the shortcuts made under a temporary Programs folder.
constexpr const char *CAPTION = "Orvanta test dialog";

// Runs work on a thread of its own; joined when the object goes.
class Remote {
public:
    // The work is stored before the thread starts, so run finds it ready however early the thread
    // is scheduled. The tests' lambdas capture locals by reference, so those locals must be
    // declared outside the scope that holds the Remote.
    explicit Remote(std::function<void()> work) : work_(std::move(work)) {
        thread_ = CreateThread(nullptr, 0, &Remote::run, this, 0, nullptr);
    }
    // Waits for the work to return, for at most 60 seconds, before the handle is closed. Closing
    // the inner scope of a test is therefore the point after which its expectations read what the
    // work wrote.
    ~Remote() {
        WaitForSingleObject(thread_, 60000);
        CloseHandle(thread_);
    }
    // The thread holds this object's address, so a copy would share the handle without being the
    // object the thread works on.
    Remote(const Remote &) = delete;
    Remote &operator=(const Remote &) = delete;

private:
    // CreateThread takes a plain function and one pointer, so the object itself travels as that
    // pointer and is cast back here.
    static DWORD WINAPI run(LPVOID self) {
        static_cast<Remote *>(self)->work_();
        return 0;
    }
    std::function<void()> work_;
    HANDLE thread_ = nullptr;
};

// Several dialogs share one caption, so a query tells them apart by a control the dialog has and,
// optionally, one it lacks. The caption and text are compared by content, not by pointer.
struct DialogQuery {
    const char *caption;
    int withControl;            // a control id the dialog must have
    int withoutControl;         // one it must not have, or 0
    const char *text = nullptr; // the text of withControl, when given
};

// EnumWindows passes its callback a single value, so the query going in and the window coming out
// travel together in this struct.
struct FindContext {
    DialogQuery query;
    HWND found;
};

// Returning TRUE lets EnumWindows go on to the next window and FALSE ends the walk, so found is
// the first match and stays null when nothing matches.
BOOL CALLBACK matchDialog(HWND window, LPARAM context) {
    auto *find = reinterpret_cast<FindContext *>(context);
    char className[64] = {};
    char caption[256] = {};
    GetClassNameA(window, className, sizeof className);
    GetWindowTextA(window, caption, sizeof caption);
    // "#32770" is the class name Windows gives its dialogs. A dialog that exists but is not yet
    // visible is passed over here, and the next poll looks at it again.
    if (std::string(className) != "#32770" || find->query.caption != std::string(caption) ||
        !IsWindowVisible(window) || !GetDlgItem(window, find->query.withControl) ||
        (find->query.withoutControl && GetDlgItem(window, find->query.withoutControl)))
        return TRUE;
    // The whole text must be equal, not just its start. This is what separates two message dialogs
    // that are open at the same moment with the same caption and controls.
    if (find->query.text) {
        char text[512] = {};
        GetWindowTextA(GetDlgItem(window, find->query.withControl), text, sizeof text);
        if (find->query.text != std::string(text))
            return TRUE;
    }
    find->found = window;
    return FALSE;
}

// Waits for a visible dialog of this thread's process; nullptr after ~20 s.
HWND waitForDialog(const DialogQuery &query) {
    // The Remote usually starts before the test thread has opened the dialog, so a miss is normal
    // and only means another try: 2000 tries with 10 ms between them. Each try uses a fresh
    // context.
    for (int attempt = 0; attempt < 2000; ++attempt) {
        FindContext find{query, nullptr};
        EnumWindows(matchDialog, reinterpret_cast<LPARAM>(&find));
        if (find.found)
            return find.found;
        Sleep(10);
    }
    return nullptr;
}

// Leaving out dialogs with a folder name field keeps the group dialog, which has the same caption,
// from being taken for a message.
const DialogQuery MESSAGE_DIALOG{CAPTION, IDC_MESSAGE_TEXT, IDC_FOLDER_NAME};

// The message dialog that shows this text.
DialogQuery messageSaying(const char *text) {
    // Works on a copy, so the shared constant keeps matching any text. Only the pointer is stored,
    // so the string must outlive the query; the callers pass literals.
    DialogQuery query = MESSAGE_DIALOG;
    query.text = text;
    return query;
}

// True once the window is gone; false after ~20 s.
bool waitUntilGone(HWND window) {
    for (int attempt = 0; attempt < 2000 && IsWindow(window); ++attempt)
        Sleep(10);
    return !IsWindow(window);
}
const DialogQuery MAIN_DIALOG{CAPTION, IDC_DIRECTORY_FIELD, 0};
const DialogQuery GROUP_DIALOG{CAPTION, IDC_FOLDER_NAME, 0};

// The command is posted rather than sent, so this returns at once. Pressing a button that opens a
// second dialog would otherwise block the calling thread inside that dialog's loop, and the same
// thread could not go on to answer it. No click is simulated, so a hidden button's command can be
// given too, as the one-button Escape case does.
void press(HWND dialog, int id) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

std::string textOf(HWND window) {
    char text[512] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

struct ButtonSeen {
    bool visible = false;
    std::string label;
    RECT client{}; // in the dialog's client coordinates
};

// A snapshot taken while the dialog is open, since the window is gone by the time the test checks
// it. Without a dialog the defaults stay, and found is false.
struct DialogSeen {
    bool found = false;
    std::string caption;
    std::string text; // control 101 of a message dialog
    ButtonSeen buttons[2];
    HWND focus = nullptr;
    HWND firstShown = nullptr;
    RECT window{};
    std::int32_t expectedWidth = 0;
    std::vector<std::int32_t> expectedX; // from the labels measured here
};

// Reads what a user would see of a dialog with buttons 1 and 2, and what the
// row's layout should be for the labels shown in the given mode.
DialogSeen look(HWND dialog, DWORD uiThread, int mode) {
    // Accepts a null dialog and returns a snapshot with found false, so callers may pass the
    // result of a timed-out wait straight in.
    DialogSeen seen;
    seen.found = dialog != nullptr;
    if (!dialog)
        return seen;
    seen.caption = textOf(dialog);
    seen.text = textOf(GetDlgItem(dialog, IDC_MESSAGE_TEXT));
    GetWindowRect(dialog, &seen.window);
    // The ids 1 and 2 are IDOK and IDCANCEL, so each button lands at index id - 1 of the array.
    for (int id = 1; id <= 2; ++id) {
        HWND button = GetDlgItem(dialog, id);
        ButtonSeen &b = seen.buttons[id - 1];
        b.visible = IsWindowVisible(button) != FALSE;
        b.label = textOf(button);
        GetWindowRect(button, &b.client);
        // GetWindowRect answers in screen coordinates. Mapping from the null window, which stands
        // for the screen, treats the rectangle as two points and makes its left edge comparable
        // with the x positions of the layout.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&b.client), 2);
    }
    // GetFocus answers for the calling thread only, and this may run on a Remote. Asking about the
    // dialog's thread by id gives the real focus; cbSize has to be filled in before the call.
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(uiThread, &info);
    seen.focus = info.hwndFocus;

    const auto shown = buttonsForMode(mode);
    // The leftmost entry of the mode's button list is the one expected to have the focus, which in
    // BUTTONS_SECOND mode is not button 1.
    seen.firstShown = GetDlgItem(dialog, shown.front().id);
    HDC dc = GetDC(dialog);
    // The labels are measured as they were read back from the window, in the font the dialog's DC
    // comes with, since none is selected. The expected layout relies on the dialog having measured
    // its labels the same way.
    std::vector<std::optional<std::int32_t>> measured;
    for (const ShownButton &button : shown) {
        const std::string &label = seen.buttons[button.id - 1].label;
        SIZE size{};
        GetTextExtentPoint32A(dc, label.c_str(), static_cast<int>(label.size()), &size);
        measured.emplace_back(size.cx);
    }
    ReleaseDC(dialog, dc);
    // The row is laid out against the width of the whole window, borders included, not against the
    // client width.
    const ButtonRowLayout layout =
        layoutButtonRow(mode, measured, seen.window.right - seen.window.left);
    seen.expectedWidth = layout.width;
    for (const ShownButton &button : layout.buttons)
        seen.expectedX.push_back(button.x);
    return seen;
}

// A failed ASSERT leaves only this helper, so the calling test goes on with its other checks. The
// size check must come before the loop, which indexes expectedX by the position in the mode's
// list.
void expectButtonRow(const DialogSeen &seen, int mode) {
    ASSERT_TRUE(seen.found);
    const auto shown = buttonsForMode(mode);
    EXPECT_EQ(seen.buttons[0].visible, mode != BUTTONS_SECOND);
    EXPECT_EQ(seen.buttons[1].visible, mode != BUTTONS_FIRST);
    ASSERT_EQ(seen.expectedX.size(), shown.size());
    for (std::size_t k = 0; k < shown.size(); ++k) {
        const ButtonSeen &button = seen.buttons[shown[k].id - 1];
        EXPECT_EQ(button.client.left, seen.expectedX[k]) << "button " << shown[k].id;
        EXPECT_EQ(button.client.right - button.client.left, seen.expectedWidth);
    }
    EXPECT_EQ(seen.focus, seen.firstShown);
}

class UiTest : public ::testing::Test {
protected:
    // The session takes references to state and data, which is why they are declared before it and
    // so already exist when it is built.
    UiTest() : session(GetModuleHandleA(nullptr), state, data) {
        // Deliberately not the real screen: centring must use these.
        state.screenWidth = 900;
        state.screenHeight = 640;
        // Each slot gets a word of its own, so a label read from a window shows which slot it came
        // from: "Fine" and "Stop" for OK and Cancel, "Sure" and "Never" for Yes and No.
        data.texts[TEXT_DIALOG_CAPTION] = CAPTION;
        data.texts[TEXT_PROGRESS_CAPTION] = "Orvanta test progress";
        data.texts[TEXT_OK] = "Fine";
        data.texts[TEXT_CANCEL] = "Stop";
        data.texts[TEXT_YES] = "Sure";
        data.texts[TEXT_NO] = "Never";
        data.texts[TEXT_CANCEL_QUESTION] = "Really stop?";
        data.texts[TEXT_DIRECTORY_PROMPT] = "Where to?";
        data.texts[TEXT_DEFAULT_DIRECTORY] = "C:\\ORVANTA";
        data.texts[TEXT_FOLDER_QUESTION] = "Make a folder?";
        data.texts[TEXT_DEFAULT_FOLDER] = "Orvanta Apps";
        // The button labels are held in the state apart from the text slots. Changing a slot later
        // does not change these pairs, so a test that wants other labels replaces the pair itself.
        state.okCancelLabels = {data.texts[TEXT_OK], data.texts[TEXT_CANCEL]};
        state.yesNoLabels = {data.texts[TEXT_YES], data.texts[TEXT_NO]};
        // GoogleTest builds the fixture on the thread that runs the test body, so this is the
        // thread that will own the dialogs.
        uiThread = GetCurrentThreadId();
    }
    // This body runs before the members are destroyed, so the active session is cleared while the
    // session object still exists.
    ~UiTest() override { ui::setActiveSession(nullptr); }

    // Reads the screen size from the state at the moment of the call, so a test that changes that
    // size has to do so before its window is placed.
    void expectCentred(const RECT &window) {
        const Point at =
            centredPosition(state.screenWidth, state.screenHeight,
                            Rect{window.left, window.top, window.right, window.bottom});
        EXPECT_EQ(window.left, at.x);
        EXPECT_EQ(window.top, at.y);
    }

    InstallState state;
    SetupData data;
    ui::UiSession session;
    DWORD uiThread = 0;
};

TEST_F(UiTest, MessageDialogShowsTextAndLabelsAndAnswersFromTheButtonUsed) {
    struct Case {
        const char *what;
        Question question;
        int buttonCount;
        std::function<void(HWND)> answer;
        bool expected;
        // The second label is compared only when two buttons are shown; for a single button it has
        // no effect on the test.
        const char *firstLabel, *secondLabel;
    };
    // The button count doubles as the layout mode handed to look and expectButtonRow. IDOK must
    // answer true, while IDCANCEL and the close box must answer false, whichever kind of question
    // is shown.
    const Case cases[] = {
        {"one button, OK", terminatedMessage(), 1, [](HWND d) { press(d, IDOK); }, true, "Fine",
         "Cancel"},
        {"one button, Escape", wrongDisk(2, false), 1, [](HWND d) { press(d, IDCANCEL); }, false,
         "Fine", "Cancel"},
        {"question, Yes", cancelQuestion(), 2, [](HWND d) { press(d, IDOK); }, true, "Sure",
         "Never"},
        {"question, No", cancelQuestion(), 2, [](HWND d) { press(d, IDCANCEL); }, false, "Sure",
         "Never"},
        {"question, close box", diskPrompt(3, false), 2,
         [](HWND d) { PostMessageA(d, WM_SYSCOMMAND, SC_CLOSE, 0); }, false, "Fine", "Stop"},
    };
    // Each kind is worded from its text slot; the disk prompt adds the number.
    data.texts[TEXT_TERMINATED] = "Tom & Jerry's text";
    data.texts[TEXT_WRONG_DISK] = "Tom & Jerry's text";
    data.texts[TEXT_CANCEL_QUESTION] = "Tom & Jerry's text";
    // The slot ends in a space and the number follows directly: diskPrompt(3, false) must read
    // "Tom & Jerry's disk 3". The ampersand has to come back as it was written.
    data.texts[TEXT_DISK_PROMPT] = "Tom & Jerry's disk ";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DialogSeen seen;
        // Starts as the wrong answer, so the check below can pass only through the value
        // askMessage returns.
        bool answer = !c.expected;
        {
            // The Remote must exist before askMessage is called, because that call does not return
            // until someone answers the dialog. A timed-out wait still goes through look, so the
            // missing dialog is reported by expectButtonRow.
            Remote user([&] {
                HWND dialog = waitForDialog(MESSAGE_DIALOG);
                seen = look(dialog, uiThread, c.buttonCount);
                if (dialog)
                    c.answer(dialog);
            });
            answer = ui::askMessage(session, c.question);
        }
        EXPECT_EQ(answer, c.expected);
        expectButtonRow(seen, c.buttonCount);
        EXPECT_EQ(seen.caption, CAPTION);
        EXPECT_EQ(seen.text, c.question.kind == QuestionKind::DiskPrompt ? "Tom & Jerry's disk 3"
                                                                         : "Tom & Jerry's text");
        EXPECT_EQ(seen.buttons[0].label, c.firstLabel);
        if (c.buttonCount == 2) {
            EXPECT_EQ(seen.buttons[1].label, c.secondLabel);
        }
        expectCentred(seen.window);
    }
}

// One long label beside a short one: expectButtonRow compares both buttons with the same expected
// width, so "No" must be as wide as the long label needs.
TEST_F(UiTest, WideLabelsWidenEveryButton) {
    state.yesNoLabels = {"Yes, install everything into the folder named above", "No"};
    DialogSeen seen;
    {
        Remote user([&] {
            HWND dialog = waitForDialog(MESSAGE_DIALOG);
            seen = look(dialog, uiThread, BUTTONS_BOTH);
            press(dialog, IDCANCEL);
        });
        // The Remote is already polling here, but it looks only at windows, and the dialog that
        // shows this text opens with the next call.
        data.texts[TEXT_CANCEL_QUESTION] = "text";
        ui::askMessage(session, cancelQuestion());
    }
    expectButtonRow(seen, BUTTONS_BOTH);
    EXPECT_GT(seen.expectedWidth, 100);
}

struct WideFind {
    std::wstring caption;
    HWND found = nullptr;
};

// The W functions are used because GetWindowTextA would convert the caption through the system
// code page and lose letters that page does not have. The message text control stands in for the
// class check made by matchDialog.
BOOL CALLBACK matchWideCaption(HWND window, LPARAM context) {
    auto *find = reinterpret_cast<WideFind *>(context);
    wchar_t caption[256] = {};
    GetWindowTextW(window, caption, 256);
    if (IsWindowVisible(window) && find->caption == caption &&
        GetDlgItem(window, IDC_MESSAGE_TEXT)) {
        find->found = window;
        return FALSE;
    }
    return TRUE;
}

// A message dialog captioned in UTF-16; nullptr after ~20 s.
HWND waitForWideDialog(const std::wstring &caption) {
    for (int attempt = 0; attempt < 2000; ++attempt) {
        WideFind find{caption};
        EnumWindows(matchWideCaption, reinterpret_cast<LPARAM>(&find));
        if (find.found)
            return find.found;
        Sleep(10);
    }
    return nullptr;
}

// Holds up to 599 characters and cuts off the rest; the longest question used below has 201.
std::wstring wideTextOf(HWND window) {
    wchar_t text[600] = {};
    GetWindowTextW(window, text, 600);
    return text;
}

// What a control's text needs in the control's own font: its width on one
// line, and its height wrapped to the control's width.
SIZE neededInOwnFont(HWND control, bool wrapped) {
    const std::wstring text = wideTextOf(control);
    HDC dc = GetDC(control);
    // A DC from GetDC does not carry the control's font, so the font is asked for and selected
    // before measuring. The earlier object is kept, to be put back before the DC is released.
    HGDIOBJ kept =
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
    RECT rect{};
    GetClientRect(control, &rect);
    SIZE size{};
    // With DT_CALCRECT nothing is drawn: DrawText takes the client width as the line width and
    // moves the bottom edge to where the wrapped text ends. DT_NOPREFIX makes an ampersand count
    // as a character of its own.
    if (wrapped) {
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect,
                  DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
        size = SIZE{rect.right - rect.left, rect.bottom - rect.top};
    } else {
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    }
    SelectObject(dc, kept);
    ReleaseDC(control, dc);
    return size;
}

struct WideDialogSeen {
    bool found = false;
    std::wstring caption, text, labels[2];
    RECT window{}, client{}, textPlace{}, buttons[2]{};
    SIZE textNeeds{}, labelNeeds[2]{};
};

// The text control and both buttons are mapped into the dialog's client coordinates, so the test
// can compare them with each other and with the client rectangle.
WideDialogSeen lookWide(HWND dialog) {
    WideDialogSeen seen;
    seen.found = dialog != nullptr;
    if (!dialog)
        return seen;
    seen.caption = wideTextOf(dialog);
    GetWindowRect(dialog, &seen.window);
    GetClientRect(dialog, &seen.client);
    HWND text = GetDlgItem(dialog, IDC_MESSAGE_TEXT);
    seen.text = wideTextOf(text);
    seen.textNeeds = neededInOwnFont(text, true);
    GetWindowRect(text, &seen.textPlace);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&seen.textPlace), 2);
    for (int id = 1; id <= 2; ++id) {
        HWND button = GetDlgItem(dialog, id);
        seen.labels[id - 1] = wideTextOf(button);
        seen.labelNeeds[id - 1] = neededInOwnFont(button, false);
        GetWindowRect(button, &seen.buttons[id - 1]);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&seen.buttons[id - 1]), 2);
    }
    return seen;
}

// A package's language set, shown through the W functions: its texts read
// back as they are, in a font with their letters (the system's code page is
// not the set's here), a text longer than its control grows the control and
// the dialog, and labels wider than the row grow the buttons and the dialog.
// Texts that fit leave the template's size as it is.
TEST_F(UiTest, LanguageSetTextsFitTheirControlsAndButtons) {
    // The same question is first shown without a language set. Its window size is the baseline the
    // two cases below are measured against.
    WideDialogSeen ansiSeen;
    {
        Remote user([&] {
            HWND dialog = waitForDialog(MESSAGE_DIALOG);
            ansiSeen = lookWide(dialog);
            press(dialog, IDCANCEL);
        });
        ui::askMessage(session, cancelQuestion());
    }
    ASSERT_TRUE(ansiSeen.found);

    LanguageSet set;
    set.tag = "ru";
    set.langId = 0x0019;
    set.codePage = 1251;
    set.texts[TEXT_DIALOG_CAPTION] = u"Установка";
    set.texts[TEXT_YES] = u"Да";
    set.texts[TEXT_NO] = u"Нет";
    set.texts[TEXT_CANCEL_QUESTION] = u"Отменить?";
    // The dialogs read the set through this pointer, so the texts each case writes into it reach
    // the next dialog without assigning the pointer again.
    session.language = &set;
    // On Windows wchar_t is a 16-bit UTF-16 unit, so copying unit by unit changes the type and not
    // the text.
    const std::wstring caption(set.texts[TEXT_DIALOG_CAPTION].begin(),
                               set.texts[TEXT_DIALOG_CAPTION].end());

    struct Case {
        const char *what;
        std::u16string question, yes;
        bool grows;
    };
    std::u16string longQuestion;
    // Twenty rounds of nine letters and a space, with the question mark added after them, make 201
    // characters. The spaces give the control places to break the line.
    for (int word = 0; word < 20; ++word)
        longQuestion += u"Установка ";
    longQuestion += u"?";
    const Case cases[] = {
        {"texts that fit", set.texts[TEXT_CANCEL_QUESTION], set.texts[TEXT_YES], false},
        {"a long text and a long label", longQuestion,
         u"Да, отменить уст"
         u"ановку и выйти с"
         u"ейчас же",
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        set.texts[TEXT_CANCEL_QUESTION] = c.question;
        set.texts[TEXT_YES] = c.yes;
        WideDialogSeen seen;
        // Starts as true because the Remote presses the second button, which must turn it into
        // false.
        bool answer = true;
        {
            Remote user([&] {
                HWND dialog = waitForWideDialog(caption);
                seen = lookWide(dialog);
                if (dialog)
                    press(dialog, IDCANCEL);
            });
            answer = ui::askMessage(session, cancelQuestion());
        }
        ASSERT_TRUE(seen.found);
        EXPECT_FALSE(answer);
        EXPECT_EQ(seen.text, std::wstring(c.question.begin(), c.question.end()));
        EXPECT_EQ(seen.labels[0], std::wstring(c.yes.begin(), c.yes.end()));
        EXPECT_EQ(seen.labels[1], L"Нет");
        // Nothing is cut: the text's wrapped height fits its control, each
        // label its button, the row the client area, and nothing overlaps.
        EXPECT_LE(seen.textNeeds.cy, seen.textPlace.bottom - seen.textPlace.top);
        // All these edges are in client coordinates of the same dialog, so the bottom of the text
        // and the top of the row can be compared directly.
        EXPECT_LE(seen.textPlace.bottom, seen.buttons[0].top);
        for (int k = 0; k < 2; ++k)
            EXPECT_GE(seen.buttons[k].right - seen.buttons[k].left,
                      seen.labelNeeds[k].cx + BUTTON_LABEL_PADDING)
                << "button " << k + 1;
        EXPECT_GE(seen.buttons[0].left, BUTTON_GAP);
        EXPECT_LE(seen.buttons[1].right, seen.client.right - BUTTON_GAP);
        expectCentred(seen.window);
        // Outer window sizes are compared, so a change of the client area shows up as well. Texts
        // that fit must give exactly the baseline size, not just one close to it.
        const LONG width = seen.window.right - seen.window.left;
        const LONG height = seen.window.bottom - seen.window.top;
        const LONG ansiWidth = ansiSeen.window.right - ansiSeen.window.left;
        const LONG ansiHeight = ansiSeen.window.bottom - ansiSeen.window.top;
        if (c.grows) {
            EXPECT_GT(width, ansiWidth);
            EXPECT_GT(height, ansiHeight);
        } else {
            EXPECT_EQ(width, ansiWidth);
            EXPECT_EQ(height, ansiHeight);
        }
    }
    // The set is a local of this test, so the session must stop pointing to it before it goes out
    // of scope.
    session.language = nullptr;
}

// A result of 0 is also what a cancelled dialog gives, so templateMissing is the only sign that no
// dialog was shown at all.
TEST_F(UiTest, MissingTemplateShowsNothing) {
    const ui::ModalOutcome outcome =
        ui::runModalDialog(session, "Nonexistent", ui::genericDialogProc);
    EXPECT_TRUE(outcome.templateMissing);
    EXPECT_EQ(outcome.result, 0);
}

TEST_F(UiTest, MainDialogRetriesRefusedDirectoryAndAsksBeforeCancelling) {
    TempDir dir;
    // Two levels below the temporary folder, neither made by the test, so accepting this directory
    // has to create both of them.
    const std::string wanted = joinPath(dir.path(), "A\\B");
    DialogSeen seen;
    std::string prompt, field;
    bool openAfterRefusal = false, openAfterNo = false;
    std::string question;
    {
        Remote user([&] {
            HWND dialog = waitForDialog(MAIN_DIALOG);
            seen = look(dialog, uiThread, BUTTONS_BOTH);
            if (!dialog)
                return;
            prompt = textOf(GetDlgItem(dialog, IDC_DIRECTORY_PROMPT));
            field = textOf(GetDlgItem(dialog, IDC_DIRECTORY_FIELD));

            // No drive Q: in the prefix: refused with a beep, dialog stays.
            SetDlgItemTextA(dialog, IDC_DIRECTORY_FIELD, "Q:\\NOWHERE");
            press(dialog, IDOK);
            // The press is only posted, and a refusal opens or closes no window that could be
            // waited for, so the thread sleeps a fixed time before it looks whether the dialog is
            // still there.
            Sleep(200);
            openAfterRefusal = IsWindow(dialog) && IsWindowVisible(dialog);

            press(dialog, IDCANCEL);
            HWND ask = waitForDialog(MESSAGE_DIALOG);
            question = ask ? textOf(GetDlgItem(ask, IDC_MESSAGE_TEXT)) : "";
            if (ask)
                press(ask, IDCANCEL);
            Sleep(200);
            openAfterNo = IsWindow(dialog) && IsWindowVisible(dialog);

            // The refused path is still in the field, so it is replaced before OK is pressed
            // again. This press ends the modal loop with result 1.
            SetDlgItemTextA(dialog, IDC_DIRECTORY_FIELD, wanted.c_str());
            press(dialog, IDOK);
        });
        const ui::ModalOutcome outcome = ui::runModalDialog(session, "Main", ui::mainDialogProc);
        EXPECT_EQ(outcome.result, 1);
    }
    expectButtonRow(seen, BUTTONS_BOTH);
    EXPECT_EQ(seen.buttons[0].label, "Fine");
    EXPECT_EQ(seen.buttons[1].label, "Stop");
    expectCentred(seen.window);
    EXPECT_EQ(prompt, "Where to?");
    EXPECT_EQ(field, "C:\\ORVANTA");
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_EQ(question, "Really stop?");
    EXPECT_TRUE(openAfterNo);
    EXPECT_EQ(state.installDir, wanted);
    EXPECT_TRUE(directoryExists(wanted));
}

// The close box must lead to the same question as the Cancel button. IDOK is the Yes of that
// question, and it ends the dialog with 0 and leaves the install directory unset.
TEST_F(UiTest, MainDialogCancelConfirmedEndsWithZero) {
    {
        Remote user([&] {
            HWND dialog = waitForDialog(MAIN_DIALOG);
            if (!dialog)
                return;
            PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
            HWND ask = waitForDialog(MESSAGE_DIALOG);
            if (ask)
                press(ask, IDOK);
        });
        EXPECT_EQ(ui::runModalDialog(session, "Main", ui::mainDialogProc).result, 0);
    }
    EXPECT_TRUE(state.installDir.empty());
}

// An empty name is a valid answer: it is stored as typed and the result is still 1. With No, the
// typed text is thrown away and the state keeps its former name.
TEST_F(UiTest, GroupDialogYesStoresTheEditedNameNoKeepsIt) {
    struct Case {
        const char *typed; // nullptr: leave the field as shown
        int button;
        INT_PTR result;
        const char *folderAfter;
    };
    const Case cases[] = {
        {"My Programs", IDOK, 1, "My Programs"},
        {"", IDOK, 1, ""},
        {nullptr, IDOK, 1, "Orvanta Apps"},
        {"Ignored", IDCANCEL, 0, "Orvanta Apps"},
    };
    for (const Case &c : cases) {
        // The package's slot differs from the state's name, so a dialog that filled its field from
        // the slot would fail the check on the shown name.
        data.texts[TEXT_DEFAULT_FOLDER] = "Package's own";
        // Set again for each case, because a Yes stores its own name here; after the first case
        // the state would otherwise still say "My Programs".
        state.programFolder = "Orvanta Apps";
        DialogSeen seen;
        std::string question, shownName;
        ui::ModalOutcome outcome;
        {
            Remote user([&] {
                HWND dialog = waitForDialog(GROUP_DIALOG);
                seen = look(dialog, uiThread, BUTTONS_BOTH);
                if (!dialog)
                    return;
                question = textOf(GetDlgItem(dialog, IDC_FOLDER_QUESTION));
                shownName = textOf(GetDlgItem(dialog, IDC_FOLDER_NAME));
                if (c.typed)
                    SetDlgItemTextA(dialog, IDC_FOLDER_NAME, c.typed);
                press(dialog, c.button);
            });
            outcome = ui::runModalDialog(session, "Group", ui::groupDialogProc);
        }
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(state.programFolder, c.folderAfter);
        EXPECT_EQ(data.text(TEXT_DEFAULT_FOLDER), "Package's own") << "the package stays as loaded";
        expectButtonRow(seen, BUTTONS_BOTH);
        EXPECT_EQ(seen.buttons[0].label, "Sure");
        EXPECT_EQ(question, "Make a folder?");
        EXPECT_EQ(shownName, "Orvanta Apps");
    }
}

// Handles nothing, so the template can be shown as a bare window without the install run that
// progressDialogProc would bring with it.
INT_PTR CALLBACK plainDialogProc(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

TEST_F(UiTest, ProgressBarPaintsDoneRedAndRestWhiteOverTheFrame) {
    HWND dialog = CreateDialogParamA(session.instance, "Progress", nullptr, plainDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    // Showing and painting the dialog before the bar is drawn keeps a paint still waiting from
    // covering the pixels read below.
    ShowWindow(dialog, SW_SHOW);
    UpdateWindow(dialog);

    ui::ProgressBar bar;
    // The dialog procedure does nothing, so a centred window here is the work of setUp.
    bar.setUp(dialog, state);
    RECT window{};
    GetWindowRect(dialog, &window);
    expectCentred(window);

    const BarGeometry &g = bar.geometry();
    EXPECT_GT(g.barWidth, 100);
    const std::int32_t fill = progressFill(1, 4, g.barWidth);
    bar.paint(25, fill);
    // GDI may hold drawing calls back in a batch for the thread. Flushing puts them on the window
    // before its pixels are read.
    GdiFlush();

    HDC dc = GetDC(dialog);
    const int middle = (g.barTop + g.barBottom) / 2;
    // The samples lie two or three pixels inside each edge, clear of the frame, and two pixels to
    // either side of the line where red changes to white.
    EXPECT_EQ(GetPixel(dc, g.barLeft + 2, middle), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, g.barLeft + fill - 2, middle), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, g.barLeft + fill + 2, middle), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, g.barRight - 3, middle), RGB(255, 255, 255));
    // The percentage is drawn in black somewhere around its place.
    int blackPixels = 0;
    // Searches an area of 40 by 16 pixels and asks only for some black in it, since the exact
    // shapes of the digits depend on the font.
    for (int x = g.textX; x < g.textX + 40; ++x)
        for (int y = g.textY; y < g.textY + 16; ++y)
            blackPixels += GetPixel(dc, x, y) == RGB(0, 0, 0);
    EXPECT_GT(blackPixels, 0);
    ReleaseDC(dialog, dc);

    bar.tearDown();
    EXPECT_FALSE(bar.isSetUp());
    bar.tearDown(); // a second teardown does nothing
    DestroyWindow(dialog);
}

// Stands between the progress dialog and the real host: can act at the first
// drain (on the dialog's thread, the dialog fully shown), or fail the run with
// an exception from a progress report.
class ProbeHost : public Host {
public:
    explicit ProbeHost(ui::UiSession &session) : session_(session), inner_(session) {}
    std::function<void()> atFirstDrain;
    bool throwOnProgress = false;
    int shown = 0;

    bool ask(const Question &question) override { return inner_.ask(question); }
    // The action runs once, and before the inner drain, so a message it posts can be handled by
    // this very drain. Drains are counted only while an action is set.
    void drainMessages() override {
        if (atFirstDrain && drains_++ == 0)
            atFirstDrain();
        inner_.drainMessages();
    }
    void showProgress(std::int32_t percent, std::int32_t done, std::int32_t total) override {
        // Counted before the throw, so a failing report is counted as well, although it never
        // reaches the real host.
        ++shown;
        if (throwOnProgress)
            throw std::runtime_error("probe failure");
        inner_.showProgress(percent, done, total);
    }

private:
    ui::UiSession &session_;
    ui::Win32Host inner_;
    int drains_ = 0;
};

class ProgressDialogTest : public UiTest {
protected:
    // A one-file package of compressible text, loaded as the installer would.
    void SetUp() override {
        // The numbers repeat every 97 lines, so the 4000 lines compress well, yet there is enough
        // data for the run to drain messages and report progress.
        std::string text;
        for (int i = 0; i < 4000; ++i)
            text += "line " + std::to_string(i % 97) + " of the progress test\r\n";
        content = text;
        test::writeWholeFile(source.file("notes.txt"), text);
        test::writeWholeFile(source.file("stub.exe"), test::stubImage());
        pack(0);
        state.installDir = install.path();
        state.stagingPath = stagingName(install.path());
        session.host = &host;
    }

    // Packs the file into package, cut into volumes of volumeSize bytes (0:
    // one volume), and loads it as the installer would.
    PackResult pack(std::uint64_t volumeSize) {
        Manifest manifest;
        manifest.packageName = "Probe";
        manifest.texts = defaultTexts("Probe");
        ManifestFile file;
        file.source = source.file("notes.txt");
        file.name = "NOTES.TXT";
        file.size = content.size();
        manifest.files.push_back(file);
        manifest.volumeSize = volumeSize;
        PackOptions options;
        options.outputDir = package.path();
        options.stubPath = source.file("stub.exe");
        const PackResult packed = writePackage(manifest, options);
        EXPECT_EQ(loadSetupDataFrom(packed.setupPath, data), 0);
        // Loading fills data from the package, so the test's own texts must be put in afterwards;
        // without the caption the Remote's queries would not find the dialogs. The button labels
        // are in the state, which loading does not receive, so they stay as the fixture set them.
        data.texts[TEXT_DIALOG_CAPTION] = CAPTION;
        data.texts[TEXT_PROGRESS_CAPTION] = "Orvanta test progress";
        data.texts[TEXT_CANCEL_QUESTION] = "Really stop?";
        data.texts[TEXT_DISK_PROMPT] = "Please insert disk ";
        state.setupDir = package.path() + "\\";
        return packed;
    }

    // The whole install runs inside this call. It gives 1 when the run completes and 0 when it is
    // cancelled or ends with an exception.
    INT_PTR runDialog() {
        return ui::runModalDialog(session, "Progress", ui::progressDialogProc).result;
    }

    TempDir source, package, install;
    std::string content;
    ProbeHost host{session};
};

// The answers to the cancel question: No goes on to the end, Yes stops.
struct CancelAnswer {
    // The control id to press in the question dialog: IDCANCEL is its No button and IDOK its Yes
    // button.
    int answer;
    INT_PTR result;
    bool installed;
};
const CancelAnswer CANCEL_ANSWERS[] = {{IDCANCEL, 1, true}, {IDOK, 0, false}};

TEST_F(ProgressDialogTest, CompleteRunEndsWithOneAndInstallsTheFile) {
    DialogSeen seen;
    // This runs on the dialog's own thread in the middle of the run, so the snapshot needs no
    // Remote.
    host.atFirstDrain = [&] { seen = look(session.progressDialog, uiThread, BUTTONS_SECOND); };
    EXPECT_EQ(runDialog(), 1);
    EXPECT_EQ(test::readWholeFile(joinPath(install.path(), "NOTES.TXT")),
              std::vector<std::uint8_t>(content.begin(), content.end()));
    EXPECT_GT(host.shown, 0);
    EXPECT_FALSE(session.bar.isSetUp());
    EXPECT_EQ(state.keepGoing, 0) << "the destroyed dialog clears the flag";
    EXPECT_EQ(session.progressDialog, nullptr);
    expectButtonRow(seen, BUTTONS_SECOND);
    EXPECT_EQ(seen.caption, "Orvanta test progress");
    EXPECT_EQ(seen.buttons[1].label, "Stop");
    expectCentred(seen.window);
}

TEST_F(ProgressDialogTest, CancelAsksAndOnlyYesStopsTheRun) {
    for (const CancelAnswer &c : CANCEL_ANSWERS) {
        SCOPED_TRACE(c.answer == IDOK ? "Yes" : "No");
        std::string question;
        // A new host for each answer, because the action fires only at the first drain and the
        // counter of a used host has already moved on.
        ProbeHost fresh(session);
        fresh.atFirstDrain = [&] { PostMessageA(session.progressDialog, WM_COMMAND, IDCANCEL, 0); };
        session.host = &fresh;
        {
            // Needed although Cancel is posted from the dialog's own thread: the question it opens
            // blocks that thread until somebody else answers.
            Remote user([&] {
                HWND ask = waitForDialog(MESSAGE_DIALOG);
                question = ask ? textOf(GetDlgItem(ask, IDC_MESSAGE_TEXT)) : "";
                if (ask)
                    press(ask, c.answer);
            });
            EXPECT_EQ(runDialog(), c.result);
        }
        EXPECT_EQ(question, "Really stop?");
        EXPECT_EQ(fileExists(joinPath(install.path(), "NOTES.TXT")), c.installed);
        // Either file may be absent, depending on the answer. Both are removed so that the next
        // round starts without leftovers of this one.
        tryDeleteFile(joinPath(install.path(), "NOTES.TXT"));
        tryDeleteFile(state.stagingPath);
    }
}

// The disk prompt is owned by the backdrop, like PROGRESS, so PROGRESS stays
// enabled under it and its Cancel can be pressed: the prompt's modal loop
// then runs the cancel question inside the run, on top of the prompt.
TEST_F(ProgressDialogTest, CancelWhileTheDiskPromptIsOpenStopsOnlyOnYes) {
    const PackResult single = pack(0);
    // Half the compressed size plus one gives exactly two volumes. With 1001 bytes the size is
    // 501, which leaves 500 for the second; plain half would be 500 and leave a third volume with
    // a single byte.
    const PackResult packed = pack(single.compressedSize / 2 + 1);
    ASSERT_EQ(packed.volumeCount, 2u);
    const std::string secondVolume = packed.volumePaths.at(1);
    const std::string awayFromItsDisk = source.file("DISK2.away");
    for (const CancelAnswer &c : CANCEL_ANSWERS) {
        SCOPED_TRACE(c.answer == IDOK ? "Yes" : "No");
        // Each round takes the second volume away, and the Remote brings it back before it accepts
        // the prompt. The check at the end of the round makes sure there is a file to move next
        // time.
        ASSERT_TRUE(MoveFileA(secondVolume.c_str(), awayFromItsDisk.c_str()));
        ProbeHost fresh(session);
        session.host = &fresh;
        bool questionSeen = false, promptStayed = false;
        {
            Remote user([&] {
                HWND prompt = waitForDialog(messageSaying("Please insert disk 2"));
                if (!prompt)
                    return;
                PostMessageA(session.progressDialog, WM_COMMAND, IDCANCEL, 0);
                HWND question = waitForDialog(messageSaying("Really stop?"));
                questionSeen = question != nullptr;
                if (question) {
                    press(question, c.answer);
                    // The question closes only some time after its press was posted. Waiting for
                    // that makes the next line tell whether the prompt outlived the answer.
                    waitUntilGone(question);
                }
                promptStayed = IsWindowVisible(prompt) != FALSE;
                // The volume must be back before OK is pressed, or the run would not find it and
                // would ask again. The prompt is answered after a Yes too, since it stays open
                // until then, and the result is still 0.
                MoveFileA(awayFromItsDisk.c_str(), secondVolume.c_str());
                press(prompt, IDOK);
            });
            EXPECT_EQ(runDialog(), c.result);
        }
        EXPECT_TRUE(questionSeen) << "Cancel under the disk prompt asks the cancel question";
        EXPECT_TRUE(promptStayed) << "the disk prompt waits for its own answer";
        EXPECT_EQ(fileExists(joinPath(install.path(), "NOTES.TXT")), c.installed);
        EXPECT_EQ(state.keepGoing, 0);
        ASSERT_TRUE(fileExists(secondVolume));
        tryDeleteFile(joinPath(install.path(), "NOTES.TXT"));
        tryDeleteFile(state.stagingPath);
    }
}

// A C++ exception must not pass through the system code that calls a dialog procedure, so it is
// kept in the session. The result of 0 looks like a cancelled run; pendingException tells the two
// apart.
TEST_F(ProgressDialogTest, ExceptionFromTheRunWaitsUntilTheDialogHasEnded) {
    host.throwOnProgress = true;
    EXPECT_EQ(runDialog(), 0);
    ASSERT_TRUE(session.pendingException);
    try {
        // Thrown again to reach its type and message; an exception of another type would not be
        // caught here and would fail the test.
        std::rethrow_exception(session.pendingException);
    } catch (const std::runtime_error &failure) {
        EXPECT_STREQ(failure.what(), "probe failure");
    }
    EXPECT_FALSE(session.bar.isSetUp());
    EXPECT_EQ(state.keepGoing, 0);
}

// A 32-bit top-down DIB to draw the backdrop on, independent of the display.
class Canvas {
public:
    Canvas(int width, int height) : width_(width) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        // A negative height makes the bitmap top-down, with row 0 first in memory. Together with
        // 32-bit pixels, which need no padding at the end of a row, this allows the plain index in
        // at().
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void **>(&bits_),
                                   nullptr, 0);
        // The DC's original bitmap is kept, because a bitmap has to be out of every DC before it
        // can be deleted.
        previous_ = SelectObject(dc_, bitmap_);
    }
    ~Canvas() {
        // The order matters: deselect, delete the bitmap, then the DC. The pixel memory behind
        // bits_ belongs to the bitmap and goes with it.
        SelectObject(dc_, previous_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    std::uint32_t at(int x, int y) const {
        // The bitmap holds red in bits 16 to 23 and blue in the lowest byte, the reverse of a
        // COLORREF, so the parts are taken out one by one: 0x00FF8000 becomes colourRef(255, 128,
        // 0). The unused top byte is dropped.
        const std::uint32_t bgrx = bits_[y * width_ + x];
        return colourRef((bgrx >> 16) & 0xFF, (bgrx >> 8) & 0xFF, bgrx & 0xFF);
    }
    // The right and bottom bounds are not included, so regions that share an edge count no pixel
    // twice.
    int count(std::uint32_t colour, int left, int top, int right, int bottom) const {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                n += at(x, y) == colour;
        return n;
    }

private:
    int width_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    std::uint32_t *bits_ = nullptr;
};

TEST_F(UiTest, BackdropDrawsGradientTitleWithShadowAndFooter) {
    struct Case {
        const char *what;
        std::uint32_t top, bottom, title;
        const char *footer;
        // The shadow is expected to differ with the title's colour: black for the yellow title,
        // white for the dark red one.
        std::uint32_t shadow;
    };
    const Case cases[] = {
        {"black to blue, yellow title", colourRef(0, 0, 0), colourRef(0, 0, 255),
         colourRef(255, 255, 0), "Footer line", COLOUR_BLACK},
        {"solid green, dark red title, no footer", colourRef(0, 128, 0), colourRef(0, 128, 0),
         colourRef(128, 0, 0), "", COLOUR_WHITE},
    };
    const int width = 400, height = 300;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // drawBackdrop is given no size, so the screen size in the state is made equal to the
        // canvas before it draws.
        state.screenWidth = width;
        state.screenHeight = height;
        data.gradientTop = c.top;
        data.gradientBottom = c.bottom;
        data.titleColor = c.title;
        data.texts[TEXT_TITLE] = "Orvanta";
        data.texts[TEXT_FOOTER] = c.footer;
        Canvas canvas(width, height);
        ui::drawBackdrop(canvas.dc(), session);

        // Left of every text, each row has its band's colour.
        const auto rows = gradientRowColours(c.top, c.bottom, height);
        for (int y = 0; y < height; ++y)
            ASSERT_EQ(canvas.at(2, y), rows[static_cast<std::size_t>(y)]) << "row " << y;

        // The title region holds title-coloured and shadow-coloured pixels,
        // neither of which the gradient has there.
        EXPECT_GT(canvas.count(c.title, 22, 25, 300, 80), 20);
        EXPECT_GT(canvas.count(c.shadow, 22, 28, 300, 80), 20);
        const int footerPixels =
            canvas.count(c.title, width - 150, height - 40, width - 10, height - 10);
        // The area counted is x 250 to 389 and y 260 to 289. An empty footer must leave no
        // title-coloured pixel in it.
        if (*c.footer) {
            EXPECT_GT(footerPixels, 10);
        } else {
            EXPECT_EQ(footerPixels, 0);
        }
        // Nothing beyond the footer's bottom-right corner.
        EXPECT_EQ(canvas.count(c.title, width - 9, height - 9, width, height), 0);
    }
}

// A window procedure has no room for a pointer to the test's locals, so the count is global and
// each use has to reset it first.
int appMessagesSeen = 0;

LRESULT CALLBACK countingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP)
        ++appMessagesSeen;
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(UiTest, HostDrainRunsWaitingMessagesAndDropsQuit) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = countingProc;
    windowClass.hInstance = session.instance;
    windowClass.lpszClassName = "OrvantaDrainProbe";
    RegisterClassA(&windowClass);
    // A message-only window receives posted messages but never appears on the screen, which is all
    // this test needs.
    HWND probe = CreateWindowExA(0, "OrvantaDrainProbe", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 session.instance, nullptr);
    ASSERT_NE(probe, nullptr);

    ui::Win32Host host(session);
    appMessagesSeen = 0;
    PostMessageA(probe, WM_APP, 0, 0);
    // PostQuitMessage only raises a flag, and WM_QUIT is handed out once the other posted messages
    // are gone. Both WM_APP messages are therefore due first, and the drain still has the quit to
    // take out.
    PostQuitMessage(0);
    PostMessageA(probe, WM_APP, 0, 0);
    host.drainMessages(); // the first drain always runs
    EXPECT_EQ(appMessagesSeen, 2);
    // With no window filter this would also find a leftover WM_QUIT, which would end the next
    // modal loop on this thread.
    MSG left;
    EXPECT_FALSE(PeekMessageA(&left, nullptr, 0, 0, PM_REMOVE)) << "message " << left.message;
    DestroyWindow(probe);
}

// The per-user Shell Folders value "programs", set for one test and put back.
class ProgramsValue {
public:
    ProgramsValue() {
        RegCreateKeyExA(HKEY_CURRENT_USER,
                        "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                        nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
        char buffer[1024] = {};
        // One byte less than the buffer, because a registry string may be stored without its
        // terminator; the zeroed last byte then ends it.
        DWORD size = sizeof buffer - 1;
        had_ = RegQueryValueExA(key_, "programs", nullptr, &type_, reinterpret_cast<BYTE *>(buffer),
                                &size) == ERROR_SUCCESS;
        old_ = buffer;
    }
    ~ProgramsValue() {
        // The value goes back with the type it was read with. If there was none, it is removed
        // again instead of being left behind empty.
        if (had_)
            set(old_, type_);
        else
            remove();
        RegCloseKey(key_);
    }
    void set(const std::string &value, DWORD type = REG_SZ) {
        // The size given for a registry string includes its terminating zero, hence the added one.
        RegSetValueExA(key_, "programs", 0, type, reinterpret_cast<const BYTE *>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
    }
    void remove() { RegDeleteValueA(key_, "programs"); }

private:
    HKEY key_ = nullptr;
    bool had_ = false;
    DWORD type_ = REG_SZ;
    std::string old_;
};

struct LinkSeen {
    bool loaded = false;
    std::string path, workingDirectory;
    int showCmd = 0;
};

// COM must already be initialised on the calling thread. Every failure leaves loaded false, so the
// caller's check reports it. Both interfaces are released on the way out, persist only if it was
// obtained.
LinkSeen readShortcut(const std::string &file) {
    LinkSeen seen;
    IShellLinkA *link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void **>(&link))))
        return seen;
    IPersistFile *persist = nullptr;
    wchar_t wide[MAX_PATH] = {};
    // IPersistFile::Load takes only a UTF-16 path, so the ANSI path is converted first.
    MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, wide, MAX_PATH);
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&persist))) &&
        SUCCEEDED(persist->Load(wide, STGM_READ))) {
        char text[MAX_PATH] = {};
        // SLGP_RAWPATH gives the path as the shortcut stores it, without expanding environment
        // variables.
        link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
        seen.path = text;
        link->GetWorkingDirectory(text, MAX_PATH);
        seen.workingDirectory = text;
        link->GetShowCmd(&seen.showCmd);
        seen.loaded = true;
    }
    if (persist)
        persist->Release();
    link->Release();
    return seen;
}

// Each record owns the next, so a table is written as nested calls: the outermost call is the
// first row, and an empty pointer ends the list.
std::unique_ptr<LibRec> row(const char *subdir, const char *name, std::unique_ptr<LibRec> next) {
    auto entry = std::make_unique<LibRec>();
    entry->subdir = subdir;
    entry->name = name;
    entry->next = std::move(next);
    return entry;
}

TEST_F(UiTest, ProgramFolderGetsAShortcutPerProgram) {
    TempDir programs;
    TempDir install;
    ProgramsValue value;
    struct Case {
        const char *what;
        std::function<void()> registry;
        std::string folder; // where the shortcuts are expected
    };
    TempDir current;
    char previousDirectory[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, previousDirectory);
    // Moves into an empty folder so that the case without a registry value, which yields a
    // relative path, creates its shortcuts there and not wherever the tests were started.
    SetCurrentDirectoryA(current.path().c_str());
    const Case cases[] = {
        {"REG_SZ value", [&] { value.set(programs.path()); }, programs.file("Orvanta Apps")},
        {"REG_EXPAND_SZ value, not expanded", [&] { value.set(programs.path(), REG_EXPAND_SZ); },
         programs.file("Orvanta Apps")},
        {"no value: relative to the current directory", [&] { value.remove(); },
         current.file("Orvanta Apps")},
    };
    CoInitialize(nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.registry();
        state.installDir = install.path();
        state.programFolder = "Orvanta Apps";
        // Only the first two of the five rows get a shortcut: "Tool.EXE" counts in spite of its
        // capitals, while "readme.txt" is no program, "x.exe.bak" does not end in ".exe", and
        // "..\escape.exe" would lead out of the install folder.
        data.fileTable =
            row("", "prog.exe",
                row("tools", "Tool.EXE",
                    row("", "readme.txt", row("", "..\\escape.exe", row("", "x.exe.bak", {})))));
        const shell::ProgramFolderResult result = shell::createProgramFolder(state, data);

        EXPECT_TRUE(directoryExists(c.folder));
        EXPECT_TRUE(result.folderCreated);
        EXPECT_TRUE(result.shellLinkAvailable);
        EXPECT_EQ(result.shortcutsSaved,
                  (std::vector<std::string>{joinPath(result.folderPath, "prog.LNK"),
                                            joinPath(result.folderPath, "Tool.LNK")}));
        EXPECT_TRUE(result.shortcutsFailed.empty());
        const LinkSeen prog = readShortcut(joinPath(c.folder, "prog.LNK"));
        EXPECT_TRUE(prog.loaded);
        EXPECT_EQ(prog.path, joinPath(install.path(), "prog.exe"));
        // The working directory is the folder of the program itself, so the tool below, which lies
        // in a subfolder, gets that subfolder and not the install directory.
        EXPECT_EQ(prog.workingDirectory, install.path());
        EXPECT_EQ(prog.showCmd, SW_SHOWNORMAL);
        const LinkSeen tool = readShortcut(joinPath(c.folder, "Tool.LNK"));
        EXPECT_TRUE(tool.loaded);
        EXPECT_EQ(tool.path, joinPath(install.path(), "tools\\Tool.EXE"));
        EXPECT_EQ(tool.workingDirectory, joinPath(install.path(), "tools"));
        EXPECT_FALSE(fileExists(joinPath(c.folder, "readme.LNK")));
        EXPECT_FALSE(fileExists(joinPath(c.folder, "x.exe.LNK")));
        EXPECT_FALSE(fileExists(joinPath(directoryPart(c.folder), "escape.LNK")));
        EXPECT_FALSE(fileExists(joinPath(c.folder, "..\\escape.LNK")));
    }
    CoUninitialize();
    // Done before the temporary folders are destroyed, because Windows does not remove a folder
    // that is still the process's current directory.
    SetCurrentDirectoryA(previousDirectory);
}

TEST_F(UiTest, ProgramFolderResultTellsWhatFailed) {
    TempDir programs;
    ProgramsValue value;
    CoInitialize(nullptr);
    state.installDir = programs.path();
    data.fileTable = row("", "prog.exe", {});

    // A file where the Programs folder should be: no folder, nothing else tried.
    const std::string blocker = programs.file("blocker");
    HANDLE file = CreateFileA(blocker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Only the existence of the file matters, so it is closed empty. As a file stands at that
    // path, no folder can be created below it.
    CloseHandle(file);
    value.set(blocker);
    state.programFolder = "Orvanta Apps";
    shell::ProgramFolderResult result = shell::createProgramFolder(state, data);
    EXPECT_FALSE(result.folderCreated);
    // The path is reported even though creating it failed, so a caller can still name the folder
    // that could not be made.
    EXPECT_EQ(result.folderPath, joinPath(blocker, "Orvanta Apps"));
    EXPECT_TRUE(result.shortcutsSaved.empty());

    // A folder path of 246 characters can be made, but "\prog.LNK" takes its
    // shortcut past the 254 characters the installer converts: not saved.
    value.set(programs.path());
    // The length is filled up to 246 exactly: with a Programs path of 40 characters, 205 letters
    // follow the backslash. Adding the nine characters of "\prog.LNK" gives 255, one more than the
    // limit.
    state.programFolder = std::string(246 - programs.path().size() - 1, 'F');
    result = shell::createProgramFolder(state, data);
    EXPECT_EQ(result.folderPath.size(), 246u);
    EXPECT_TRUE(result.folderCreated);
    EXPECT_TRUE(result.shortcutsSaved.empty());
    // A shortcut that could not be saved is listed with its full path, while the folder itself
    // still counts as created.
    EXPECT_EQ(result.shortcutsFailed,
              std::vector<std::string>{joinPath(result.folderPath, "prog.LNK")});
    CoUninitialize();
}

} // namespace
} // namespace orvanta
