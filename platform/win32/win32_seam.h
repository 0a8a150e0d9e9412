#pragma once
// What the files of the Windows seam share: the A functions' own error codes
// are passed through, and a FileHandle is a HANDLE.

#include "platform/platform.h"

#include <windows.h>

namespace orvanta::platform::win32 {

// Some calls fail without setting a code; a failure must never read as 0.
inline std::uint32_t lastError() {
    const DWORD code = GetLastError();
    return code != 0 ? static_cast<std::uint32_t>(code) : ERR_INVALID_PARAMETER;
}

inline HANDLE toHandle(FileHandle handle) {
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace orvanta::platform::win32
