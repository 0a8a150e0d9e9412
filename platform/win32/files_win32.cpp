// The Windows seam's open files: CreateFileA and the calls on its handle.

#include "platform/platform.h"
#include "platform/win32/win32_seam.h"

#include <windows.h>

namespace orvanta::platform {

using namespace win32;

// Returns 0 with an open handle that the caller must pass to closeFile, or an error code with
// handle set to INVALID_FILE, so no earlier value is left in it.
std::uint32_t openFile(const std::string &path, Access access, Share share, Disposition disposition,
                       FileHandle &handle) {
    DWORD desiredAccess = 0;
    switch (access) {
    case Access::Read:
        desiredAccess = GENERIC_READ;
        break;
    case Access::Write:
        desiredAccess = GENERIC_WRITE;
        break;
    case Access::ReadWrite:
        desiredAccess = GENERIC_READ | GENERIC_WRITE;
        break;
    }
    // Zero shares nothing: while this handle is open, other attempts to open the file for reading
    // or writing fail.
    DWORD shareMode = 0;
    switch (share) {
    case Share::None:
        break;
    case Share::Read:
        shareMode = FILE_SHARE_READ;
        break;
    case Share::ReadWrite:
        shareMode = FILE_SHARE_READ | FILE_SHARE_WRITE;
        break;
    }
    DWORD creation = OPEN_EXISTING;
    switch (disposition) {
    case Disposition::OpenExisting:
        creation = OPEN_EXISTING;
        break;
    case Disposition::CreateAlways:
        creation = CREATE_ALWAYS;
        break;
    case Disposition::CreateNew:
        creation = CREATE_NEW;
        break;
    case Disposition::OpenAlways:
        creation = OPEN_ALWAYS;
        break;
    }
    const HANDLE opened = CreateFileA(path.c_str(), desiredAccess, shareMode, nullptr, creation,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        handle = INVALID_FILE;
        return lastError();
    }
    handle = reinterpret_cast<FileHandle>(opened);
    return 0;
}

// Reading at the end of a file succeeds with actual 0, so a read loop must stop on the count and
// not wait for an error code.
std::uint32_t readFile(FileHandle handle, void *buffer, std::uint32_t count,
                       std::uint32_t &actual) {
    DWORD got = 0;
    const BOOL ok = ReadFile(toHandle(handle), buffer, count, &got, nullptr);
    actual = got;
    return ok ? 0 : lastError();
}

std::uint32_t writeFile(FileHandle handle, const void *buffer, std::uint32_t count,
                        std::uint32_t &actual) {
    DWORD put = 0;
    const BOOL ok = WriteFile(toHandle(handle), buffer, count, &put, nullptr);
    // Stored on failure too, so the caller's count never keeps a value from an earlier call.
    actual = put;
    return ok ? 0 : lastError();
}

std::uint32_t seekFile(FileHandle handle, std::int32_t offset) {
    // Without the high part the distance is a signed 32-bit value, so a
    // negative one fails with ERROR_NEGATIVE_SEEK and the position stays.
    SetLastError(0);
    const DWORD position = SetFilePointer(toHandle(handle), offset, nullptr, FILE_BEGIN);
    // INVALID_SET_FILE_POINTER alone does not prove a failure, as it can also be the low half of a
    // real position. The last error decides, which is why it is cleared before the call; a stale
    // code would otherwise count as this call's failure.
    if (position == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
        return static_cast<std::uint32_t>(GetLastError());
    return 0;
}

// The full 64-bit size is returned, although seekFile reaches only offsets up to 2147483647.
std::uint32_t fileSize(FileHandle handle, std::uint64_t &size) {
    LARGE_INTEGER value;
    if (!GetFileSizeEx(toHandle(handle), &value)) {
        size = 0;
        return lastError();
    }
    size = static_cast<std::uint64_t>(value.QuadPart);
    return 0;
}

// Call it once per handle: after closing, the system may give the same value to another object.
std::uint32_t closeFile(FileHandle handle) {
    return CloseHandle(toHandle(handle)) ? 0 : lastError();
}

} // namespace orvanta::platform
