// The POSIX seam's names: the installer's path form and the system's, how
// names compare and upper-case, the running executable and the temporary
// directory.

#include "platform/platform.h"
#include "platform/posix/posix_seam.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvanta::platform {

namespace posix {

// Looks only at a letter followed by a colon, so a plain name such as "a:b" counts too.
bool hasDrivePrefix(const std::string &path) {
    if (path.size() < 2 || path[1] != ':')
        return false;
    const char c = path[0];
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace posix

using namespace posix;

std::string nameMatchForm(const std::string &path) {
    return path;
}

bool fileNamesAreUtf8() {
    return true;
}

std::vector<std::string> namesIgnoringCase(const std::string &path) {
    const std::string native = toNativePath(path);
    struct stat st {};
    // lstat makes a dangling link count as existing. An empty path comes back as it is.
    if (path.empty() || ::lstat(native.c_str(), &st) == 0)
        return {path};
    const auto separator = path.rfind('\\');
    const std::string last = separator == std::string::npos ? path : path.substr(separator + 1);
    const std::string directory =
        separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
    std::vector<std::string> names;
    // Only the last level is matched without case; the folder before it must be spelled exactly.
    DIR *dir = ::opendir(directory.empty() ? "." : toNativePath(directory).c_str());
    if (!dir)
        return names;
    const std::string wanted = upperCaseAnsi(last);
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = fromNativePath(entry->d_name);
        if (upperCaseAnsi(name) == wanted)
            names.push_back(directory + name);
    }
    ::closedir(dir);
    // readdir promises no order, so sorting gives callers a stable one.
    std::sort(names.begin(), names.end());
    return names;
}

bool slashSeparatesLevels() {
    return false;
}

std::string moduleFileName() {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return std::string();
        // readlink cuts a long path without an error, so a full buffer may hold only part of it:
        // 256 bytes in a buffer of 256 means another try with 512. It adds no final null either,
        // hence the explicit length.
        if (static_cast<std::size_t>(length) < buffer.size())
            return fromNativePath(std::string(buffer.data(), static_cast<std::size_t>(length)));
        buffer.resize(buffer.size() * 2);
    }
}

// Exchanges the two characters instead of only replacing one, so a "\" inside a Linux name
// survives: "a/b\c" becomes "a\b/c", and a second pass restores it. toNativePath relies on this.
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

std::string toNativePath(const std::string &path) {
    return fromNativePath(path);
}

// Works byte by byte on Windows-1252 letters: 0xE9 becomes 0xC9, 0x9A becomes 0x8A. 0xF7 is the
// division sign and has no upper case, and 0xFF has its capital at 0x9F, outside both offsets.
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
    const char *fromEnvironment = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, so directory has at least one character when back() reads
    // it. The default ends up as "\tmp\".
    std::string directory =
        fromEnvironment && *fromEnvironment ? std::string(fromEnvironment) : std::string("/tmp");
    directory = fromNativePath(directory);
    if (directory.back() != '\\')
        directory += '\\';
    return directory;
}

} // namespace orvanta::platform
