// Drives another program's windows from outside, for the end-to-end tests:
// finds top-level windows by class, caption and controls, reads and sets
// control texts, presses buttons, sends real key presses and captures the
// screen. Texts pass in and out as UTF-8, so the scripts need not know the
// ANSI code page of the program under test.
//
// Exit status: 0 done or found, 1 not found or timed out, 2 bad usage,
// 3 the operation failed.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// In one-shot use these values become the process exit status, and in serve mode they are printed
// after "= " at the end of each answer, so scripts depend on the numbers themselves.
constexpr int EXIT_FOUND = 0;
constexpr int EXIT_NOT_FOUND = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_FAILED = 3;
// The pause between looks in commandWait and bringToFront, and between empty reads in readLine.
// The limit of 50 empty reads there makes one second only together with this value: 50 * 20 ms =
// 1000 ms.
constexpr DWORD POLL_MS = 20;

const char USAGE[] =
    "usage: driver COMMAND [ARGS]\n"
    "Window commands take a selector: [-c CLASS] [-i ID [-t TEXT]] [-x ID] CAPTION\n"
    "  -c CLASS  window class (default #32770)\n"
    "  -i ID     the window has a control ID (repeatable); -t after it: the\n"
    "            control's text contains TEXT\n"
    "  -x ID     the window has no control ID\n"
    "  CAPTION   the exact caption, or * for any; the topmost match is taken\n"
    "Commands:\n"
    "  wait SEL TIMEOUT_MS      wait until the window is shown; print its handle\n"
    "  gone SEL TIMEOUT_MS      wait until no such window is shown\n"
    "  text SEL ID              print the control's text (ID 0: the caption)\n"
    "  rect SEL ID              print the screen rectangle: left top right bottom\n"
    "  visible SEL ID           status 0 when the control is visible, else 1\n"
    "  focus SEL                print the id of the control that has the focus\n"
    "  controls SEL             list the controls: id class visible rect text\n"
    "  press SEL ID             post WM_COMMAND with the button's id\n"
    "  timed SEL ID wait|gone SEL2 TIMEOUT_MS\n"
    "                           press as above, then wait until SEL2 is shown (or\n"
    "                           gone); print the milliseconds from the press\n"
    "  type SEL ID TEXT         set the control's text (WM_SETTEXT)\n"
    "  key SEL KEY...           make the window foreground and press keys\n"
    "                           (RETURN, ESCAPE, TAB, SPACE, or a number)\n"
    "  origin SEL               print the screen point of the client area's top left\n"
    "  metrics                  print SM_CXBORDER SM_CYBORDER SM_CYCAPTION\n"
    "  measure TEXT             print the text's width and height in the default\n"
    "                           font of a fresh device context\n"
    "  list                     list the shown top-level windows\n"
    "  shot FILE.bmp            save the screen as a 24-bit BMP\n"
    "  pixel X Y                print the screen colour at X Y as RRGGBB\n"
    "  serve                    take commands from stdin, one a line, arguments\n"
    "                           separated by tabs; each answer ends \"= STATUS\"\n";

// Converts in two passes: the first call only measures, the second fills a string of that size.
// Because the length is passed explicitly, no terminator is counted or written, and a single "é"
// gives exactly two bytes.
std::string toUtf8(const std::wstring &text) {
    // The conversion functions treat a length of zero as an error, so empty text is answered
    // before they are called. fromUtf8 does the same.
    if (text.empty())
        return {};
    int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                     nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], length,
                        nullptr, nullptr);
    return out;
}

// In serve mode every output line is marked, so that the reader can tell it
// from the status line that closes each answer.
bool serving = false;

// Splits the text at each '\n' so that every piece gets its own mark in serve mode. The text
// "a\nb" goes out as "| a" and "| b", so a control text that itself holds a line like "= 0" cannot
// pass for the closing status. Empty text still prints one empty line. The pieces are collected
// first and written in one call.
void printUtf8Line(const std::string &text) {
    std::string out;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find('\n', start);
        if (serving)
            out += "| ";
        out.append(text, start, end == std::string::npos ? std::string::npos : end - start);
        out += '\n';
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
}

void printLine(const std::wstring &text) {
    printUtf8Line(toUtf8(text));
}

// For short results made of numbers, handles and fixed words. The output is cut at 255 characters,
// so window texts, which have no such bound, go through printLine instead.
void emit(const char *format, ...) {
    char buffer[256];
    va_list list;
    va_start(list, format);
    std::vsnprintf(buffer, sizeof buffer, format, list);
    va_end(list);
    printUtf8Line(buffer);
}

// The text the system keeps for a window: what SetWindowText and the default
// WM_SETTEXT handling stored. Read without a message, so it works while the
// window's thread is busy (the installer blocks in a read now and then).
std::wstring storedText(HWND window) {
    wchar_t buffer[1024] = {};
    int length = InternalGetWindowText(window, buffer, 1024);
    // Zero stands for both an empty text and a failed call, and either way the result is an empty
    // string.
    return std::wstring(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
}

// A control's own answer to WM_GETTEXT, which an edit field needs; when the
// thread does not answer within a second, the stored text.
std::wstring windowText(HWND window) {
    // The text is fetched with two messages, each with its own one-second limit, so a busy control
    // can hold the caller for about two seconds before the stored text is used. SMTO_ABORTIFHUNG
    // gives up sooner on a thread that the system already regards as hung.
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 1000, &length))
        return storedText(window);
    // One more than the reported length, for the terminator: a reply of 5 gives a buffer of 6, and
    // WM_GETTEXT is told 6 because its size counts the terminator.
    std::vector<wchar_t> buffer(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, buffer.size(),
                             reinterpret_cast<LPARAM>(buffer.data()), SMTO_ABORTIFHUNG, 1000,
                             &copied))
        return storedText(window);
    // The count comes from another program's window procedure, so it is capped: with a buffer of
    // 6, no more than 5 characters are taken whatever the reply says.
    return std::wstring(buffer.data(), copied < buffer.size() ? copied : buffer.size() - 1);
}

std::wstring className(HWND window) {
    wchar_t buffer[256] = {};
    GetClassNameW(window, buffer, 256);
    return buffer;
}

// Succeeds only when the whole text is a number. Base 0 lets the prefix choose the notation: "27"
// and "0x1B" both give 27, while "010" is octal and gives 8. A text such as "12a" stops at the 'a'
// and is refused, though value has been overwritten by then.
bool parseNumber(const std::wstring &text, long &value) {
    if (text.empty())
        return false;
    wchar_t *end = nullptr;
    value = std::wcstol(text.c_str(), &end, 0);
    return *end == L'\0';
}

struct ControlTest {
    int id = 0;
    bool needText = false;
    std::wstring text; // the control's text contains it
};

struct Selector {
    std::wstring windowClass = L"#32770";
    std::wstring caption;
    bool anyCaption = false;
    std::vector<ControlTest> controls;
    std::vector<int> absentControls;
};

// The argument list with a reading position that only moves forward. A command line and a serve
// request both end up in this form, so the commands need not know which they came from.
struct Arguments {
    std::vector<std::wstring> items;
    std::size_t next = 0;

    bool done() const { return next >= items.size(); }
    // The caller must have checked done() first, since there is no bounds check here. The
    // reference points into items and holds as long as the list is not changed.
    const std::wstring &take() { return items[next++]; }
};

// Thrown for a missing, surplus or malformed argument and caught in runGuarded. The commands read
// all their arguments before they look for a window or act, so a badly formed request has no
// effect on the program under test.
class UsageError {};

void expectEnd(const Arguments &args) {
    if (!args.done())
        throw UsageError();
}

int takeNumber(Arguments &args) {
    if (args.done())
        throw UsageError();
    long value = 0;
    if (!parseNumber(args.take(), value))
        throw UsageError();
    return static_cast<int>(value);
}

// Reads options until the first argument that is not one, and takes that as the caption. The
// position is left just behind the caption, which lets commandTimed read a second selector from
// the same list.
Selector parseSelector(Arguments &args) {
    Selector selector;
    while (!args.done()) {
        // The reference stays valid while next moves on, because only the position changes and not
        // the list. The test for "-c" after the increment therefore still sees the option and not
        // its value.
        const std::wstring &option = args.items[args.next];
        if (option == L"-c" || option == L"-t") {
            args.next++;
            if (args.done())
                throw UsageError();
            if (option == L"-c") {
                selector.windowClass = args.take();
            } else {
                // "-t" belongs to the "-i" just before it, so without one there is nothing to
                // attach the text to. A second "-t" after the same "-i" replaces the first.
                if (selector.controls.empty())
                    throw UsageError();
                selector.controls.back().needText = true;
                selector.controls.back().text = args.take();
            }
        } else if (option == L"-i") {
            args.next++;
            selector.controls.push_back({takeNumber(args), false, {}});
        } else if (option == L"-x") {
            args.next++;
            selector.absentControls.push_back(takeNumber(args));
        } else {
            break;
        }
    }
    if (args.done())
        throw UsageError();
    selector.caption = args.take();
    selector.anyCaption = selector.caption == L"*";
    return selector;
}

// All conditions must hold, and the cheap ones come first. Class and caption are read without
// sending a message, so windows of other programs, even hung ones, are passed over quickly. Only a
// window that has passed those tests is asked for control texts, which can wait for its thread.
// Class and caption are compared exactly, including case.
bool matches(HWND window, const Selector &selector) {
    if (!IsWindowVisible(window) || className(window) != selector.windowClass)
        return false;
    if (!selector.anyCaption && storedText(window) != selector.caption)
        return false;
    for (const ControlTest &test : selector.controls) {
        // GetDlgItem looks at direct children only, so a control nested inside another control
        // does not count as present, here or in the "-x" test below.
        HWND control = GetDlgItem(window, test.id);
        if (!control)
            return false;
        if (test.needText && windowText(control).find(test.text) == std::wstring::npos)
            return false;
    }
    for (int id : selector.absentControls)
        if (GetDlgItem(window, id))
            return false;
    return true;
}

// Carries the selector into the EnumWindows callback and the result back out. It lives on the
// stack of findWindow, which is enough because EnumWindows returns only after the last callback.
struct Search {
    const Selector *selector;
    HWND found;
};

BOOL CALLBACK searchWindow(HWND window, LPARAM context) {
    auto *search = reinterpret_cast<Search *>(context);
    if (matches(window, *search->selector)) {
        search->found = window;
        // FALSE ends the enumeration, which keeps a later, lower window from replacing the match.
        // EnumWindows then returns FALSE as well, so findWindow goes by the found field and not by
        // that result.
        return FALSE;
    }
    return TRUE;
}

// EnumWindows goes from the top of the z-order down, so the first match is
// the topmost: the newest of nested dialogs that share a caption.
HWND findWindow(const Selector &selector) {
    Search search{&selector, nullptr};
    EnumWindows(searchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND requireWindow(const Selector &selector) {
    HWND window = findWindow(selector);
    if (!window)
        std::fprintf(stderr, "driver: no such window: %s\n", toUtf8(selector.caption).c_str());
    return window;
}

// ID 0 stands for the window itself, which is how "text SEL 0" reads the caption and "rect SEL 0"
// gives the outline of the whole window.
HWND requireControl(HWND window, int id) {
    if (id == 0)
        return window;
    HWND control = GetDlgItem(window, id);
    if (!control)
        std::fprintf(stderr, "driver: the window has no control %d\n", id);
    return control;
}

// Control id of the window the selector finds (id 0: the window itself);
// null, and said on stderr, when either is missing.
HWND findControl(const Selector &selector, int id) {
    HWND window = requireWindow(selector);
    return window ? requireControl(window, id) : nullptr;
}

// The argument SELECTOR and nothing after it: the window it finds, or null,
// said on stderr.
HWND takeWindow(Arguments &args) {
    Selector selector = parseSelector(args);
    expectEnd(args);
    return requireWindow(selector);
}

// The arguments SELECTOR ID and nothing after them: the control they name,
// or null.
HWND takeControl(Arguments &args) {
    Selector selector = parseSelector(args);
    int id = takeNumber(args);
    expectEnd(args);
    return findControl(selector, id);
}

// Serves both "wait" and "gone". The look comes before the time check, so even a timeout of 0
// examines the windows once. "gone" needs every matching window to have disappeared, and it
// succeeds at once if none was shown to begin with.
int commandWait(Arguments &args, bool untilGone) {
    Selector selector = parseSelector(args);
    int timeout = takeNumber(args);
    expectEnd(args);
    DWORD start = GetTickCount();
    for (;;) {
        HWND window = findWindow(selector);
        if (!untilGone && window) {
            emit("%p", static_cast<void *>(window));
            return EXIT_FOUND;
        }
        if (untilGone && !window)
            return EXIT_FOUND;
        // The unsigned difference stays right when the tick counter wraps round: from 0xFFFFFFF0
        // to 0x00000010 it gives 0x20, that is 32 ms.
        if (GetTickCount() - start >= static_cast<DWORD>(timeout))
            break;
        Sleep(POLL_MS);
    }
    if (timeout > 0) // a timeout of 0 is a question, not a wait
        std::fprintf(stderr, "driver: %s timed out after %d ms: %s\n", untilGone ? "gone" : "wait",
                     timeout, toUtf8(selector.caption).c_str());
    return EXIT_NOT_FOUND;
}

int commandText(Arguments &args) {
    HWND control = takeControl(args);
    if (!control)
        return EXIT_NOT_FOUND;
    printLine(windowText(control));
    return EXIT_FOUND;
}

int commandRect(Arguments &args) {
    HWND control = takeControl(args);
    if (!control)
        return EXIT_NOT_FOUND;
    RECT rect;
    if (!GetWindowRect(control, &rect))
        return EXIT_FAILED;
    emit("%ld %ld %ld %ld", rect.left, rect.top, rect.right, rect.bottom);
    return EXIT_FOUND;
}

int commandVisible(Arguments &args) {
    HWND control = takeControl(args);
    if (!control)
        return EXIT_FAILED;
    return IsWindowVisible(control) ? EXIT_FOUND : EXIT_NOT_FOUND;
}

int commandFocus(Arguments &args) {
    HWND window = takeWindow(args);
    if (!window)
        return EXIT_NOT_FOUND;
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    // Focus belongs to a thread's input state, and GetFocus would tell only about the driver's own
    // thread. The thread that owns the window is therefore asked for its state.
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info))
        return EXIT_FAILED;
    // Only a direct child of the window has an id that the other commands could use. Focus on the
    // window itself, in another window of the same thread, or on a control nested deeper is
    // reported as "none" with status 1.
    if (!info.hwndFocus || GetParent(info.hwndFocus) != window) {
        emit("none");
        return EXIT_NOT_FOUND;
    }
    emit("%d", GetDlgCtrlID(info.hwndFocus));
    return EXIT_FOUND;
}

// The text comes last on the line because it may contain spaces; everything before it is separated
// by single spaces. EnumChildWindows also visits nested children, so the list can show ids that
// GetDlgItem, and with it the other commands, does not find on the window.
BOOL CALLBACK printControl(HWND control, LPARAM) {
    RECT rect{};
    GetWindowRect(control, &rect);
    wchar_t line[200];
    std::swprintf(line, 200, L"%d %ls %d %ld %ld %ld %ld ", GetDlgCtrlID(control),
                  className(control).c_str(), IsWindowVisible(control) ? 1 : 0, rect.left, rect.top,
                  rect.right, rect.bottom);
    printLine(line + windowText(control));
    return TRUE;
}

int commandControls(Arguments &args) {
    HWND window = takeWindow(args);
    if (!window)
        return EXIT_NOT_FOUND;
    EnumChildWindows(window, printControl, 0);
    return EXIT_FOUND;
}

int commandPress(Arguments &args) {
    Selector selector = parseSelector(args);
    int id = takeNumber(args);
    expectEnd(args);
    HWND window = requireWindow(selector);
    if (!window)
        return EXIT_NOT_FOUND;
    HWND control = GetDlgItem(window, id);
    // A click reports BN_CLICKED with the button's handle; the installer
    // looks at the id alone, which lets a test send an id the dialog lacks.
    if (!PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                      reinterpret_cast<LPARAM>(control)))
        return EXIT_FAILED;
    return EXIT_FOUND;
}

// How long a program takes to answer a button: the press is posted, then the
// screen is looked at every millisecond or so. Under emulation one look can
// take longer, so the figure is an upper bound.
int commandTimed(Arguments &args) {
    Selector selector = parseSelector(args);
    int id = takeNumber(args);
    if (args.done())
        throw UsageError();
    const std::wstring mode = args.take();
    if (mode != L"wait" && mode != L"gone")
        throw UsageError();
    const bool untilGone = mode == L"gone";
    Selector awaited = parseSelector(args);
    int timeout = takeNumber(args);
    expectEnd(args);
    // The window to press must exist before the clock starts, so the time spent finding it is not
    // part of the figure.
    HWND window = requireWindow(selector);
    if (!window)
        return EXIT_NOT_FOUND;
    HWND control = GetDlgItem(window, id);
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    // The clock starts before the post, since the program may react before PostMessageW has
    // returned to the driver.
    QueryPerformanceCounter(&start);
    if (!PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                      reinterpret_cast<LPARAM>(control)))
        return EXIT_FAILED;
    for (;;) {
        const bool shown = findWindow(awaited) != nullptr;
        // Read after the look, so the time the look itself took is included in the figure.
        QueryPerformanceCounter(&now);
        const double ms = static_cast<double>(now.QuadPart - start.QuadPart) * 1000.0 /
                          static_cast<double>(frequency.QuadPart);
        // One comparison covers both modes: for "wait" untilGone is false and the loop ends when
        // the window is shown, for "gone" it is true and the loop ends when it is not. This is
        // tested before the timeout, so with a limit of 500 a look that ends at 510 ms and finds
        // the window still succeeds and prints 510.0.
        if (shown != untilGone) {
            emit("%.1f", ms);
            return EXIT_FOUND;
        }
        if (ms >= timeout) {
            std::fprintf(stderr, "driver: timed out after %d ms: %s\n", timeout,
                         toUtf8(awaited.caption).c_str());
            return EXIT_NOT_FOUND;
        }
        Sleep(1);
    }
}

int commandType(Arguments &args) {
    Selector selector = parseSelector(args);
    int id = takeNumber(args);
    if (args.done())
        throw UsageError();
    std::wstring text = args.take();
    expectEnd(args);
    HWND control = findControl(selector, id);
    if (!control)
        return EXIT_NOT_FOUND;
    DWORD_PTR result = 0;
    // There are two ways to fail: the call returns zero when the control's thread does not answer
    // within two seconds, and result is zero when the control answered but did not accept the
    // text.
    if (!SendMessageTimeoutW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                             SMTO_ABORTIFHUNG, 2000, &result) ||
        !result)
        return EXIT_FAILED;
    return EXIT_FOUND;
}

// Names are matched exactly, in capitals. Anything else must be a virtual-key number from 1 to
// 0xFE, so "0x70" is accepted while "return" and "0" are usage errors.
WORD keyCode(const std::wstring &name) {
    struct Named {
        const wchar_t *name;
        WORD code;
    };
    static const Named names[] = {
        {L"RETURN", VK_RETURN},
        {L"ESCAPE", VK_ESCAPE},
        {L"TAB", VK_TAB},
        {L"SPACE", VK_SPACE},
    };
    for (const Named &named : names)
        if (name == named.name)
            return named.code;
    long value = 0;
    if (!parseNumber(name, value) || value <= 0 || value > 0xFE)
        throw UsageError();
    return static_cast<WORD>(value);
}

// Keys go to whatever window is foreground, so the target is made foreground
// first and checked: after a nested dialog closes, the system may have put
// its owner in front instead.
bool bringToFront(HWND window) {
    DWORD start = GetTickCount();
    for (;;) {
        if (GetForegroundWindow() == window)
            return true;
        // The system may refuse the request, so its result is not used. The loop asks again and
        // believes only GetForegroundWindow, for up to three seconds.
        SetForegroundWindow(window);
        if (GetTickCount() - start >= 3000)
            return false;
        Sleep(POLL_MS);
    }
}

int commandKey(Arguments &args) {
    Selector selector = parseSelector(args);
    std::vector<WORD> keys;
    // All names are translated before the first key is sent, so a mistake in the third key does
    // not leave the first two already pressed.
    while (!args.done())
        keys.push_back(keyCode(args.take()));
    if (keys.empty())
        throw UsageError();
    HWND window = requireWindow(selector);
    if (!window)
        return EXIT_NOT_FOUND;
    for (WORD key : keys) {
        // Checked again before each key, because the previous one may have opened or closed a
        // window. If the target is gone by then, the command fails after the three-second wait
        // instead of typing into another window.
        if (!bringToFront(window)) {
            std::fprintf(stderr, "driver: the window does not come to the foreground\n");
            return EXIT_FAILED;
        }
        INPUT input[2] = {};
        input[0].type = INPUT_KEYBOARD;
        input[0].ki.wVk = key;
        input[1] = input[0];
        input[1].ki.dwFlags = KEYEVENTF_KEYUP;
        // Press and release go in with one call, so no other input can come between them and the
        // key is not left held down.
        if (SendInput(2, input, sizeof(INPUT)) != 2)
            return EXIT_FAILED;
    }
    return EXIT_FOUND;
}

int commandOrigin(Arguments &args) {
    HWND window = takeWindow(args);
    if (!window)
        return EXIT_NOT_FOUND;
    POINT origin{0, 0};
    if (!ClientToScreen(window, &origin))
        return EXIT_FAILED;
    emit("%ld %ld", origin.x, origin.y);
    return EXIT_FOUND;
}

int commandMetrics(Arguments &args) {
    expectEnd(args);
    emit("%d %d %d", GetSystemMetrics(SM_CXBORDER), GetSystemMetrics(SM_CYBORDER),
         GetSystemMetrics(SM_CYCAPTION));
    return EXIT_FOUND;
}

// A device context fresh from GetDC holds the system font; the installer
// measures its button labels in one like that.
int commandMeasure(Arguments &args) {
    if (args.done())
        throw UsageError();
    std::wstring text = args.take();
    expectEnd(args);
    HDC screen = GetDC(nullptr);
    SIZE size{};
    BOOL measured =
        GetTextExtentPoint32W(screen, text.c_str(), static_cast<int>(text.size()), &size);
    // Released before the result is examined, so that the failure path gives the context back too.
    ReleaseDC(nullptr, screen);
    if (!measured)
        return EXIT_FAILED;
    emit("%ld %ld", size.cx, size.cy);
    return EXIT_FOUND;
}

// Uses the stored text and not windowText: the list covers the windows of all programs on the
// desktop, and one that does not answer must not hold it up.
BOOL CALLBACK listWindow(HWND window, LPARAM) {
    if (!IsWindowVisible(window))
        return TRUE;
    RECT rect{};
    GetWindowRect(window, &rect);
    wchar_t line[300];
    std::swprintf(line, 300, L"%p %ls %ld %ld %ld %ld ", static_cast<void *>(window),
                  className(window).c_str(), rect.left, rect.top, rect.right, rect.bottom);
    printLine(line + storedText(window));
    return TRUE;
}

int commandList(Arguments &args) {
    expectEnd(args);
    EnumWindows(listWindow, 0);
    return EXIT_FOUND;
}

bool writeAll(HANDLE file, const void *data, DWORD size) {
    DWORD written = 0;
    // A short write, as on a full disk, counts as a failure even when WriteFile itself reports
    // success.
    return WriteFile(file, data, size, &written, nullptr) && written == size;
}

// Copies the screen into a bitmap whose pixels lie in the driver's own memory, then writes the
// file header, the info header and those pixels. The file is created only after the copy has
// succeeded, so a failed capture leaves an existing file of that name alone; otherwise it is
// replaced.
int commandShot(Arguments &args) {
    if (args.done())
        throw UsageError();
    std::wstring path = args.take();
    expectEnd(args);
    int width = GetSystemMetrics(SM_CXSCREEN);
    int height = GetSystemMetrics(SM_CYSCREEN);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height; // bottom-up, as BMP files store rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    // Rows in a DIB, in memory as in the file, are padded to a multiple of four bytes. At a width
    // of 1366 the pixels take 4098 bytes and the stride is 4100; at 1024 they take 3072 and need
    // no padding.
    DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    DWORD imageSize = stride * static_cast<DWORD>(height);
    info.bmiHeader.biSizeImage = imageSize;

    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool captured = false;
    if (memory && bitmap) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        captured = BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY) != FALSE;
        // GDI may batch its calls, so the copy has to be completed before the program reads the
        // pixels directly through bits.
        GdiFlush();
        // A bitmap cannot be deleted while it is selected into a device context, so the original
        // one is put back before the clean-up below.
        SelectObject(memory, previous);
    }
    bool saved = false;
    if (captured) {
        BITMAPFILEHEADER header{};
        header.bfType = 0x4D42;
        // The pixels follow the two headers directly: 14 + 40 = 54 bytes from the start of the
        // file.
        header.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
        header.bfSize = header.bfOffBits + imageSize;
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            saved = writeAll(file, &header, sizeof header) &&
                    writeAll(file, &info.bmiHeader, sizeof info.bmiHeader) &&
                    writeAll(file, bits, imageSize);
            // CloseHandle stands first so that it runs even after a failed write; with the
            // operands swapped, the handle would then stay open.
            saved = CloseHandle(file) && saved;
        }
    }
    if (bitmap)
        DeleteObject(bitmap);
    if (memory)
        DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    if (!saved) {
        std::fprintf(stderr, "driver: cannot capture the screen into %s\n", toUtf8(path).c_str());
        return EXIT_FAILED;
    }
    return EXIT_FOUND;
}

int commandPixel(Arguments &args) {
    int x = takeNumber(args);
    int y = takeNumber(args);
    expectEnd(args);
    HDC screen = GetDC(nullptr);
    COLORREF colour = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    if (colour == CLR_INVALID)
        return EXIT_FAILED;
    // A COLORREF keeps red in its lowest byte, so printing the number as it is would reverse the
    // order. The value 0x00336699 comes out as 996633.
    emit("%02X%02X%02X", GetRValue(colour), GetGValue(colour), GetBValue(colour));
    return EXIT_FOUND;
}

// Takes the command name and leaves the rest of the arguments to the handler, which returns the
// status. An unknown name is a usage error, and so is "serve" here, because main handles it before
// any command is dispatched.
int run(Arguments &args) {
    if (args.done())
        throw UsageError();
    std::wstring command = args.take();
    if (command == L"wait")
        return commandWait(args, false);
    if (command == L"gone")
        return commandWait(args, true);
    if (command == L"text")
        return commandText(args);
    if (command == L"rect")
        return commandRect(args);
    if (command == L"visible")
        return commandVisible(args);
    if (command == L"focus")
        return commandFocus(args);
    if (command == L"controls")
        return commandControls(args);
    if (command == L"press")
        return commandPress(args);
    if (command == L"timed")
        return commandTimed(args);
    if (command == L"type")
        return commandType(args);
    if (command == L"key")
        return commandKey(args);
    if (command == L"origin")
        return commandOrigin(args);
    if (command == L"metrics")
        return commandMetrics(args);
    if (command == L"measure")
        return commandMeasure(args);
    if (command == L"list")
        return commandList(args);
    if (command == L"shot")
        return commandShot(args);
    if (command == L"pixel")
        return commandPixel(args);
    throw UsageError();
}

std::wstring fromUtf8(const std::string &text) {
    if (text.empty())
        return {};
    int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], length);
    return out;
}

// Turns a usage error into status 2, so in serve mode a malformed request does not end the
// session. The usage text goes to stderr, which leaves only "= 2" on stdout for the reader.
int runGuarded(Arguments &args) {
    try {
        return run(args);
    } catch (const UsageError &) {
        std::fputs(USAGE, stderr);
        return EXIT_USAGE;
    }
}

// Under Wine a blocking read of a pipe can come back empty without the
// writer having closed it; only a broken pipe, or empty reads for a whole
// second, end the input.
bool readLine(HANDLE input, std::string &pending, std::string &line) {
    int emptyReads = 0;
    for (;;) {
        std::size_t end = pending.find('\n');
        if (end != std::string::npos) {
            line.assign(pending, 0, end);
            pending.erase(0, end + 1);
            return true;
        }
        char buffer[4096];
        DWORD got = 0;
        SetLastError(0);
        BOOL ok = ReadFile(input, buffer, sizeof buffer, &got, nullptr);
        if (ok && got > 0) {
            pending.append(buffer, got);
            emptyReads = 0;
            continue;
        }
        DWORD error = ok ? 0 : GetLastError();
        // Failures other than a broken pipe are retried like empty reads. The count starts again
        // whenever data arrives, so only an unbroken run of 51 ends the input.
        if (error == ERROR_BROKEN_PIPE || ++emptyReads > 50) {
            // A last line without a line end is still delivered. The next call then finds nothing
            // pending and reports the end.
            if (!pending.empty()) {
                line.swap(pending);
                pending.clear();
                return true;
            }
            return false;
        }
        Sleep(POLL_MS);
    }
}

// One request per line, UTF-8, the arguments separated by tabs; each answer
// is its output lines, marked "| ", then "= STATUS". Saves starting a Wine
// process for every step of a test.
int serve() {
    serving = true;
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    std::string pending;
    std::string line;
    while (readLine(input, pending, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Ends the session without a status line, so a reader must not wait for an answer to it.
        if (line == "quit")
            return EXIT_FOUND;
        if (line.empty())
            continue;
        Arguments args;
        std::size_t start = 0;
        // Splits at every tab and keeps empty pieces. The request "type", "*", "5" followed by a
        // closing tab therefore has an empty fourth argument, which clears the control's text,
        // whereas without that tab it is a usage error.
        for (;;) {
            std::size_t tab = line.find('\t', start);
            args.items.push_back(
                fromUtf8(line.substr(start, tab == std::string::npos ? tab : tab - start)));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        int status = runGuarded(args);
        std::printf("= %d\n", status);
        // Output to a pipe is buffered, so without the flush the reader would wait for an answer
        // that is still held in the driver.
        std::fflush(stdout);
    }
    return EXIT_FOUND;
}

} // namespace

int main() {
    _setmode(_fileno(stdin), _O_BINARY);
    // In text mode the C runtime would turn each '\n' into "\r\n", and the texts would not go out
    // byte for byte as they were converted.
    _setmode(_fileno(stdout), _O_BINARY);
    int count = 0;
    // The arguments of main come in the ANSI code page and would lose characters it lacks, so the
    // wide command line is split instead. Its first item is the program name, which the loop below
    // skips. The strings are copied before the array is freed.
    LPWSTR *argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv)
        return EXIT_FAILED;
    Arguments args;
    for (int i = 1; i < count; ++i)
        args.items.emplace_back(argv[i]);
    LocalFree(argv);
    if (args.items.size() == 1 && args.items[0] == L"serve")
        return serve();
    int status = runGuarded(args);
    std::fflush(stdout);
    return status;
}
