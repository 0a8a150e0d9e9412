#include "platform/paths.h"

#include "platform/platform.h"

namespace orvanta {

namespace {

inline constexpr std::size_t NAME_LIMIT = 255;

std::size_t lastSeparator(const std::string &path) {
    return path.find_last_of("\\:");
}

bool endsWithBackslash(const std::string &path) {
    return !path.empty() && path.back() == '\\';
}

std::string withoutOneBackslash(const std::string &path) {
    return endsWithBackslash(path) ? path.substr(0, path.size() - 1) : path;
}

} // namespace

std::string joinPath(const std::string &left, const std::string &right) {
    if (left.empty())
        return right;
    if (endsWithBackslash(left))
        return left + right;
    return left + "\\" + right;
}

std::string directoryPart(const std::string &path) {
    const std::size_t separator = lastSeparator(path);
    if (separator == std::string::npos)
        return std::string();
    return path.substr(0, separator + 1);
}

std::string fileNamePart(const std::string &path) {
    const std::size_t separator = lastSeparator(path);
    const std::size_t start = separator == std::string::npos ? 0 : separator + 1;
    return path.substr(start, NAME_LIMIT);
}

std::string extensionPart(const std::string &path) {
    const std::size_t found = path.find_last_of(".\\:");
    if (found == std::string::npos || path[found] != '.')
        return std::string();
    return path.substr(found, NAME_LIMIT);
}

std::string changeExtension(const std::string &path, const std::string &extension) {
    const std::size_t found = path.find_last_of(".\\:");
    if (found == std::string::npos || path[found] != '.')
        return path + extension;
    return path.substr(0, found) + extension;
}

std::string drivePart(const std::string &path) {
    const std::size_t length = path.size();
    if (length >= 2 && path[1] == ':')
        return path.substr(0, 2);
    if (length >= 2 && path[0] == '\\' && path[1] == '\\') {
        // Positions count from 1: i ends on the backslash after the share
        // name, or on the last character when there is none.
        auto at = [&](std::size_t i) { return i >= 1 && i <= length ? path[i - 1] : '\0'; };
        std::size_t i = 3;
        int count = 0;
        while (i < length && count < 2) {
            if (at(i) == '\\')
                ++count;
            if (count < 2)
                ++i;
        }
        if (at(i) == '\\')
            --i;
        return path.substr(0, i);
    }
    return std::string();
}

bool driveValid(const std::string &drive) {
    return platform::driveType(drive + "\\") >= platform::DRIVE_TYPE_REMOVABLE;
}

bool fileExists(const std::string &path) {
    return platform::findFirst(path);
}

bool directoryExists(const std::string &path) {
    if (!driveValid(drivePart(path)))
        return false;
    platform::FoundEntry entry;
    return platform::findFirst(withoutOneBackslash(path), &entry) &&
           (entry.attributes & platform::ATTR_DIRECTORY) != 0;
}

void createDirectoryTree(const std::string &path, std::int32_t &code) {
    const std::string directory = withoutOneBackslash(path);
    if (code != 0 || directory.size() <= 2 || directoryExists(directory))
        return;
    createDirectoryTree(directoryPart(directory), code);
    // The parent's outcome is overwritten: only the last level decides.
    code = static_cast<std::int32_t>(platform::createDirectory(directory));
    if (code != 0 && directoryExists(directory))
        code = 0;
}

bool ensureDirectory(const std::string &path) {
    std::int32_t code = 0;
    createDirectoryTree(path, code);
    return code == 0;
}

std::int32_t FolderTree::make(const std::string &path) {
    // The levels from the folder up to the nearest remembered one, innermost
    // first, made outermost first as createDirectoryTree makes them.
    std::vector<std::string> levels;
    std::string level = withoutOneBackslash(path);
    for (; level.size() > 2 && known_.count(level) == 0;
         level = withoutOneBackslash(directoryPart(level)))
        levels.push_back(level);
    // A folder that is there already costs the failed creation more than the
    // search alone; a new one, the usual case, costs no search at all.
    bool made = level.size() > 2;
    for (auto next = levels.rbegin(); made && next != levels.rend(); ++next) {
        made = platform::createDirectory(*next) == 0 || directoryExists(*next);
        if (made)
            known_.insert(*next);
    }
    if (made)
        return 0;
    std::int32_t code = 0;
    createDirectoryTree(path, code);
    if (code == 0)
        known_.insert(levels.begin(), levels.end()); // a folder's levels are there when it is
    return code;
}

std::uint32_t makeFolder(const std::string &path, std::vector<std::string> &made) {
    const std::string directory = withoutOneBackslash(path);
    if (directory.size() <= 2 || directoryExists(directory))
        return 0;
    if (platform::findFirst(directory))
        return platform::ERR_DIRECTORY;
    // As in createDirectoryTree, a level that cannot be made (a share's
    // root, say) fails nothing as long as the last one can; a file in the
    // way of a level can never be passed.
    if (makeFolder(directoryPart(directory), made) == platform::ERR_DIRECTORY)
        return platform::ERR_DIRECTORY;
    const std::uint32_t code = platform::createDirectory(directory);
    if (code == 0)
        made.push_back(directory);
    else if (!directoryExists(directory))
        return code;
    return 0;
}

void removeMadeFolders(const std::vector<std::string> &made) {
    for (auto level = made.rbegin(); level != made.rend(); ++level)
        platform::removeDirectory(*level);
}

std::string folderFailure(const std::string &path, std::uint32_t code) {
    return platform::toNativePath(path) + ": cannot create the folder (" +
           platform::systemErrorText(code) + ")";
}

std::int32_t tryDeleteFile(const std::string &path) {
    return static_cast<std::int32_t>(platform::deleteFile(path));
}

std::string stagingName(const std::string &directory) {
    return stagingNameUpTo(directory, STAGING_NAME_LAST);
}

std::string stagingNameUpTo(const std::string &directory, int lastNumber) {
    // The staging file is created over whatever bears its name and deleted at
    // the end, so a taken name is never returned: counting goes on past 100,
    // and only after lastNumber does the search give up with an empty name,
    // which no file can be created under.
    for (int n = 1; n <= lastNumber; ++n) {
        std::string candidate = joinPath(directory, std::to_string(n) + ".$$$");
        if (!fileExists(candidate))
            return candidate;
    }
    return std::string();
}

} // namespace orvanta
