// The operating-system seam on Linux. It answers with the Windows error codes
// and behaviours the portable code is written against, so nothing above it
// branches on the platform.
//
// Drive letters: this system has none. "\" (or "") is the one fixed drive,
// and a path that begins with a letter and ":" names a drive that is not
// there: every call on such a path fails with ERR_PATH_NOT_FOUND, as Windows
// answers for a missing drive, instead of touching a relative "X:" entry in
// the current directory.

#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvanta::platform {

namespace {

// An ASCII letter followed by a colon settles it: "C:" and "c:x" match, "1:" and ":x" do not. The
// length comes first because path[1] is out of range on an empty string.
bool hasDrivePrefix(const std::string &path) {
    if (path.size() < 2 || path[1] != ':')
        return false;
    const char c = path[0];
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// stat follows links, so a link to a directory counts as one. A failed stat reads as false.
bool isDirectory(const std::string &nativePath) {
    struct stat st {};
    return ::stat(nativePath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Windows tells "no such file" (2) from "no such directory on the way" (3).
bool parentIsDirectory(const std::string &nativePath) {
    // Trailing slashes go first, so "a/b/" asks about "a" and not about "a/b" itself.
    std::string parent = nativePath;
    while (parent.size() > 1 && parent.back() == '/')
        parent.pop_back();
    const auto slash = parent.rfind('/');
    if (slash == std::string::npos)
        return true; // the current directory
    // For "/x" the slash is at 0 and one character stays, leaving "/"; for "a/b" the slash is cut
    // too, leaving "a".
    parent.erase(slash == 0 ? 1 : slash);
    return isDirectory(parent);
}

// The errno behind the last failure, kept with the code it became, so that
// systemErrorText can give the system's own words for it ("Is a directory"
// and "Read-only file system" both become ERR_ACCESS_DENIED).
thread_local std::uint32_t lastFailureCode = 0;
// Each thread has its own pair, so a failure elsewhere cannot change the text reported here. Zero
// means that nothing is recorded yet.
thread_local int lastFailureErrno = 0;

// Both halves must describe the same failure. Successful calls do not clear the pair.
std::uint32_t remember(std::uint32_t code, int error) {
    lastFailureCode = code;
    lastFailureErrno = error;
    return code;
}

// The nearest Windows code for an errno. EEXIST has no single answer (it
// depends on the call), so callers that can meet it decide first.
std::uint32_t nearestCode(int error) {
    switch (error) {
    // Zero means success to callers, so a failure that left no errno still needs a failure code.
    case 0:
        return ERR_GEN_FAILURE;
    case ENOENT:
        return ERR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return ERR_ACCESS_DENIED;
    case EEXIST:
        return ERR_ALREADY_EXISTS;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
        return ERR_DISK_FULL;
    case EMFILE:
    case ENFILE:
        return ERR_TOO_MANY_OPEN_FILES;
    case EBADF:
        return ERR_INVALID_HANDLE;
    case ENOMEM:
        return ERR_NOT_ENOUGH_MEMORY;
    case ENAMETOOLONG:
        return ERR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY:
        return ERR_DIR_NOT_EMPTY;
    case EBUSY:
    case ETXTBSY:
        return ERR_SHARING_VIOLATION;
    case EINVAL:
        return ERR_INVALID_PARAMETER;
    case EXDEV:
        return ERR_NOT_SAME_DEVICE;
    case ELOOP:
        return ERR_CANT_RESOLVE_FILENAME;
    case EIO:
        return ERR_IO_DEVICE;
    default:
        // Anything without a close Windows counterpart: a generic failure
        // that no caller mistakes for a missing file or a short read.
        return ERR_GEN_FAILURE;
    }
}

std::uint32_t mapErrno(int error) {
    return remember(nearestCode(error), error);
}

// Only ENOENT needs the parent check: with "a/b" missing, an existing "a" gives
// ERR_FILE_NOT_FOUND, a missing "a" ERR_PATH_NOT_FOUND. The errno arrives by value because the
// stat in that check may overwrite the global one.
std::uint32_t pathError(int error, const std::string &nativePath) {
    if (error == ENOENT && !parentIsDirectory(nativePath))
        return remember(ERR_PATH_NOT_FOUND, error);
    return mapErrno(error);
}

// The range test precedes the cast; otherwise a handle too large for an int could be cut down to
// the number of some unrelated open descriptor.
int descriptor(FileHandle handle) {
    if (handle < 0 || handle > INT_MAX)
        return -1;
    return static_cast<int>(handle);
}

// "*" any run of characters, "?" one character, everything else literal and
// case-sensitive like the file system. A final ".*" also matches a name
// without an extension, so "*.*" matches every name as on Windows.
bool wildcardMatch(const char *pattern, const char *name) {
    // The latest star and the name position it was tried at. Remembering one star is enough:
    // whatever an earlier star could still absorb, the later one can absorb too.
    const char *starPattern = nullptr;
    const char *starName = nullptr;
    while (*name) {
        if (*pattern == '*') {
            starPattern = ++pattern;
            starName = name;
        } else if (*pattern == '?' || *pattern == *name) {
            ++pattern;
            ++name;
        } else if (starPattern) {
            // The star takes one more character and the rest is tried again. For "*ab" on "aab" it
            // first takes nothing, fails at the second "a", then takes one "a" and succeeds.
            pattern = starPattern;
            name = ++starName;
        } else {
            return false;
        }
    }
    // The name is used up here. For "*.*" on "Makefile" no dot is found, the star absorbs the
    // whole name and ".*" is what remains.
    if (pattern[0] == '.' && pattern[1] == '*' && pattern[2] == '\0')
        return true;
    // Leftover stars match an empty run; anything else still needs a character that the name does
    // not have.
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

std::uint32_t attributesOf(const std::string &nativePath) {
    struct stat st {};
    // stat describes what a link leads to; for a dangling link lstat describes the link itself. If
    // both fail, perhaps because the entry has just vanished, a plain file is reported, as there
    // is no way to return an error.
    if (::stat(nativePath.c_str(), &st) != 0 && ::lstat(nativePath.c_str(), &st) != 0)
        return ATTR_ARCHIVE;
    std::uint32_t attributes = S_ISDIR(st.st_mode) ? ATTR_DIRECTORY : ATTR_ARCHIVE;
    // Read-only is a property of the file on Windows, so it follows the mode
    // bits here, not what the current user happens to be allowed.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        attributes |= ATTR_READONLY;
    return attributes;
}

// The packed year has seven bits counted from 1980, hence 1980 + 127 = 2107. The day is not
// checked against its month: 31 April passes here and is caught after mktime in
// setFileDosDateTime.
bool dosFieldsValid(int year, int month, int day, int hour, int minute, int second) {
    return year >= 1980 && year <= 2107 && month >= 1 && month <= 12 && day >= 1 && day <= 31 &&
           hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

} // namespace

std::uint32_t openFile(const std::string &path, Access access, Share /*share*/,
                       Disposition disposition, FileHandle &handle) {
    // Set first, so that each failing return leaves an invalid handle; the descriptor is stored
    // only once all checks have passed. The share mode has no influence on the flags.
    handle = INVALID_FILE;
    if (hasDrivePrefix(path))
        return ERR_PATH_NOT_FOUND;
    const std::string native = toNativePath(path);
    // Keeps the descriptor from being inherited by a program started through exec.
    int flags = O_CLOEXEC;
    switch (access) {
    case Access::Read:
        flags |= O_RDONLY;
        break;
    case Access::Write:
        flags |= O_WRONLY;
        break;
    case Access::ReadWrite:
        flags |= O_RDWR;
        break;
    }
    switch (disposition) {
    case Disposition::OpenExisting:
        break;
    case Disposition::CreateAlways:
        flags |= O_CREAT | O_TRUNC;
        break;
    case Disposition::CreateNew:
        // O_EXCL alone already fails on a link, dangling or not; O_NOFOLLOW
        // says so where a reader looks for it.
        flags |= O_CREAT | O_EXCL | O_NOFOLLOW;
        break;
    case Disposition::OpenAlways:
        flags |= O_CREAT;
        break;
    }
    int fd;
    do {
        // A signal can interrupt a slow open before it has done anything, so EINTR just repeats
        // it. The process umask takes its bits away from 0666.
        fd = ::open(native.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // Copied at once, since pathError makes further system calls.
        const int error = errno;
        // Only O_EXCL leads here, so the answer is ERR_FILE_EXISTS and not the ERR_ALREADY_EXISTS
        // that nearestCode would give.
        if (error == EEXIST)
            return remember(ERR_FILE_EXISTS, error);
        return pathError(error, native);
    }
    // Windows opens no directory as a file; Linux does for reading.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        // No call failed, so EISDIR is supplied by hand. A reader then gets the same code and text
        // as a writer, whose open of a directory fails with EISDIR by itself.
        return remember(ERR_ACCESS_DENIED, EISDIR);
    }
    handle = fd;
    return 0;
}

std::uint32_t readFile(FileHandle handle, void *buffer, std::uint32_t count,
                       std::uint32_t &actual) {
    // A return of 0 with actual below count means the end of the file, so callers must compare the
    // two. After an error actual still counts the bytes already delivered.
    actual = 0;
    const int fd = descriptor(handle);
    if (fd < 0)
        return ERR_INVALID_HANDLE;
    auto *bytes = static_cast<unsigned char *>(buffer);
    // Like ReadFile on a disk file: all that was asked, unless the end comes first.
    while (actual < count) {
        // read may return less than asked: of 100 bytes, 60 may come first, and the next round
        // asks for 40 at bytes + 60.
        const ssize_t got = ::read(fd, bytes + actual, count - actual);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return mapErrno(errno);
        }
        if (got == 0)
            break;
        actual += static_cast<std::uint32_t>(got);
    }
    return 0;
}

std::uint32_t writeFile(FileHandle handle, const void *buffer, std::uint32_t count,
                        std::uint32_t &actual) {
    // As in readFile, actual stays correct after an error and tells how much was written before
    // it.
    actual = 0;
    const int fd = descriptor(handle);
    if (fd < 0)
        return ERR_INVALID_HANDLE;
    const auto *bytes = static_cast<const unsigned char *>(buffer);
    while (actual < count) {
        const ssize_t put = ::write(fd, bytes + actual, count - actual);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return mapErrno(errno);
        }
        // Without this a write that accepts nothing and reports no error would keep the loop
        // running forever.
        if (put == 0)
            return ERR_DISK_FULL;
        actual += static_cast<std::uint32_t>(put);
    }
    return 0;
}

std::uint32_t seekFile(FileHandle handle, std::int32_t offset) {
    const int fd = descriptor(handle);
    if (fd < 0)
        return ERR_INVALID_HANDLE;
    // Offsets count from the start of the file, so a negative one can never be valid and gets its
    // own Windows code before lseek sees it.
    if (offset < 0)
        return ERR_NEGATIVE_SEEK;
    if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0)
        return mapErrno(errno);
    return 0;
}

std::uint32_t fileSize(FileHandle handle, std::uint64_t &size) {
    size = 0;
    const int fd = descriptor(handle);
    if (fd < 0)
        return ERR_INVALID_HANDLE;
    // fstat gives the size without moving the file position, so it can be asked between reads and
    // writes.
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return mapErrno(errno);
    size = static_cast<std::uint64_t>(st.st_size);
    return 0;
}

std::uint32_t closeFile(FileHandle handle) {
    // Other close errors are passed on, because a delayed write failure may show up only here.
    const int fd = descriptor(handle);
    if (fd < 0)
        return ERR_INVALID_HANDLE;
    // The descriptor is gone even when close reports EINTR; retrying could
    // close someone else's.
    if (::close(fd) != 0 && errno != EINTR)
        return mapErrno(errno);
    return 0;
}

std::uint32_t getFileDosDateTime(FileHandle handle, std::int32_t &dosDateTime) {
    // Stays on each failure. No valid date packs to -1, since its month bits would read 15.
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
    // Year in bits 9 to 15, month in 5 to 8, day in 0 to 4. 15 March 2024 gives (44 << 9) | (3 <<
    // 5) | 15 = 22639.
    const auto date =
        static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | local.tm_mday);
    // Seconds are stored in steps of two: 13:45:31 gives (13 << 11) | (45 << 5) | 15 = 28079 and
    // reads back as 13:45:30.
    const auto time =
        static_cast<std::uint32_t>((local.tm_hour << 11) | (local.tm_min << 5) | (second / 2));
    // From 2044 on the year sets the top bit and the result is negative, so failure must be told
    // by the return code, not by the sign.
    dosDateTime = static_cast<std::int32_t>((date << 16) | time);
    return 0;
}

std::uint32_t setFileDosDateTime(FileHandle handle, std::int32_t dosDateTime) {
    const int fd = descriptor(handle);
    if (fd < 0)
        return ERR_INVALID_HANDLE;
    // Unsigned before shifting, so that dates from 2044 on do not drag the sign bit into the year.
    const auto packed = static_cast<std::uint32_t>(dosDateTime);
    const int date = static_cast<int>(packed >> 16);
    const int time = static_cast<int>(packed & 0xFFFFu);
    const int year = 1980 + (date >> 9);
    const int month = (date >> 5) & 0x0F;
    const int day = date & 0x1F;
    // Five bits reach 31, so stored values 30 and 31 become seconds 60 and 62, which the check
    // below refuses, as it does months 0 and 13 to 15.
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
    // Lets mktime work out whether daylight saving time applies on that date; a fixed 0 would
    // shift summer times by the daylight saving offset.
    local.tm_isdst = -1;
    // mktime writes the normalised date back into local: 31 April returns as 1 May and fails the
    // comparison. As years start at 1980, -1 can only mean failure.
    const time_t seconds = ::mktime(&local);
    // mktime moves a day that the month does not have into the next month.
    if (seconds == static_cast<time_t>(-1) || local.tm_mday != day || local.tm_mon != month - 1)
        return ERR_INVALID_PARAMETER;
    struct timespec times[2] = {};
    // Entry 0 is the last access, which stays as it is; entry 1 is the last write.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = seconds;
    if (::futimens(fd, times) != 0)
        return mapErrno(errno);
    return 0;
}

// found may be null when only existence matters, and it is left untouched when nothing matches. A
// pattern that ends in a separator names no entry.
bool findFirst(const std::string &pattern, FoundEntry *found) {
    if (pattern.empty() || pattern.back() == '\\' || hasDrivePrefix(pattern))
        return false;
    // "a\b\*.txt" splits into "a\b\" and "*.txt". Wildcards count only in the last part; in the
    // directory part they are literal characters.
    const auto separator = pattern.rfind('\\');
    const std::string last =
        separator == std::string::npos ? pattern : pattern.substr(separator + 1);
    const std::string directory =
        separator == std::string::npos ? std::string() : pattern.substr(0, separator + 1);
    // Both forms end in a slash, so an entry name can be appended directly below.
    const std::string nativeDirectory =
        directory.empty() ? std::string("./") : toNativePath(directory);

    // A plain name is looked up directly, without reading the directory.
    if (last.find_first_of("*?") == std::string::npos) {
        const std::string native = toNativePath(pattern);
        struct stat st {};
        // lstat: a dangling symbolic link is still an entry of its directory.
        if (::lstat(native.c_str(), &st) != 0)
            return false;
        if (found) {
            found->name = last;
            found->attributes = attributesOf(native);
        }
        return true;
    }

    DIR *dir = ::opendir(nativeDirectory.c_str());
    if (!dir)
        return false;
    // The entries read below are native names, so the pattern must be native too: a "/" in it
    // stands for a backslash inside a file name.
    const std::string nativeLast = toNativePath(last);
    bool matched = false;
    // The first match in directory order wins, and that order is not alphabetical. Since "*" also
    // matches "." and "..", callers may be given either.
    while (const dirent *entry = ::readdir(dir)) {
        // "." and ".." are entries here as they are on Windows.
        if (!wildcardMatch(nativeLast.c_str(), entry->d_name))
            continue;
        matched = true;
        if (found) {
            found->name = fromNativePath(entry->d_name);
            found->attributes = attributesOf(nativeDirectory + entry->d_name);
        }
        break;
    }
    ::closedir(dir);
    return matched;
}

// Only the two spellings of the root count; any other path, even an existing directory, is no
// root.
std::uint32_t driveType(const std::string &root) {
    if (root.empty() || root == "\\")
        return DRIVE_TYPE_FIXED;
    return DRIVE_TYPE_NO_ROOT;
}

std::uint32_t createDirectory(const std::string &path) {
    if (hasDrivePrefix(path))
        return ERR_PATH_NOT_FOUND;
    const std::string native = toNativePath(path);
    // Only the last level is created. If the name is taken, by a file or a directory, EEXIST
    // becomes ERR_ALREADY_EXISTS below.
    if (::mkdir(native.c_str(), 0777) == 0)
        return 0;
    const int error = errno;
    if (error == ENOENT)
        return remember(ERR_PATH_NOT_FOUND, error); // mkdir meets ENOENT only on the way
    return mapErrno(error);
}

std::uint32_t removeDirectory(const std::string &path) {
    if (hasDrivePrefix(path))
        return ERR_PATH_NOT_FOUND;
    const std::string native = toNativePath(path);
    if (::rmdir(native.c_str()) == 0)
        return 0;
    const int error = errno;
    // POSIX lets rmdir report a directory with content as EEXIST or ENOTEMPTY. nearestCode would
    // turn the first into ERR_ALREADY_EXISTS, so it is caught here.
    if (error == EEXIST)
        return ERR_DIR_NOT_EMPTY;
    // Two causes share ENOTDIR. If "a.txt" is a file, lstat finds it and the answer is
    // ERR_DIRECTORY; for "a.txt\b" lstat fails too and ERR_PATH_NOT_FOUND follows.
    if (error == ENOTDIR) {
        struct stat st {};
        if (::lstat(native.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
            return ERR_DIRECTORY;
    }
    return pathError(error, native);
}

std::uint32_t deleteFile(const std::string &path) {
    if (hasDrivePrefix(path))
        return ERR_PATH_NOT_FOUND;
    const std::string native = toNativePath(path);
    // unlink removes a link itself, not what it leads to. On a directory Linux answers EISDIR,
    // which becomes ERR_ACCESS_DENIED.
    if (::unlink(native.c_str()) == 0)
        return 0;
    return pathError(errno, native);
}

std::uint32_t moveFile(const std::string &from, const std::string &to, bool replace) {
    if (hasDrivePrefix(from) || hasDrivePrefix(to))
        return ERR_PATH_NOT_FOUND;
    const std::string source = toNativePath(from);
    const std::string target = toNativePath(to);
    // A failed rename does not say which path was at fault. If the source cannot be found, its own
    // error is reported; otherwise the errno is judged against the target, where ENOENT points to
    // a missing directory.
    auto sourceError = [&](int error) {
        struct stat st {};
        if (::lstat(source.c_str(), &st) != 0)
            return pathError(errno, source);
        return pathError(error, target);
    };
    // rename swaps an existing target in one step, so the target name never goes missing. Nothing
    // is copied between file systems: EXDEV comes back as ERR_NOT_SAME_DEVICE.
    if (replace) {
        if (::rename(source.c_str(), target.c_str()) == 0)
            return 0;
        return sourceError(errno);
    }
    // The kernel checks the target and renames in one step, so a file created there meanwhile is
    // not overwritten.
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        // The file system cannot refuse to replace in one step. A hard link
        // can: it fails when the target exists. Directories cannot be linked,
        // so for them the check and the rename are two steps.
        if (::link(source.c_str(), target.c_str()) == 0) {
            // The file now has both names, and dropping the old one completes the move. At no
            // point is it without a name.
            if (::unlink(source.c_str()) == 0)
                return 0;
            // The source could not be removed, so the new name is taken back. errno is saved first
            // because that second unlink may change it.
            error = errno;
            ::unlink(target.c_str());
            return sourceError(error);
        }
        error = errno;
        if (error == EPERM || error == EOPNOTSUPP) {
            struct stat st {};
            // lstat, so that a dangling link at the target also counts as taken.
            if (::lstat(target.c_str(), &st) == 0)
                return ERR_ALREADY_EXISTS;
            if (::rename(source.c_str(), target.c_str()) == 0)
                return 0;
            error = errno;
        }
    }
    if (error == EEXIST || error == ENOTEMPTY)
        return ERR_ALREADY_EXISTS;
    return sourceError(error);
}

bool isLink(const std::string &path) {
    if (hasDrivePrefix(path))
        return false;
    struct stat st {};
    // stat would follow the link and never report one. Only the last component is judged, and a
    // missing path is no link.
    return ::lstat(toNativePath(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::uint32_t setReadOnly(const std::string &path, bool readOnly) {
    if (hasDrivePrefix(path))
        return ERR_PATH_NOT_FOUND;
    const std::string native = toNativePath(path);
    struct stat st {};
    if (::lstat(native.c_str(), &st) != 0)
        return pathError(errno, native);
    if (S_ISLNK(st.st_mode))
        return ERR_ACCESS_DENIED; // never the mode of what a link leads to
    // All three write bits must go, because attributesOf reports read-only only when none is left.
    // Only the owner's comes back: 0664 becomes 0444 and then 0644.
    const mode_t mode =
        readOnly ? (st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : (st.st_mode | S_IWUSR);
    // The mask drops the file type bits of st_mode and keeps the permissions with setuid, setgid
    // and sticky.
    if (::chmod(native.c_str(), mode & 07777) != 0)
        return pathError(errno, native);
    return 0;
}

// Unchanged, so names that differ only in case stay different, as they do in wildcardMatch.
std::string nameMatchForm(const std::string &path) {
    return path;
}

int terminalColumns() {
    // The width is asked of standard error, so redirecting standard output does not matter. A
    // COLUMNS value that is no number gives 0 from atoi and falls through to 80.
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    const char *columns = std::getenv("COLUMNS");
    const int given = columns != nullptr ? std::atoi(columns) : 0;
    return given > 0 ? given : 80;
}

std::vector<std::string> namesIgnoringCase(const std::string &path) {
    const std::string native = toNativePath(path);
    struct stat st {};
    // An exact match is returned alone, even when other entries differ from it only in case.
    if (path.empty() || ::lstat(native.c_str(), &st) == 0)
        return {path};
    const auto separator = path.rfind('\\');
    const std::string last = separator == std::string::npos ? path : path.substr(separator + 1);
    const std::string directory =
        separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
    std::vector<std::string> names;
    DIR *dir = ::opendir(directory.empty() ? "." : toNativePath(directory).c_str());
    if (!dir)
        return names;
    // Only the last component is compared without case; the directory must exist as spelled.
    // "ReadMe" may bring back both "README" and "readme".
    const std::string wanted = upperCaseAnsi(last);
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = fromNativePath(entry->d_name);
        if (upperCaseAnsi(name) == wanted)
            names.push_back(directory + name);
    }
    ::closedir(dir);
    // readdir has no fixed order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

// In a portable path "/" is an ordinary character of a name, because toNativePath turns it into a
// backslash.
bool slashSeparatesLevels() {
    return false;
}

std::string moduleFileName() {
    std::vector<char> buffer(256);
    for (;;) {
        // readlink adds no terminator and cuts long paths silently. A result that fills the buffer
        // may be incomplete, so the size doubles until some room is left over.
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return std::string();
        if (static_cast<std::size_t>(length) < buffer.size())
            return fromNativePath(std::string(buffer.data(), static_cast<std::size_t>(length)));
        buffer.resize(buffer.size() * 2);
    }
}

// Swapping both characters, instead of replacing one, loses nothing: the native name "a/b\c"
// becomes "a\b/c" and can be turned back exactly.
std::string fromNativePath(const std::string &nativePath) {
    std::string path = nativePath;
    for (char &c : path) {
        if (c == '/')
            c = '\\';
        else if (c == '\\')
            c = '/';
    }
    return path;
}

// The swap is its own inverse, so one function serves both directions.
std::string toNativePath(const std::string &path) {
    return fromNativePath(path);
}

// Upper-cases Windows-1252 byte by byte, independent of the locale and without changing the
// length: 0xE9 becomes 0xC9, 0x9A becomes 0x8A. 0xF7 is the division sign and stays.
std::string upperCaseAnsi(const std::string &text) {
    std::string upper = text;
    for (char &c : upper) {
        const auto byte = static_cast<unsigned char>(c);
        unsigned char result = byte;
        if (byte >= 'a' && byte <= 'z')
            result = static_cast<unsigned char>(byte - 0x20);
        else if (byte >= 0xE0 && byte <= 0xFE && byte != 0xF7)
            result = static_cast<unsigned char>(byte - 0x20);
        else if (byte == 0x9A || byte == 0x9C || byte == 0x9E)
            result = static_cast<unsigned char>(byte - 0x10);
        else if (byte == 0xFF)
            result = 0x9F;
        c = static_cast<char>(result);
    }
    return upper;
}

std::string tempDirectory() {
    // An empty TMPDIR counts as unset, so directory is not empty when back() is called below.
    // "/tmp" comes out as "\tmp\", ready for a file name to be appended.
    const char *fromEnvironment = std::getenv("TMPDIR");
    std::string directory =
        fromEnvironment && *fromEnvironment ? std::string(fromEnvironment) : std::string("/tmp");
    directory = fromNativePath(directory);
    if (directory.back() != '\\')
        directory += '\\';
    return directory;
}

std::string systemErrorText(std::uint32_t code) {
    int error = 0;
    // The recorded errno counts only if it belongs to the code asked about, so call this on the
    // failing thread before another failure replaces it. Otherwise the table picks a typical
    // errno.
    if (code == lastFailureCode && lastFailureErrno != 0) {
        error = lastFailureErrno;
    } else {
        switch (code) {
        case ERR_FILE_NOT_FOUND:
        case ERR_PATH_NOT_FOUND:
            error = ENOENT;
            break;
        case ERR_TOO_MANY_OPEN_FILES:
            error = EMFILE;
            break;
        case ERR_ACCESS_DENIED:
            error = EACCES;
            break;
        case ERR_INVALID_HANDLE:
            error = EBADF;
            break;
        case ERR_NOT_ENOUGH_MEMORY:
            error = ENOMEM;
            break;
        case ERR_NOT_SAME_DEVICE:
            error = EXDEV;
            break;
        case ERR_WRITE_PROTECT:
            error = EROFS;
            break;
        case ERR_SHARING_VIOLATION:
            error = ETXTBSY;
            break;
        case ERR_FILE_EXISTS:
        case ERR_ALREADY_EXISTS:
            error = EEXIST;
            break;
        case ERR_INVALID_PARAMETER:
            error = EINVAL;
            break;
        case ERR_DISK_FULL:
            error = ENOSPC;
            break;
        case ERR_DIR_NOT_EMPTY:
            error = ENOTEMPTY;
            break;
        case ERR_FILENAME_EXCED_RANGE:
            error = ENAMETOOLONG;
            break;
        case ERR_FILE_TOO_LARGE:
            error = EFBIG;
            break;
        case ERR_DIRECTORY:
            error = ENOTDIR;
            break;
        case ERR_IO_DEVICE:
            error = EIO;
            break;
        case ERR_CANT_RESOLVE_FILENAME:
            error = ELOOP;
            break;
        // Codes with no errno of their own.
        case ERR_HANDLE_EOF:
            return "Unexpected end of file";
        case ERR_INVALID_NAME:
            return "Invalid file name";
        case ERR_NEGATIVE_SEEK:
            return "Invalid seek position";
        default:
            return "System error " + std::to_string(code);
        }
    }
    // The return copies the text into a string, since a later strerror call may overwrite its
    // buffer.
    return std::strerror(error);
}

} // namespace orvanta::platform
