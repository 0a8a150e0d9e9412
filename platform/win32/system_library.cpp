/*
 * Loads a system DLL by bare file name, so that neither the program's folder nor the current
 * directory can supply it. A name with a slash or backslash is refused first. The route is then
 * either the loader's own system-folder flag or, on systems without it, a full path built here.
 */
#include "platform/win32/system_library.h"

#include <cwchar>

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

namespace orvanta::platform {

namespace {

HMODULE loadByFullPath(const wchar_t *name) {
    wchar_t path[MAX_PATH];
    const UINT folder = GetSystemDirectoryW(path, MAX_PATH);
    const std::size_t nameLength = std::wcslen(name);
    // GetSystemDirectoryW returns the size it needs when the buffer is too small, so this test
    // catches that too. "C:\Windows\system32" and "bcrypt.dll" need 19 + 1 + 10 = 30 characters
    // plus the terminator.
    if (folder == 0 || folder + 1 + nameLength >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    path[folder] = L'\\';
    std::wmemcpy(path + folder + 1, name, nameLength + 1);
    // The DLL's own imports are then looked for in its folder first.
    return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

} // namespace

bool hasLibrarySearchFlags() {
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel != nullptr && GetProcAddress(kernel, "SetDefaultDllDirectories") != nullptr;
}

HMODULE loadSystemLibrary(const wchar_t *name, SystemLibraryRoute route) {
    if (std::wcschr(name, L'\\') != nullptr || std::wcschr(name, L'/') != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (route == SystemLibraryRoute::Best)
        route =
            hasLibrarySearchFlags() ? SystemLibraryRoute::SearchFlag : SystemLibraryRoute::FullPath;
    if (route == SystemLibraryRoute::SearchFlag)
        return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return loadByFullPath(name);
}

} // namespace orvanta::platform
