/*
 * Lets one run per package identity go ahead and helps a later one find the window of the first. A
 * named mutex decides who is first, and a window property built from the same markName() text is
 * what the later run searches for.
 */
#include "app/single_instance.h"

namespace orvanta {

namespace {

std::string markName(const std::string &identity) {
    return "OrvantaSetup-" + identity;
}

struct WindowSearch {
    std::string mark;
    HWND found = nullptr;
};

BOOL CALLBACK findMarkedWindow(HWND window, LPARAM parameter) {
    auto *search = reinterpret_cast<WindowSearch *>(parameter);
    if (GetPropA(window, search->mark.c_str()) == nullptr)
        return TRUE;
    search->found = window;
    // Ends the enumeration at the first match, which is why the caller tests found and not the
    // result of EnumWindows.
    return FALSE;
}

} // namespace

SingleInstance::SingleInstance(const std::string &identity) {
    // Global: a deployment tool's run in another session counts too.
    const std::string name = "Global\\" + markName(identity);
    mutex_ = CreateMutexA(nullptr, TRUE, name.c_str());
    const DWORD error = GetLastError();
    // Only a denied access points to another run's mutex; after other failures this run goes ahead
    // unguarded.
    if (mutex_ == nullptr)
        first_ = error != ERROR_ACCESS_DENIED;
    else if (error == ERROR_ALREADY_EXISTS)
        first_ = false;
}

SingleInstance::~SingleInstance() {
    if (mutex_ != nullptr) {
        // A mutex that existed already was not acquired, so only its handle is closed.
        if (first_)
            ReleaseMutex(mutex_);
        CloseHandle(mutex_);
    }
}

void markPackageWindow(HWND window, const std::string &identity) {
    // The value must not be null, or findMarkedWindow would take the window for unmarked.
    SetPropA(window, markName(identity).c_str(), reinterpret_cast<HANDLE>(1));
}

bool bringPackageWindowForward(const std::string &identity) {
    WindowSearch search{markName(identity)};
    EnumWindows(findMarkedWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr)
        return false;
    // The dialog the other run waits in, when it shows one.
    HWND target = GetLastActivePopup(search.found);
    if (IsIconic(target))
        ShowWindow(target, SW_RESTORE);
    SetForegroundWindow(target);
    return true;
}

} // namespace orvanta
