// The POSIX seam's file times: a file's last-write time as a local DOS
// date-time, read and set.

#include "platform/dos_time.h"
#include "platform/platform.h"
#include "platform/posix/posix_seam.h"

#include <cerrno>
#include <ctime>
#include <sys/stat.h>

namespace orvanta::platform {

using namespace posix;

std::uint32_t getFileDosDateTime(FileHandle handle, std::int32_t &dosDateTime) {
    dosDateTime = -1;
    const int fd = descriptor(handle);
    if (fd < 0)
        return ERR_INVALID_HANDLE;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return mapErrno(errno);
    const time_t seconds = st.st_mtim.tv_sec;
    struct tm local {};
    if (!::localtime_r(&seconds, &local))
        return ERR_INVALID_PARAMETER;
    DosFields fields;
    fields.year = local.tm_year + 1900;
    fields.month = local.tm_mon + 1;
    fields.day = local.tm_mday;
    fields.hour = local.tm_hour;
    fields.minute = local.tm_min;
    // A leap second reads as :59, which DOS can hold.
    fields.second = local.tm_sec > 59 ? 59 : local.tm_sec;
    if (!dosFieldsValid(fields))
        return ERR_INVALID_PARAMETER;
    dosDateTime = packDosDateTime(fields);
    return 0;
}

std::uint32_t setFileDosDateTime(FileHandle handle, std::int32_t dosDateTime) {
    const int fd = descriptor(handle);
    if (fd < 0)
        return ERR_INVALID_HANDLE;
    const DosFields fields = unpackDosDateTime(dosDateTime);
    if (!dosFieldsValid(fields))
        return ERR_INVALID_PARAMETER;
    struct tm local {};
    local.tm_year = fields.year - 1900;
    local.tm_mon = fields.month - 1;
    local.tm_mday = fields.day;
    local.tm_hour = fields.hour;
    local.tm_min = fields.minute;
    local.tm_sec = fields.second;
    local.tm_isdst = -1;
    const time_t seconds = ::mktime(&local);
    // mktime moves a day that the month does not have into the next month.
    if (seconds == static_cast<time_t>(-1) || local.tm_mday != fields.day ||
        local.tm_mon != fields.month - 1)
        return ERR_INVALID_PARAMETER;
    struct timespec times[2] = {};
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = seconds;
    if (::futimens(fd, times) != 0)
        return mapErrno(errno);
    return 0;
}

} // namespace orvanta::platform
