/*
 * Turns a package's file table and program folder into a plan of relative paths, then compares the
 * disk before and after an installation to decide which of them the uninstall log names. Control
 * runs in three calls on one plan: planInstallation, surveyBefore ahead of the first write, and
 * recordInstallation once the files are in place. The set of upper-cased full paths from
 * surveyBefore links the two looks, so both need the same installDir and programsDir.
 */
#include "install/installation_record.h"

#include <map>

#include "install/entry_target.h"
#include "install/shortcut_plan.h"
#include "platform/paths.h"
#include "platform/platform.h"

namespace orvanta {

namespace {

// Adds every level of a relative folder path, shallow first, each once.
void addLevels(const std::string &path, std::vector<std::string> &levels,
               std::set<std::string> &seen) {
    // The path must come from cleanPath: with a leading "\" end would stay 0 and the loop would
    // not finish. For "a\b\c" the levels are "a", "a\b" and "a\b\c"; the first spelling of a level
    // wins when another differs only in case.
    std::size_t end = 0;
    while (!path.empty()) {
        end = path.find('\\', end + (end == 0 ? 0 : 1));
        const std::string level = path.substr(0, end);
        if (seen.insert(platform::upperCaseAnsi(level)).second)
            levels.push_back(level);
        if (end == std::string::npos)
            return;
    }
}

// A relative path with "/" as "\" and no empty level.
std::string cleanPath(const std::string &path) {
    std::string out;
    std::string level;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        // The end of the path counts as one more separator, which flushes the last level: "a//b\"
        // becomes "a\b".
        if (i == path.size() || isPathSeparator(path[i])) {
            if (!level.empty())
                out += (out.empty() ? "" : "\\") + level;
            level.clear();
        } else {
            level += path[i];
        }
    }
    return out;
}

// surveyBefore and recordInstallation both build their keys here; a key made in another way might
// not be found in the set.
std::string key(const std::string &root, const std::string &path) {
    return platform::upperCaseAnsi(joinPath(root, path));
}

} // namespace

InstallationPlan planInstallation(const SetupData &data, const std::string &programFolder) {
    InstallationPlan plan;
    std::set<std::string> seenFolders;
    std::map<std::string, std::size_t> seenFiles;
    std::vector<const LibRec *> rows;
    for (const LibRec *row = data.fileTable.get(); row != nullptr; row = row->next.get())
        rows.insert(rows.begin(), row); // the list holds the block's rows in reverse
    for (const LibRec *row : rows) {
        const std::string folder = cleanPath(row->subdir);
        // What the installer refuses to write, or what a log could not name
        // so that it reads back, is never recorded.
        if (!entryTargetSafe(row->subdir, row->name) ||
            !uninstallPathProblem(joinPath(folder, fileNamePart(row->name))).empty())
            continue;
        addLevels(folder, plan.folders, seenFolders);
        const std::string file = joinPath(folder, fileNamePart(row->name));
        // The index is taken before the push, so a new key points at the element about to be
        // added. A repeated target keeps the first row's path and only merges its overwrite flag:
        // rows with false, then true, leave true.
        const auto [at, added] =
            seenFiles.emplace(windowsTargetKey(row->subdir, row->name), plan.files.size());
        if (added)
            plan.files.push_back({file, row->overwrite});
        else
            plan.files[at->second].overwrite |= row->overwrite;
    }
    const std::string menu = cleanPath(programFolder);
    // staysInside looks at the raw name because cleanPath drops a leading separator, so "\x" would
    // pass as "x".
    if (!menu.empty() && staysInside(programFolder) && uninstallPathProblem(menu).empty()) {
        std::set<std::string> seenMenu;
        addLevels(menu, plan.menuFolders, seenMenu);
        // The plan's paths are only joined here, never opened.
        std::set<std::string> seenShortcuts; // two HELLO.EXE make one HELLO.LNK
        for (const ShortcutPlan &shortcut : planShortcuts(menu, "", data.fileTable.get()))
            if (seenShortcuts.insert(platform::upperCaseAnsi(shortcut.shortcutPath)).second)
                plan.shortcuts.push_back(shortcut.shortcutPath);
    }
    return plan;
}

PresentBefore surveyBefore(const InstallationPlan &plan, const std::string &installDir,
                           const std::string &programsDir, InstallationSurvey &survey) {
    PresentBefore present;
    for (const std::string &folder : plan.folders)
        if (survey.folderExists(joinPath(installDir, folder)))
            present.insert(key(installDir, folder));
    for (const InstallationPlan::File &file : plan.files)
        if (survey.fileExists(joinPath(installDir, file.path)))
            present.insert(key(installDir, file.path));
    for (const std::string &folder : plan.menuFolders)
        if (survey.folderExists(joinPath(programsDir, folder)))
            present.insert(key(programsDir, folder));
    return present;
}

UninstallLog recordInstallation(const std::string &id, const InstallationPlan &plan,
                                const std::string &installDir, const std::string &programsDir,
                                const PresentBefore &before, InstallationSurvey &survey) {
    using Kind = UninstallLogEntry::Kind;
    UninstallLog log;
    log.id = id;
    for (const std::string &folder : plan.folders)
        if (!before.count(key(installDir, folder)) &&
            survey.folderExists(joinPath(installDir, folder)))
            log.entries.push_back({Kind::Folder, folder, 0, 0});
    for (const InstallationPlan::File &file : plan.files) {
        const std::string path = joinPath(installDir, file.path);
        // A file that was there before and that no row may replace is not this run's work, so it
        // stays out of the log.
        if (before.count(key(installDir, file.path)) && !file.overwrite)
            continue;
        std::uint64_t size = 0;
        std::uint32_t crc = 0;
        // The entry stores the size in 32 bits, so a larger file gets no entry rather than a
        // cut-off size; one that cannot be read is left out too.
        if (survey.fileExists(path) && survey.digestOf(path, size, crc) && size <= 0xFFFFFFFFu)
            log.entries.push_back({Kind::File, file.path, static_cast<std::uint32_t>(size), crc});
    }
    if (!programsDir.empty()) {
        for (const std::string &folder : plan.menuFolders)
            if (!before.count(key(programsDir, folder)) &&
                survey.folderExists(joinPath(programsDir, folder)))
                log.entries.push_back({Kind::MenuFolder, folder, 0, 0});
        for (const std::string &shortcut : plan.shortcuts)
            if (survey.fileExists(joinPath(programsDir, shortcut)))
                log.entries.push_back({Kind::Shortcut, shortcut, 0, 0});
    }
    return log;
}

} // namespace orvanta
