// The POSIX seam's error codes and texts: each errno becomes the Windows code
// the portable code is written against, and the errno is kept so that the
// message can still give the system's own words.

#include "platform/platform.h"
#include "platform/posix/posix_seam.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace orvanta::platform {

namespace {

bool isDirectory(const std::string &nativePath) {
    struct stat st {};
    return ::stat(nativePath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Windows tells "no such file" (2) from "no such directory on the way" (3).
bool parentIsDirectory(const std::string &nativePath) {
    std::string parent = nativePath;
    while (parent.size() > 1 && parent.back() == '/')
        parent.pop_back();
    const auto slash = parent.rfind('/');
    if (slash == std::string::npos)
        return true; // the current directory
    parent.erase(slash == 0 ? 1 : slash);
    return isDirectory(parent);
}

// The errno behind the last failure, kept with the code it became, so that
// systemErrorText can give the system's own words for it ("Is a directory"
// and "Read-only file system" both become ERR_ACCESS_DENIED).
thread_local std::uint32_t lastFailureCode = 0;
thread_local int lastFailureErrno = 0;

// The nearest Windows code for an errno. EEXIST has no single answer (it
// depends on the call), so callers that can meet it decide first.
std::uint32_t nearestCode(int error) {
    switch (error) {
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

} // namespace

namespace posix {

std::uint32_t remember(std::uint32_t code, int error) {
    lastFailureCode = code;
    lastFailureErrno = error;
    return code;
}

std::uint32_t mapErrno(int error) {
    return remember(nearestCode(error), error);
}

std::uint32_t pathError(int error, const std::string &nativePath) {
    if (error == ENOENT && !parentIsDirectory(nativePath))
        return remember(ERR_PATH_NOT_FOUND, error);
    return mapErrno(error);
}

} // namespace posix

using namespace posix;

std::string systemErrorText(std::uint32_t code) {
    int error = 0;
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
    return std::strerror(error);
}

} // namespace orvanta::platform
