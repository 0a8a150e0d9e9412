#include "install/entry_target.h"

#include <vector>

#include "platform/paths.h"
#include "platform/platform.h"

namespace orvanta {

namespace {

// The levels of path between the given separators; "" gives one empty level.
std::vector<std::string> levelsOf(const std::string &path, const char *separators) {
    std::vector<std::string> levels(1);
    for (const char c : path) {
        if (std::string(separators).find(c) != std::string::npos)
            levels.emplace_back();
        else
            levels.back() += c;
    }
    return levels;
}

bool endsInDotOrSpace(const std::string &level) {
    return !level.empty() && (level.back() == '.' || level.back() == ' ');
}

// The levels of a row's target below installDir, between the given
// separators, without empty and "." levels; with windowsNames, each level
// also without its trailing dots and spaces, as Windows opens it.
std::string targetLevels(const std::string &subdir, const std::string &name, const char *separators,
                         bool windowsNames) {
    std::string key;
    for (std::string level : levelsOf(subdir + '\\' + fileNamePart(name), separators)) {
        while (windowsNames && endsInDotOrSpace(level))
            level.pop_back();
        if (level.empty() || level == ".")
            continue;
        if (!key.empty())
            key += '\\';
        key += level;
    }
    return key;
}

// Why Windows would not take level as one name as it stands; empty when it
// would.
std::string levelProblem(const std::string &level) {
    if (level == "." || level == "..")
        return "has a level \"" + level + "\"";
    if (isDeviceName(level))
        return "has the level \"" + level + "\", a device name on Windows";
    if (endsInDotOrSpace(level))
        return "has the level \"" + level + "\", which ends in a dot or a space that Windows drops";
    for (const char c : level) {
        if (static_cast<unsigned char>(c) < 0x20)
            return "holds a control character, which Windows allows in no name";
        if (std::string("<>\"|?*:").find(c) != std::string::npos)
            return std::string("holds \"") + c + "\", which Windows allows in no name";
    }
    return {};
}

// The first levelProblem of path's levels, empty ones (a leading or doubled
// separator) left out.
std::string levelsProblem(const std::string &path) {
    for (const std::string &level : levelsOf(path, "\\/")) {
        if (level.empty())
            continue;
        const std::string problem = levelProblem(level);
        if (!problem.empty())
            return problem;
    }
    return {};
}

} // namespace

bool isPathSeparator(char c) {
    return c == '\\' || c == '/';
}

bool isDeviceName(const std::string &level) {
    std::string base = platform::upperCaseAnsi(level.substr(0, level.find('.')));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL")
        return true;
    if (base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0)) {
        // Digits, and the superscripts one to three of Windows-1252.
        const unsigned char digit = static_cast<unsigned char>(base[3]);
        return (digit >= '0' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
    }
    return base == "CONIN$" || base == "CONOUT$";
}

std::string entryDirectory(const std::string &installDir, const std::string &subdir) {
    return subdir.empty() ? installDir : joinPath(installDir, subdir);
}

std::string entryTarget(const std::string &installDir, const std::string &subdir,
                        const std::string &name) {
    return joinPath(entryDirectory(installDir, subdir), fileNamePart(name));
}

EntryProblem entryProblem(const std::string &subdir, const std::string &name) {
    using Kind = EntryProblem::Kind;
    if (!subdir.empty() && isPathSeparator(subdir.front()))
        return {Kind::SubdirAbsolute, {}};
    if (subdir.find(':') != std::string::npos)
        return {Kind::SubdirDrive, {}};
    if (!subdir.empty()) {
        for (const std::string &level : levelsOf(subdir, "\\/")) {
            if (level == "..")
                return {Kind::SubdirParent, level};
            if (isDeviceName(level))
                return {Kind::SubdirDevice, level};
            if (endsInDotOrSpace(level))
                return {Kind::SubdirTrailingDot, level};
        }
    }

    // Only the file-name part is written, but a level before it that Windows
    // would read otherwise is no name a sound package holds.
    const std::string fileName = fileNamePart(name);
    if (fileName.empty())
        return {Kind::NameNoFileName, {}};
    if (fileName.find('/') != std::string::npos)
        return {Kind::NameSlash, {}};
    if (isDeviceName(fileName))
        return {Kind::NameDevice, fileName};
    if (endsInDotOrSpace(fileName))
        return {Kind::NameTrailingDot, fileName};
    for (const std::string &level : levelsOf(name, "\\/:"))
        if (endsInDotOrSpace(level))
            return {Kind::NameTrailingDot, level};
    return {};
}

bool entryTargetSafe(const std::string &subdir, const std::string &name) {
    return entryProblem(subdir, name).kind == EntryProblem::Kind::None;
}

std::string windowsTargetKey(const std::string &subdir, const std::string &name) {
    return platform::upperCaseAnsi(targetLevels(subdir, name, "\\/", true));
}

std::string systemTargetKey(const std::string &subdir, const std::string &name) {
    if (platform::slashSeparatesLevels())
        return windowsTargetKey(subdir, name);
    return platform::nameMatchForm(targetLevels(subdir, name, "\\", false));
}

std::string directoryPathProblem(const std::string &path) {
    const bool drive = path.size() >= 2 && path[1] == ':' &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    return levelsProblem(drive ? path.substr(2) : path);
}

std::string programFolderProblem(const std::string &relativePath) {
    if (!staysInside(relativePath))
        return "leads outside the Start menu's Programs folder";
    return levelsProblem(relativePath);
}

bool staysInside(const std::string &relativePath) {
    if (!relativePath.empty() && isPathSeparator(relativePath.front()))
        return false;
    if (relativePath.find(':') != std::string::npos)
        return false;
    for (const std::string &level : levelsOf(relativePath, "\\/")) {
        // Windows drops trailing dots and blanks, so "..." or ".. " act as "..".
        const bool dotsOnly = !level.empty() && level.find_first_not_of(". ") == std::string::npos;
        if (dotsOnly && level != ".")
            return false;
    }
    return true;
}

} // namespace orvanta
