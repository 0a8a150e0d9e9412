// The POSIX seam's directories and their entries: searching, creating and
// removing, deleting and renaming, links and the read-only bit.

#include "platform/platform.h"
#include "platform/posix/posix_seam.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta::platform {

namespace {

// "*" any run of characters, "?" one character, everything else literal and
// case-sensitive like the file system. A final ".*" also matches a name
// without an extension, so "*.*" matches every name as on Windows.
bool wildcardMatch(const char *pattern, const char *name) {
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
            pattern = starPattern;
            name = ++starName;
        } else {
            return false;
        }
    }
    if (pattern[0] == '.' && pattern[1] == '*' && pattern[2] == '\0')
        return true;
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

std::uint32_t attributesOf(const std::string &nativePath) {
    struct stat st {};
    if (::stat(nativePath.c_str(), &st) != 0 && ::lstat(nativePath.c_str(), &st) != 0)
        return ATTR_ARCHIVE;
    std::uint32_t attributes = S_ISDIR(st.st_mode) ? ATTR_DIRECTORY : ATTR_ARCHIVE;
    // Read-only is a property of the file on Windows, so it follows the mode
    // bits here, not what the current user happens to be allowed.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        attributes |= ATTR_READONLY;
    return attributes;
}

} // namespace

using namespace posix;

bool findFirst(const std::string &pattern, FoundEntry *found) {
    if (pattern.empty() || pattern.back() == '\\' || hasDrivePrefix(pattern))
        return false;
    const auto separator = pattern.rfind('\\');
    const std::string last =
        separator == std::string::npos ? pattern : pattern.substr(separator + 1);
    const std::string directory =
        separator == std::string::npos ? std::string() : pattern.substr(0, separator + 1);
    const std::string nativeDirectory =
        directory.empty() ? std::string("./") : toNativePath(directory);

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
    const std::string nativeLast = toNativePath(last);
    bool matched = false;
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

std::vector<std::string> folderEntries(const std::string &path) {
    std::vector<std::string> names;
    const std::string native = toNativePath(path.empty() ? std::string(".") : path);
    DIR *dir = ::opendir(native.c_str());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        const bool folder = ::lstat((native + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        names.push_back(fromNativePath(name) + (folder ? "\\" : ""));
    }
    ::closedir(dir);
    return names;
}

std::uint32_t driveType(const std::string &root) {
    if (root.empty() || root == "\\")
        return DRIVE_TYPE_FIXED;
    return DRIVE_TYPE_NO_ROOT;
}

std::uint32_t createDirectory(const std::string &path) {
    if (hasDrivePrefix(path))
        return ERR_PATH_NOT_FOUND;
    const std::string native = toNativePath(path);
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
    if (error == EEXIST)
        return ERR_DIR_NOT_EMPTY;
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
    if (::unlink(native.c_str()) == 0)
        return 0;
    return pathError(errno, native);
}

std::uint32_t moveFile(const std::string &from, const std::string &to, bool replace) {
    if (hasDrivePrefix(from) || hasDrivePrefix(to))
        return ERR_PATH_NOT_FOUND;
    const std::string source = toNativePath(from);
    const std::string target = toNativePath(to);
    auto sourceError = [&](int error) {
        struct stat st {};
        if (::lstat(source.c_str(), &st) != 0)
            return pathError(errno, source);
        return pathError(error, target);
    };
    if (replace) {
        if (::rename(source.c_str(), target.c_str()) == 0)
            return 0;
        return sourceError(errno);
    }
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        // The file system cannot refuse to replace in one step. A hard link
        // can: it fails when the target exists. Directories cannot be linked,
        // so for them the check and the rename are two steps.
        if (::link(source.c_str(), target.c_str()) == 0) {
            if (::unlink(source.c_str()) == 0)
                return 0;
            error = errno;
            ::unlink(target.c_str());
            return sourceError(error);
        }
        error = errno;
        if (error == EPERM || error == EOPNOTSUPP) {
            struct stat st {};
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
    const mode_t mode =
        readOnly ? (st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : (st.st_mode | S_IWUSR);
    if (::chmod(native.c_str(), mode & 07777) != 0)
        return pathError(errno, native);
    return 0;
}

} // namespace orvanta::platform
