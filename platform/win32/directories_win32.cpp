// The Windows seam's directories and their entries: searching, creating and
// removing, deleting and renaming, links and the read-only bit.

#include "platform/platform.h"
#include "platform/win32/win32_seam.h"

#include <windows.h>

namespace orvanta::platform {

using namespace win32;

// The search serves as a probe: only the first match is read, even when the pattern has more.
// found may be null when existence is all that matters, and it stays unchanged when nothing
// matches.
bool findFirst(const std::string &pattern, FoundEntry *found) {
    WIN32_FIND_DATAA data;
    const HANDLE search = FindFirstFileA(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    if (found) {
        found->name = data.cFileName;
        found->attributes = static_cast<std::uint32_t>(data.dwFileAttributes);
    }
    FindClose(search);
    return true;
}

// An empty path searches "*", the current directory; "C:\Temp" becomes "C:\Temp\*", and "C:\Temp\"
// gets no second backslash. A failed search returns the same empty list as a folder without
// entries.
std::vector<std::string> folderEntries(const std::string &path) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    const std::string pattern = path + (path.empty() || path.back() == '\\' ? "" : "\\") + "*";
    const HANDLE search = FindFirstFileA(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..")
            continue;
        // The trailing backslash marks a folder, so a caller can tell it from a file without
        // another query.
        names.push_back((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? name + "\\" : name);
    } while (FindNextFileA(search, &data));
    FindClose(search);
    return names;
}

std::uint32_t driveType(const std::string &root) {
    return static_cast<std::uint32_t>(GetDriveTypeA(root.c_str()));
}

std::uint32_t createDirectory(const std::string &path) {
    return CreateDirectoryA(path.c_str(), nullptr) ? 0 : lastError();
}

std::uint32_t removeDirectory(const std::string &path) {
    return RemoveDirectoryA(path.c_str()) ? 0 : lastError();
}

std::uint32_t deleteFile(const std::string &path) {
    return DeleteFileA(path.c_str()) ? 0 : lastError();
}

// MOVEFILE_COPY_ALLOWED is not passed, so moving a file to another volume returns an error instead
// of turning into a copy.
std::uint32_t moveFile(const std::string &from, const std::string &to, bool replace) {
    const DWORD flags = replace ? MOVEFILE_REPLACE_EXISTING : 0;
    return MoveFileExA(from.c_str(), to.c_str(), flags) ? 0 : lastError();
}

bool isLink(const std::string &path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a path that cannot be
    // queried would pass for a link.
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::uint32_t setReadOnly(const std::string &path, bool readOnly) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return lastError();
    const DWORD wanted = readOnly ? (attributes | FILE_ATTRIBUTE_READONLY)
                                  : (attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    // Nothing is written when the bit already stands as asked.
    if (wanted == attributes)
        return 0;
    return SetFileAttributesA(path.c_str(), wanted) ? 0 : lastError();
}

} // namespace orvanta::platform
