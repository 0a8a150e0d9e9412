// The POSIX seam's file times: a file's last-write time as a local DOS
// date-time, read and set.

#include "platform/platform.h"
#include "platform/posix/posix_seam.h"

#include <cerrno>
#include <ctime>
#include <sys/stat.h>

namespace orvanta::platform {

namespace {

bool dosFieldsValid(int year, int month, int day, int hour, int minute, int second) {
    return year >= 1980 && year <= 2107 && month >= 1 && month <= 12 && day >= 1 && day <= 31 &&
           hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

} // namespace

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
    const int year = local.tm_year + 1900;
    const int month = local.tm_mon + 1;
    // A leap second reads as :59, which DOS can hold.
    const int second = local.tm_sec > 59 ? 59 : local.tm_sec;
    if (!dosFieldsValid(year, month, local.tm_mday, local.tm_hour, local.tm_min, second))
        return ERR_INVALID_PARAMETER;
    const auto date =
        static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | local.tm_mday);
    const auto time =
        static_cast<std::uint32_t>((local.tm_hour << 11) | (local.tm_min << 5) | (second / 2));
    dosDateTime = static_cast<std::int32_t>((date << 16) | time);
    return 0;
}

std::uint32_t setFileDosDateTime(FileHandle handle, std::int32_t dosDateTime) {
    const int fd = descriptor(handle);
    if (fd < 0)
        return ERR_INVALID_HANDLE;
    const auto packed = static_cast<std::uint32_t>(dosDateTime);
    const int date = static_cast<int>(packed >> 16);
    const int time = static_cast<int>(packed & 0xFFFFu);
    const int year = 1980 + (date >> 9);
    const int month = (date >> 5) & 0x0F;
    const int day = date & 0x1F;
    const int second = (time & 0x1F) * 2;
    if (!dosFieldsValid(year, month, day, time >> 11, (time >> 5) & 0x3F, second))
        return ERR_INVALID_PARAMETER;
    struct tm local {};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = time >> 11;
    local.tm_min = (time >> 5) & 0x3F;
    local.tm_sec = second;
    local.tm_isdst = -1;
    const time_t seconds = ::mktime(&local);
    // mktime moves a day that the month does not have into the next month.
    if (seconds == static_cast<time_t>(-1) || local.tm_mday != day || local.tm_mon != month - 1)
        return ERR_INVALID_PARAMETER;
    struct timespec times[2] = {};
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = seconds;
    if (::futimens(fd, times) != 0)
        return mapErrno(errno);
    return 0;
}

} // namespace orvanta::platform
