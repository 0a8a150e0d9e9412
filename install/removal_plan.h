#pragma once
// Takes away what an uninstall log records, and only what is unchanged:
// files whose size and CRC-32 still match, then the folders it made, deepest
// first, when they are empty. What the user changed or added is kept and
// named; a file in use is named; nothing stops for one item. A log that
// leads anywhere but below its folders, or through a link or junction on the
// way, removes nothing at all.
//
// The system is reached through RemovalHost, so the whole walk is tested
// against a scripted host.

#include <cstdint>
#include <string>
#include <vector>

#include "install/uninstall_log.h"

namespace orvanta {

class RemovalHost {
public:
    enum class Kind { Missing, File, Folder, Link }; // Link: symbolic link, junction, mount point
    virtual ~RemovalHost() = default;
    // What is at path now. A link is reported as Link whatever it leads to.
    virtual Kind kindOf(const std::string &path) = 0;
    // Size and CRC-32 of a file's content: 0, or the system's error code
    // (a sharing violation when another program holds it open for writing).
    virtual std::uint32_t digestOf(const std::string &path, std::uint64_t &size,
                                   std::uint32_t &crc) = 0;
    // 0, or the system's error code.
    virtual std::uint32_t deleteFile(const std::string &path) = 0;
    virtual std::uint32_t removeFolder(const std::string &path) = 0;
    // The names in a folder, without "." and ".."; a folder ends with "\".
    virtual std::vector<std::string> folderContents(const std::string &path) = 0;
};

struct RemovalRoots {
    std::string installDir;  // where the uninstaller stands
    std::string programsDir; // the user's Start-menu Programs folder
    // Names in installDir that the caller removes itself (the uninstaller
    // and its log): never named as added.
    std::vector<std::string> ownFiles;
};

struct KeptItem {
    enum class Why {
        Changed, // a recorded file whose size or CRC-32 differs, or that is no longer a file
        Added,   // not recorded: the user's
        InUse,   // could not be read or deleted: another program has it open
        Failed,  // could not be deleted or read for another reason (error)
    };
    std::string path; // full path; a folder ends with "\"
    Why why = Why::Failed;
    std::uint32_t error = 0;
};

struct RemovalOutcome {
    enum class Result {
        Removed, // everything recorded is gone
        Kept,    // the rest is gone; kept names what stayed
        Refused, // nothing was touched; refusal says why
    };
    Result result = Result::Removed;
    std::string refusal;
    std::vector<KeptItem> kept;
    std::vector<std::string> removed; // full paths, in the order removed
};

// Checks the whole log first (every path relative and plain, no link or
// junction on the way below either root), then removes: files, shortcuts,
// then folders deepest first (program folder levels, installation folder
// levels). Added items are named from every recorded folder that stays;
// installDir itself is left to finishRemoval.
RemovalOutcome runRemoval(const UninstallLog &log, const RemovalRoots &roots, RemovalHost &host);

// The uninstaller's own files and then installDir, when it is empty; what
// stays there joins outcome.kept (the log tells the added from the kept).
// Does nothing after a refusal.
void finishRemoval(const UninstallLog &log, const RemovalRoots &roots, RemovalHost &host,
                   RemovalOutcome &outcome);

// "name (changed since it was installed)" and the like, one per kept item.
std::string keptItemText(const KeptItem &item);

} // namespace orvanta
