/*
 * Answers questions about files for the installation survey and the removal, and carries out the
 * removal's deletions. The two classes add no fields of their own: they pass each call to
 * fileDigest, to pathKind or straight to the platform layer, so both judge size, CRC and kind by
 * the same rules.
 */
#include "install/system_files.h"

#include <vector>

#include "format/crc32.h"
#include "platform/platform.h"

namespace orvanta {

namespace {

constexpr std::uint32_t ATTRIBUTE_DIRECTORY = 0x10;

} // namespace

bool SystemSurvey::folderExists(const std::string &path) {
    return pathKind(path) == RemovalHost::Kind::Folder;
}

bool SystemSurvey::fileExists(const std::string &path) {
    return pathKind(path) == RemovalHost::Kind::File;
}

bool SystemSurvey::digestOf(const std::string &path, std::uint64_t &size, std::uint32_t &crc) {
    return fileDigest(path, size, crc) == 0;
}

std::uint32_t SystemRemovalHost::digestOf(const std::string &path, std::uint64_t &size,
                                          std::uint32_t &crc) {
    return fileDigest(path, size, crc);
}

std::uint32_t fileDigest(const std::string &path, std::uint64_t &size, std::uint32_t &crc) {
    platform::FileHandle handle = platform::INVALID_FILE;
    std::uint32_t error = platform::openFile(path, platform::Access::Read, platform::Share::Read,
                                             platform::Disposition::OpenExisting, handle);
    if (error != 0)
        return error;
    std::vector<unsigned char> buffer(64 * 1024);
    // Set only once the file is open, so a failed open leaves the caller's values as they were.
    size = 0;
    crc = 0;
    for (;;) {
        std::uint32_t got = 0;
        error = platform::readFile(handle, buffer.data(), static_cast<std::uint32_t>(buffer.size()),
                                   got);
        // A read of 0 bytes without an error is the end of the file. After a failed read, size and
        // crc cover only the part before it, so they count only when the result is 0.
        if (error != 0 || got == 0)
            break;
        crc = crc32Update(crc, buffer.data(), got);
        size += got;
    }
    platform::closeFile(handle);
    return error;
}

RemovalHost::Kind SystemRemovalHost::kindOf(const std::string &path) {
    return pathKind(path);
}

RemovalHost::Kind pathKind(const std::string &path) {
    using Kind = RemovalHost::Kind;
    platform::FoundEntry found;
    // findFirst takes a pattern, so a path with a wildcard could match some other entry; it is
    // reported as Missing instead.
    if (path.find_first_of("*?") != std::string::npos || !platform::findFirst(path, &found))
        return Kind::Missing;
    // Asked before the directory bit, so that a link to a folder comes out as Link and not as
    // Folder.
    if (platform::isLink(path))
        return Kind::Link;
    return (found.attributes & ATTRIBUTE_DIRECTORY) ? Kind::Folder : Kind::File;
}

std::uint32_t SystemRemovalHost::deleteFile(const std::string &path) {
    return platform::deleteFile(path);
}

std::uint32_t SystemRemovalHost::removeFolder(const std::string &path) {
    return platform::removeDirectory(path);
}

std::vector<std::string> SystemRemovalHost::folderContents(const std::string &path) {
    return platform::folderEntries(path);
}

} // namespace orvanta
