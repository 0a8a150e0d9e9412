/*
 * Makes a finished installation removable. beforeFiles surveys which planned paths already exist,
 * beforeProgramFolder adds the program folder's levels under the name finally chosen, and
 * installed hands plan and survey to recordInstallation. It then writes the log, the uninstaller
 * copy and the registry entry, in that order. A step that fails sets problem_ and returns, so
 * registered_ turns true only after all three. A package whose uninstall record is not Present
 * passes through every call without effect.
 */
#include "install/uninstaller_setup.h"

#include <utility>

#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/temporary_file.h"

namespace orvanta {

namespace {

// commit runs only after create and write have both returned 0, and the first error code is the
// one handed back.
std::uint32_t writeWholeFile(const std::string &path, const std::string &text) {
    platform::TemporaryFile file;
    std::uint32_t code = file.create(path);
    if (code == 0)
        code = file.write(text.data(), text.size());
    if (code == 0)
        code = file.commit(true);
    return code;
}

} // namespace

std::string entryFolder(const std::string &installDir) {
    std::string folder = installDir;
    // The size test keeps a drive's root: "C:\" has three characters and stays, while "C:\App\\"
    // loses both backslashes and becomes "C:\App".
    while (folder.size() > 3 && folder.back() == '\\')
        folder.pop_back();
    return folder;
}

std::uint32_t copyWholeFile(const std::string &from, const std::string &to) {
    platform::FileHandle in = platform::INVALID_FILE;
    std::uint32_t code = platform::openFile(from, platform::Access::Read, platform::Share::Read,
                                            platform::Disposition::OpenExisting, in);
    if (code != 0)
        return code;
    platform::TemporaryFile out;
    code = out.create(to);
    std::vector<unsigned char> buffer(64 * 1024);
    // A read of zero bytes with code 0 is the end of the file. A failed create, read or write
    // leaves code set, which skips the commit below; an empty source still commits an empty file.
    while (code == 0) {
        std::uint32_t got = 0;
        code =
            platform::readFile(in, buffer.data(), static_cast<std::uint32_t>(buffer.size()), got);
        if (code != 0 || got == 0)
            break;
        code = out.write(buffer.data(), got);
    }
    platform::closeFile(in);
    if (code == 0)
        code = out.commit(true);
    return code;
}

bool readSmallFile(const std::string &path, std::uint64_t limit, std::string &text) {
    platform::FileHandle handle = platform::INVALID_FILE;
    if (platform::openFile(path, platform::Access::Read, platform::Share::Read,
                           platform::Disposition::OpenExisting, handle) != 0)
        return false;
    std::uint64_t size = 0;
    // The size is compared with limit before text is allocated, so an oversized file costs no
    // memory.
    bool whole = platform::fileSize(handle, size) == 0 && size <= limit;
    if (whole) {
        text.assign(static_cast<std::size_t>(size), '\0');
        std::uint32_t got = 0;
        // An empty file is whole without a read. Otherwise one read must return every byte. text
        // is already resized by then, so its content counts only when the result is true.
        whole = size == 0 ||
                (platform::readFile(handle, &text[0], static_cast<std::uint32_t>(size), got) == 0 &&
                 got == size);
    }
    platform::closeFile(handle);
    return whole;
}

UninstallerSetup::UninstallerSetup(std::string uninstallerSource, SetupLog *log)
    : source_(std::move(uninstallerSource)), log_(log) {}

bool UninstallerSetup::wanted(const SetupData &data) const {
    return data.uninstall.state == UninstallRecordState::Present;
}

void UninstallerSetup::beforeFiles(const InstallState &state, const SetupData &data) {
    if (!wanted(data))
        return;
    const InstallationPlan plan = planInstallation(data, state.programFolder);
    before_ = surveyBefore(plan, state.installDir, programsDir(), files_);
}

void UninstallerSetup::beforeProgramFolder(const InstallState &state, const SetupData &data) {
    if (!wanted(data))
        return;
    programFolderMade_ = true;
    // The GROUP dialog may have given another name than the one surveyed
    // before the files; the files are written by now, so only the program
    // folder's levels are looked at again.
    InstallationPlan plan = planInstallation(data, state.programFolder);
    plan.folders.clear();
    plan.files.clear();
    const PresentBefore present = surveyBefore(plan, state.installDir, programsDir(), files_);
    // Added to the first survey instead of replacing it, because what that one found for files and
    // folders is still needed in installed().
    before_.insert(present.begin(), present.end());
}

void UninstallerSetup::installed(const InstallState &state, const SetupData &data) {
    if (!wanted(data))
        return;
    const std::string &id = data.uninstall.text(UNINSTALL_ID);
    const std::string programs = programsDir();
    // Without a program folder made by this run, nothing below the Programs
    // folder is this run's: an existing folder's shortcuts stay out of the log.
    const InstallationPlan plan =
        planInstallation(data, programFolderMade_ ? state.programFolder : std::string());
    UninstallLog made = recordInstallation(id, plan, state.installDir, programs, before_, files_);

    const std::string logPath = joinPath(state.installDir, UNINSTALL_LOG_NAME);
    std::string earlierText;
    UninstallLog earlier;
    std::string earlierProblem;
    // An earlier log counts only when it is within the limit, parses and carries the same id. In
    // every other case made stands alone and takes its place.
    if (readSmallFile(logPath, MAX_UNINSTALL_LOG, earlierText) &&
        parseUninstallLog(earlierText, earlier, earlierProblem) && earlier.id == id) {
        made = mergeUninstallLogs(earlier, made);
        logLine(log_, "uninstall log: joined with the earlier installation's log");
    }

    std::uint32_t code = writeWholeFile(logPath, formatUninstallLog(made));
    if (code != 0) {
        problem_ = logPath + ": " + platform::systemErrorText(code);
        logLine(log_, "error: " + problem_ + "; no uninstaller");
        return;
    }
    const std::string uninstaller = joinPath(state.installDir, UNINSTALLER_NAME);
    // If the installer already runs as the uninstaller of this folder, a copy would read and
    // replace the same file, so it is skipped. Windows file names ignore letter case, hence the
    // upper-case comparison.
    if (platform::upperCaseAnsi(uninstaller) != platform::upperCaseAnsi(source_)) {
        code = copyWholeFile(source_, uninstaller);
        if (code != 0) {
            problem_ = uninstaller + ": " + platform::systemErrorText(code);
            logLine(log_, "error: " + problem_ + "; no uninstaller");
            return;
        }
    }
    logLine(log_, "uninstaller " + uninstaller);

    UninstallEntryFacts facts;
    facts.installDir = entryFolder(state.installDir);
    facts.mainProgramPath = state.mainProgramPath;
    // Summed after the merge, so files carried over from an earlier log count towards the size as
    // well.
    for (const UninstallLogEntry &entry : made.entries)
        if (entry.kind == UninstallLogEntry::Kind::File)
            facts.installedBytes += entry.size;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    // The uninstaller is added separately from the log's entries. When its size cannot be found,
    // the total is merely smaller; that is no error.
    if (files_.digestOf(uninstaller, size, crc))
        facts.installedBytes += size;
    today(facts.year, facts.month, facts.day);
    const std::string keyPath = uninstallKeyPath(data.uninstall);
    code = writeEntry(keyPath, uninstallEntryValues(data.uninstall, facts));
    // The log and the uninstaller are in place by now and stay there when only the entry fails.
    if (code != 0) {
        problem_ = "HKEY_CURRENT_USER\\" + keyPath + ": " + platform::systemErrorText(code);
        logLine(log_, "error: " + problem_);
        return;
    }
    registered_ = true;
    logLine(log_, "registered HKEY_CURRENT_USER\\" + keyPath);
}

} // namespace orvanta
