#pragma once
// Path and directory services. Paths are single-byte strings with "\" as the
// separator and "X:" as a drive prefix; nothing here changes case, resolves
// "." or "..", or treats "/" as a separator. The "last separator" of a path
// is its last "\" or ":", whichever comes later.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace orvanta {

// left empty: right alone; left ending with "\": left + right; otherwise
// left + "\" + right (so "C:" + "X" gives "C:\X"). right is never changed.
std::string joinPath(const std::string &left, const std::string &right);
// Up to and including the last separator; empty when there is none.
std::string directoryPart(const std::string &path);
// After the last separator (the whole path when there is none), cut to 255
// characters.
std::string fileNamePart(const std::string &path);
// From the last "." to the end when no separator follows it, cut to 255
// characters; empty otherwise.
std::string extensionPart(const std::string &path);
// path without its extension, followed by extension (which carries its dot).
std::string changeExtension(const std::string &path, const std::string &extension);
// "C:" for a drive path, "\\server\share" for a UNC path, else empty.
std::string drivePart(const std::string &path);
// True when the drive's root is a removable, fixed, remote, CD-ROM or RAM
// drive. "" stands for the current drive.
bool driveValid(const std::string &drive);
// One directory search: directories count, "*" and "?" are wildcards, and a
// path ending with "\" finds nothing.
bool fileExists(const std::string &path);
// False without searching when the path's drive is not valid; one trailing
// "\" is allowed.
bool directoryExists(const std::string &path);
// Creates path level by level, parents first. The caller sets code to 0
// before the outermost call; afterwards it is 0 when the last level exists,
// else the system's code from creating it. Paths of at most two characters
// (after dropping one trailing "\") are neither tested nor created.
void createDirectoryTree(const std::string &path, std::int32_t &code);
// createDirectoryTree from a fresh code; true when it ends at 0.
bool ensureDirectory(const std::string &path);
// createDirectoryTree for one folder after another, as a split makes them:
// remembers each folder it made or found, with the levels above it, and
// trusts them from then on. Below a remembered folder, each level is created
// at once, outermost first, and searched for only when that fails; a folder
// with no remembered level above it, and any failure, goes through
// createDirectoryTree from a fresh code, whose code make returns. A remembered
// folder that someone else removes is not made again.
class FolderTree {
public:
    std::int32_t make(const std::string &path);

private:
    std::set<std::string> known_; // levels as createDirectoryTree names them
};
// The tools' form of ensureDirectory: 0 when path is a folder at the end,
// else the code of the level that failed (ERR_DIRECTORY where a file holds
// a level's name). Each level it made is added to made, outermost first, so
// that a run that does not finish can take them away with removeMadeFolders.
std::uint32_t makeFolder(const std::string &path, std::vector<std::string> &made);
// Removes the folders of made, innermost first; one that is not empty stays.
void removeMadeFolders(const std::vector<std::string> &made);
// "path: cannot create the folder (the system's words for code)", path in
// the system's own form.
std::string folderFailure(const std::string &path, std::uint32_t code);

// Makes path with makeFolder and runs work there; when work throws, the
// levels made for it are removed again. A folder that cannot be made is
// handed to fail, which throws.
template <class Work, class Fail>
auto inMadeFolder(const std::string &path, Work &&work, Fail &&fail) -> decltype(work()) {
    std::vector<std::string> made;
    if (const std::uint32_t code = makeFolder(path, made))
        fail(folderFailure(path, code));
    try {
        return work();
    } catch (...) {
        removeMadeFolders(made);
        throw;
    }
}
// 0, or the system's code (2 for a missing file): platform::deleteFile's
// code in the signed form the codes of this file take.
std::int32_t tryDeleteFile(const std::string &path);
// directory joined with the first of 1.$$$, 2.$$$, ... that names no existing
// file or directory; empty when none up to STAGING_NAME_LAST is free.
std::string stagingName(const std::string &directory);

inline constexpr int STAGING_NAME_LAST = 9999;
// stagingName with another last number to try.
std::string stagingNameUpTo(const std::string &directory, int lastNumber);

} // namespace orvanta
