#pragma once
// DLLs outside the program's static imports, loaded from the system folder
// only. Our static imports are all DLLs that Windows takes from its own
// folder whatever the search order (KnownDLLs, and comctl32 through the
// manifest); any other system DLL comes through here.

#include <windows.h>

namespace orvanta::platform {

enum class SystemLibraryRoute {
    Best,       // SearchFlag where the system has it, else FullPath
    SearchFlag, // LoadLibraryExW with LOAD_LIBRARY_SEARCH_SYSTEM32
    FullPath,   // the system folder's path put in front of the name
};

// True when LoadLibraryExW knows the LOAD_LIBRARY_SEARCH_* flags: Windows 8
// and later, Windows Vista and 7 with update KB2533623. Told, as Microsoft
// documents it, by kernel32 exporting SetDefaultDllDirectories.
bool hasLibrarySearchFlags();

// Loads name (a file name such as L"bcrypt.dll", no folder) from the system
// folder and nowhere else. nullptr when that fails, with GetLastError's code
// set (ERROR_MOD_NOT_FOUND for a missing file). The module stays loaded for
// the life of the process.
HMODULE loadSystemLibrary(const wchar_t *name, SystemLibraryRoute route = SystemLibraryRoute::Best);

// GetProcAddress as a pointer to the function's own type. nullptr when the
// module lacks it.
template <typename Function> Function *systemProcedure(HMODULE module, const char *name) {
    // Through void (*)(): the one function type that GCC lets stand for any.
    return reinterpret_cast<Function *>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

} // namespace orvanta::platform
