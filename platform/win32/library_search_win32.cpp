#include "platform/library_search.h"

#include <windows.h>

#include "platform/win32/system_library.h"

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

namespace orvanta::platform {

void restrictLibrarySearch() {
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (kernel == nullptr)
        return;
    // Both looked up, so that a system without them still starts: the first
    // came with Windows 8 (and KB2533623 for Vista and 7), the second with
    // XP SP1.
    using SetDefaultDllDirectoriesFunction = BOOL WINAPI(DWORD);
    using SetDllDirectoryFunction = BOOL WINAPI(LPCWSTR);
    if (auto *setDefault =
            systemProcedure<SetDefaultDllDirectoriesFunction>(kernel, "SetDefaultDllDirectories"))
        setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Takes the current directory out of the search where the line above
    // could not narrow it; harmless where it could.
    if (auto *setDirectory = systemProcedure<SetDllDirectoryFunction>(kernel, "SetDllDirectoryW"))
        setDirectory(L"");
}

} // namespace orvanta::platform
