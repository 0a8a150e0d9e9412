/*
 * Undoes an installation from its log in two stages that share one outcome. runRemoval first
 * checks every level below the roots for links, and only when all pass deletes files and shortcuts
 * and then the folders, deepest first. finishRemoval, called afterwards with the same outcome,
 * deletes the caller's own files and tries the installation folder. An item that cannot go becomes
 * a KeptItem and the work continues, while a refused check ends it before anything is deleted.
 * Paths are compared in upper case throughout, since Windows file names normally ignore case.
 */
#include "install/removal_plan.h"

#include <algorithm>
#include <set>

#include "platform/paths.h"
#include "platform/platform.h"

namespace orvanta {

namespace {

using Kind = UninstallLogEntry::Kind;
using HostKind = RemovalHost::Kind;

bool inMenu(const UninstallLogEntry &entry) {
    return entry.kind == Kind::MenuFolder || entry.kind == Kind::Shortcut;
}

// Counts separators, so App has depth 0 and App\Data\Cache has depth 2.
std::size_t depthOf(const std::string &path) {
    return static_cast<std::size_t>(std::count(path.begin(), path.end(), '\\'));
}

// Holds the log, roots and host by reference, so all three must outlive it. The constructor only
// collects the recorded names; nothing is deleted until run, which moves the outcome out and so
// serves once per object.
class Removal {
public:
    Removal(const UninstallLog &log, const RemovalRoots &roots, RemovalHost &host)
        : log_(log), roots_(roots), host_(host) {
        for (const UninstallLogEntry &entry : log.entries)
            recorded_.insert(platform::upperCaseAnsi(fullPath(entry)));
    }

    RemovalOutcome run() {
        if (!checkWays())
            return std::move(outcome_);
        for (const UninstallLogEntry &entry : log_.entries)
            if (entry.kind == Kind::File || entry.kind == Kind::Shortcut)
                removeFile(entry);
        // Folders wait until all files have been tried, because a folder still holding its files
        // could not be removed.
        std::vector<const UninstallLogEntry *> folders;
        for (const UninstallLogEntry &entry : log_.entries)
            if (entry.kind == Kind::Folder || entry.kind == Kind::MenuFolder)
                folders.push_back(&entry);
        // Deepest first, in log order within a depth. (Not std::stable_sort:
        // its temporary buffer stops GCC 12's link-time optimiser in the
        // installer's build with an internal error.)
        std::sort(folders.begin(), folders.end(),
                  [](const UninstallLogEntry *a, const UninstallLogEntry *b) {
                      const std::size_t depthA = depthOf(a->path), depthB = depthOf(b->path);
                      // All pointers lead into the one entries vector, so comparing addresses
                      // gives log order and breaks ties between equal depths the same way each
                      // time.
                      return depthA != depthB ? depthA > depthB : a < b;
                  });
        for (const UninstallLogEntry *folder : folders)
            removeFolder(*folder);
        if (!outcome_.kept.empty())
            outcome_.result = RemovalOutcome::Result::Kept;
        return std::move(outcome_);
    }

private:
    std::string rootOf(const UninstallLogEntry &entry) const {
        return inMenu(entry) ? roots_.programsDir : roots_.installDir;
    }

    std::string fullPath(const UninstallLogEntry &entry) const {
        return joinPath(rootOf(entry), entry.path);
    }

    void refuse(const std::string &why) {
        outcome_.result = RemovalOutcome::Result::Refused;
        outcome_.refusal = why;
    }

    // Every level below its root, the entry's own last, must be no link:
    // one planted on the way would lead the removal elsewhere.
    bool checkWays() {
        std::set<std::string> seen; // levels found to be no link
        for (const UninstallLogEntry &entry : log_.entries) {
            const std::string root = rootOf(entry);
            if (root.empty()) {
                refuse("the Start menu's Programs folder is not known, and the log names " +
                       entry.path + " in it");
                return false;
            }
            // One turn per level: for App\Data under C:\P it looks at C:\P\App, then at
            // C:\P\App\Data. The search starts at end + 1, past the separator just used, and npos
            // makes substr take the whole path on the last turn.
            std::size_t end = 0;
            do {
                end = entry.path.find('\\', end + 1);
                const std::string level = joinPath(root, entry.path.substr(0, end));
                const std::string key = platform::upperCaseAnsi(level);
                // In a do loop, continue goes to the condition at the bottom, so a level already
                // seen still leads on to the next one. Files sharing a folder thus have it looked
                // up once.
                if (seen.count(key))
                    continue;
                if (host_.kindOf(level) == HostKind::Link) {
                    refuse(level + " is a link or junction");
                    return false;
                }
                seen.insert(key);
            } while (end != std::string::npos);
        }
        return true;
    }

    void keep(const std::string &path, KeptItem::Why why, std::uint32_t error = 0) {
        outcome_.kept.push_back(KeptItem{path, why, error});
    }

    void keepForError(const std::string &path, std::uint32_t error) {
        keep(path,
             error == platform::ERR_SHARING_VIOLATION ? KeptItem::Why::InUse
                                                      : KeptItem::Why::Failed,
             error);
    }

    void deleteAndCount(const std::string &path) {
        const std::uint32_t error = host_.deleteFile(path);
        if (error == 0)
            outcome_.removed.push_back(path);
        else
            keepForError(path, error);
    }

    void removeFile(const UninstallLogEntry &entry) {
        const std::string path = fullPath(entry);
        const HostKind kind = host_.kindOf(path);
        if (kind == HostKind::Missing)
            return;
        if (kind != HostKind::File)
            return keep(path, KeptItem::Why::Changed);
        // Only entries of kind File are compared by size and checksum; a shortcut is deleted when
        // a plain file stands at its path.
        if (entry.kind == Kind::File) {
            std::uint64_t size = 0;
            std::uint32_t crc = 0;
            // A program that writes to the file keeps it from being read.
            if (const std::uint32_t error = host_.digestOf(path, size, crc); error != 0)
                return keepForError(path, error);
            if (size != entry.size || crc != entry.crc)
                return keep(path, KeptItem::Why::Changed);
        }
        deleteAndCount(path);
    }

    void removeFolder(const UninstallLogEntry &entry) {
        const std::string path = fullPath(entry);
        const HostKind kind = host_.kindOf(path);
        if (kind == HostKind::Missing)
            return;
        if (kind != HostKind::Folder)
            return keep(path, KeptItem::Why::Changed);
        // Emptiness is left to the host to judge: ERR_DIR_NOT_EMPTY is the expected answer for a
        // folder with something left in it, and the folder itself is then not listed, only what
        // was added to it.
        const std::uint32_t error = host_.removeFolder(path);
        if (error == 0) {
            outcome_.removed.push_back(joinPath(path, ""));
            return;
        }
        // A folder that holds what was kept stays for that reason alone.
        if (error == platform::ERR_DIR_NOT_EMPTY)
            nameAdded(path);
        else
            keep(joinPath(path, ""), KeptItem::Why::Failed, error);
    }

public:
    // Names what a folder that stays holds beyond the log.
    void nameAdded(const std::string &folder) {
        for (const std::string &name : host_.folderContents(folder)) {
            std::string bare = name;
            if (!bare.empty() && bare.back() == '\\')
                bare.pop_back();
            const std::string path = joinPath(folder, bare);
            if (recorded_.count(platform::upperCaseAnsi(path)))
                continue;
            keep(joinPath(folder, name), KeptItem::Why::Added);
        }
    }

    RemovalOutcome &outcome() { return outcome_; }

private:
    const UninstallLog &log_;
    const RemovalRoots &roots_;
    RemovalHost &host_;
    std::set<std::string> recorded_; // upper-cased full paths
    RemovalOutcome outcome_;
};

} // namespace

RemovalOutcome runRemoval(const UninstallLog &log, const RemovalRoots &roots, RemovalHost &host) {
    return Removal(log, roots, host).run();
}

void finishRemoval(const UninstallLog &log, const RemovalRoots &roots, RemovalHost &host,
                   RemovalOutcome &outcome) {
    if (outcome.result == RemovalOutcome::Result::Refused)
        return;
    // This second Removal is never run. It supplies the recorded names and nameAdded, and its
    // separate outcome collects what stays here, so the erase below cannot touch items kept
    // earlier.
    Removal removal(log, roots, host);
    RemovalOutcome &found = removal.outcome();
    std::set<std::string> own;
    for (const std::string &name : roots.ownFiles) {
        const std::string path = joinPath(roots.installDir, name);
        own.insert(platform::upperCaseAnsi(name));
        if (host.kindOf(path) != HostKind::File)
            continue;
        const std::uint32_t error = host.deleteFile(path);
        if (error == 0)
            outcome.removed.push_back(path);
        else
            found.kept.push_back(KeptItem{path,
                                          error == platform::ERR_SHARING_VIOLATION
                                              ? KeptItem::Why::InUse
                                              : KeptItem::Why::Failed,
                                          error});
    }
    // Has to follow the deletion of the own files, which would otherwise keep the folder from
    // being empty.
    const std::uint32_t error = host.removeFolder(roots.installDir);
    if (error == 0) {
        outcome.removed.push_back(joinPath(roots.installDir, ""));
    } else if (error != platform::ERR_DIR_NOT_EMPTY) {
        found.kept.push_back(
            KeptItem{joinPath(roots.installDir, ""), KeptItem::Why::Failed, error});
    } else {
        // What the log records and what stayed of it are named already, and
        // an own file that could not go is named above.
        const std::size_t before = found.kept.size();
        removal.nameAdded(roots.installDir);
        // Only the items nameAdded has just appended are filtered. If an own file failed at index
        // 0, before is 1; nameAdded lists the same file again as Added at index 1, and that one is
        // dropped while the failure stays.
        found.kept.erase(std::remove_if(found.kept.begin() + static_cast<std::ptrdiff_t>(before),
                                        found.kept.end(),
                                        [&](const KeptItem &item) {
                                            return own.count(platform::upperCaseAnsi(
                                                       fileNamePart(item.path))) != 0;
                                        }),
                         found.kept.end());
    }
    outcome.kept.insert(outcome.kept.end(), found.kept.begin(), found.kept.end());
    if (!outcome.kept.empty())
        outcome.result = RemovalOutcome::Result::Kept;
}

std::string keptItemText(const KeptItem &item) {
    switch (item.why) {
    case KeptItem::Why::Changed:
        return item.path + " (changed since it was installed)";
    case KeptItem::Why::Added:
        return item.path + " (not installed by this program)";
    case KeptItem::Why::InUse:
        return item.path + " (in use by another program)";
    case KeptItem::Why::Failed:
        break;
    }
    // Failed with error 0 has no system code to put into words, so a fixed phrase is used.
    return item.path + (item.error == 0 ? std::string(" (cannot be read)")
                                        : " (" + platform::systemErrorText(item.error) + ")");
}

} // namespace orvanta
