// The POSIX seam's open files: open, read, write, seek, size and close on a
// descriptor, with the answers ReadFile and its kin give on a disk file.

#include "platform/platform.h"
#include "platform/posix/posix_seam.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta::platform {

namespace posix {

int descriptor(FileHandle handle) {
    if (handle < 0 || handle > INT_MAX)
        return -1;
    return static_cast<int>(handle);
}

} // namespace posix

using namespace posix;

std::uint32_t openFile(const std::string &path, Access access, Share /*share*/,
                       Disposition disposition, FileHandle &handle) {
    handle = INVALID_FILE;
    if (hasDrivePrefix(path))
        return ERR_PATH_NOT_FOUND;
    const std::string native = toNativePath(path);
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
        fd = ::open(native.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        if (error == EEXIST)
            return remember(ERR_FILE_EXISTS, error);
        return pathError(error, native);
    }
    // Windows opens no directory as a file; Linux does for reading.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return remember(ERR_ACCESS_DENIED, EISDIR);
    }
    handle = fd;
    return 0;
}

std::uint32_t readFile(FileHandle handle, void *buffer, std::uint32_t count,
                       std::uint32_t &actual) {
    actual = 0;
    const int fd = descriptor(handle);
    if (fd < 0)
        return ERR_INVALID_HANDLE;
    auto *bytes = static_cast<unsigned char *>(buffer);
    // Like ReadFile on a disk file: all that was asked, unless the end comes first.
    while (actual < count) {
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
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return mapErrno(errno);
    size = static_cast<std::uint64_t>(st.st_size);
    return 0;
}

std::uint32_t closeFile(FileHandle handle) {
    const int fd = descriptor(handle);
    if (fd < 0)
        return ERR_INVALID_HANDLE;
    // The descriptor is gone even when close reports EINTR; retrying could
    // close someone else's.
    if (::close(fd) != 0 && errno != EINTR)
        return mapErrno(errno);
    return 0;
}

} // namespace orvanta::platform
