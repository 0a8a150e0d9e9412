// The Windows seam's file times: a file's last-write time as a local DOS
// date-time, read and set.

#include "platform/dos_time.h"
#include "platform/platform.h"
#include "platform/win32/win32_seam.h"

#include <windows.h>

namespace orvanta::platform {

using namespace win32;

std::uint32_t getFileDosDateTime(FileHandle handle, std::int32_t &dosDateTime) {
    dosDateTime = -1;
    FILETIME lastWrite;
    FILETIME local;
    WORD date = 0;
    WORD time = 0;
    if (!GetFileTime(toHandle(handle), nullptr, nullptr, &lastWrite) ||
        !FileTimeToLocalFileTime(&lastWrite, &local))
        return lastError();
    // Wine wraps years after 2107 into the 7-bit year field instead of
    // failing as Windows does.
    SYSTEMTIME fields;
    if (!FileTimeToSystemTime(&local, &fields))
        return lastError();
    if (!dosYearFits(fields.wYear))
        return ERR_INVALID_PARAMETER;
    if (!FileTimeToDosDateTime(&local, &date, &time))
        return lastError();
    dosDateTime = static_cast<std::int32_t>(static_cast<std::uint32_t>(date) << 16 | time);
    return 0;
}

std::uint32_t setFileDosDateTime(FileHandle handle, std::int32_t dosDateTime) {
    const auto packed = static_cast<std::uint32_t>(dosDateTime);
    FILETIME local;
    FILETIME lastWrite;
    if (!DosDateTimeToFileTime(static_cast<WORD>(packed >> 16), static_cast<WORD>(packed & 0xFFFFu),
                               &local) ||
        !LocalFileTimeToFileTime(&local, &lastWrite) ||
        !SetFileTime(toHandle(handle), nullptr, nullptr, &lastWrite))
        return lastError();
    return 0;
}

} // namespace orvanta::platform
