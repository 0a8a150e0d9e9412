/*
 * Turns the finding of entryProblem into a message for people. The rules themselves live there;
 * this code picks the wording by kind and quotes the stored strings, converted from Windows-1252
 * to UTF-8. An empty result means no problem was found.
 */
#include "install/entry_safety.h"

#include "format/codepage.h"
#include "install/entry_target.h"

namespace orvanta {

std::string entryTargetProblem(const std::string &subdir, const std::string &name) {
    using Kind = EntryProblem::Kind;
    // Reports one problem, and subdir is examined before name, so a row with both at fault is
    // described by its subdir.
    const EntryProblem problem = entryProblem(subdir, name);
    const std::string shownSubdir = "subdir \"" + windows1252ToUtf8(subdir) + "\"";
    const std::string shownName = "name \"" + windows1252ToUtf8(name) + "\"";
    // Empty for the kinds that carry no level; the messages for those leave it out. A subdir of
    // DOCS\NUL gives: subdir "DOCS\NUL" holds "NUL", a device name on Windows.
    const std::string level = "\"" + windows1252ToUtf8(problem.level) + "\"";
    switch (problem.kind) {
    case Kind::None:
        return {};
    case Kind::SubdirAbsolute:
        return shownSubdir + " is absolute";
    case Kind::SubdirDrive:
        return shownSubdir + " names a drive";
    case Kind::SubdirParent:
        return shownSubdir + " holds \"..\"";
    case Kind::SubdirDevice:
        return shownSubdir + " holds " + level + ", a device name on Windows";
    case Kind::SubdirTrailingDot:
        return shownSubdir + " holds " + level +
               ", which ends in a dot or a space that Windows drops";
    case Kind::NameNoFileName:
        return shownName + " leaves no file name";
    case Kind::NameSlash:
        return shownName + " holds \"/\", a separator on Windows";
    case Kind::NameDevice:
        return shownName + " is a device name on Windows";
    case Kind::NameTrailingDot:
        // The level may be a folder part before the file name, so it is quoted beside the whole
        // name.
        return shownName + " holds " + level +
               ", which ends in a dot or a space that Windows drops";
    }
    // Reached for a kind without a case above, so that it still yields a problem and not the empty
    // string that means none.
    return "the target leaves the installation folder";
}

} // namespace orvanta
