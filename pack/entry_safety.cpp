/*
 * Puts into words why a file's target is refused. entryTargetSafe decides; the checks after it go
 * through subdir first and the name second, and return the first reason that applies. An empty
 * result means the target is accepted.
 */
#include "pack/entry_safety.h"

#include <vector>

#include "extract/file_splitter.h"
#include "pack/codepage.h"

namespace orvanta {

namespace {

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// Each separator starts a new part: "a/b\c" gives "a", "b" and "c". An empty path gives one empty
// part.
std::vector<std::string> components(const std::string &path) {
    std::vector<std::string> parts(1);
    for (const char c : path) {
        if (isSeparator(c))
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

} // namespace

std::string entryTargetProblem(const std::string &subdir, const std::string &name) {
    // The splitter's rule decides; this only says why it refuses.
    if (entryTargetSafe(subdir, name))
        return {};
    const std::string shownSubdir = windows1252ToUtf8(subdir);
    const std::string shownName = windows1252ToUtf8(name);
    if (!subdir.empty() && isSeparator(subdir[0]))
        return "subdir \"" + shownSubdir + "\" is absolute";
    if (subdir.find(':') != std::string::npos)
        return "subdir \"" + shownSubdir + "\" names a drive";
    for (const std::string &part : components(subdir)) {
        if (part == "..")
            return "subdir \"" + shownSubdir + "\" holds \"..\"";
        if (isDeviceName(part))
            return "subdir \"" + shownSubdir + "\" holds \"" + windows1252ToUtf8(part) +
                   "\", a device name on Windows";
    }

    // The installer keeps what follows the last "\" or ":" of the name.
    const std::size_t cut = name.find_last_of("\\:");
    // "x:y\a.txt" leaves "a.txt"; a name that ends in "\" leaves nothing and is refused next.
    const std::string fileName = cut == std::string::npos ? name : name.substr(cut + 1);
    if (fileName.empty() || fileName == "." || fileName == "..")
        return "name \"" + shownName + "\" leaves no file name";
    if (fileName.find('/') != std::string::npos)
        return "name \"" + shownName + "\" holds \"/\", a separator on Windows";
    if (isDeviceName(fileName))
        return "name \"" + shownName + "\" is a device name on Windows";
    // Covers a refusal that no check above explains, so that a refused target cannot return the
    // empty text meaning accepted.
    return "the target leaves the installation folder";
}

} // namespace orvanta
