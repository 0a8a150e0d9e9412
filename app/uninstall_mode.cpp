#include "app/uninstall_mode.h"

#include <windows.h>

#include <string>

#include "format/setup_data.h"
#include "install/language_choice.h"
#include "install/removal_plan.h"
#include "install/setup_switches.h"
#include "install/system_files.h"
#include "install/uninstall_entry.h"
#include "install/uninstall_log.h"
#include "install/uninstaller_setup.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "shell/win32_uninstaller_setup.h"
#include "ui/shown_text.h"

namespace orvanta {

namespace {

constexpr const char *RUN_ONCE_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

// How the removal speaks: a box unless quiet, in the chosen language set's
// words when the package has the language record, else in the record's.
struct Voice {
    bool quiet = false;
    SetupLog *log = nullptr;
    std::string caption = "Setup";
    const LanguageSet *language = nullptr;
    ui::WideText wideCaption;
};

// One of the removal's messages: the uninstall record's text (or a set's,
// which), then more (names and reasons, in the system's code page).
int tell(const Voice &voice, const std::string &text, int which, const std::string &more,
         UINT style) {
    if (voice.quiet)
        return 0;
    style |= MB_SETFOREGROUND;
    if (voice.language && which >= 0) {
        const ui::WideText body = voice.language->texts[which] + ui::widen(more);
        return MessageBoxW(nullptr, reinterpret_cast<const wchar_t *>(body.c_str()),
                           reinterpret_cast<const wchar_t *>(voice.wideCaption.c_str()), style);
    }
    return MessageBoxA(nullptr, (text + more).c_str(), voice.caption.c_str(), style);
}

int refuse(const Voice &voice, const std::string &refusedText, int which, const std::string &why) {
    logLine(voice.log, "nothing removed: " + why);
    tell(voice, refusedText, which, "\n\n" + why, MB_ICONERROR);
    return REMOVAL_REFUSED;
}

// A folder of its own, created new, for the running uninstaller's file: in
// the temporary folder when that is on the installation's volume (a rename
// cannot leave its volume), else beside the installation folder. Empty when
// none could be made.
std::string makeParkingFolder(const std::string &self, const std::string &installDir) {
    char temp[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathA(MAX_PATH, temp);
    std::string candidates[2];
    if (length > 0 && length <= MAX_PATH)
        candidates[0] = temp;
    candidates[1] = directoryPart(installDir);
    const std::string volume = platform::upperCaseAnsi(self.substr(0, 2));
    for (const std::string &base : candidates) {
        if (base.empty())
            continue;
        if (platform::upperCaseAnsi(base.substr(0, 2)) != volume)
            continue;
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            const std::string folder =
                joinPath(base, "OrvantaUninstall-" + std::to_string(GetCurrentProcessId()) + "-" +
                                   std::to_string(attempt));
            // CreateDirectoryA fails on anything that is there already, so
            // the folder is ours alone.
            if (CreateDirectoryA(folder.c_str(), nullptr))
                return folder;
            if (GetLastError() != ERROR_ALREADY_EXISTS)
                break;
        }
    }
    return std::string();
}

// Moves the running program's own file out of the installation folder and
// asks for the folder it went to to be removed at the next logon. False when
// the file stays where it is.
bool parkOwnFile(const std::string &self, const std::string &installDir, SetupLog *log) {
    const std::string folder = makeParkingFolder(self, installDir);
    if (folder.empty())
        return false;
    const std::string parked = joinPath(folder, fileNamePart(self));
    if (!MoveFileExA(self.c_str(), parked.c_str(), 0)) {
        RemoveDirectoryA(folder.c_str());
        return false;
    }
    logLine(log, "uninstaller moved to " + parked);
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, RUN_ONCE_KEY, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, &key, nullptr) == ERROR_SUCCESS) {
        // The system's own cmd.exe by its full path: RunOnce starts the
        // command with whatever current folder the logon has.
        char system[MAX_PATH + 1] = {};
        const UINT length = GetSystemDirectoryA(system, MAX_PATH);
        const std::string shell =
            length > 0 && length <= MAX_PATH ? joinPath(system, "cmd.exe") : std::string("cmd.exe");
        const std::string command = "\"" + shell + "\" /c rd /s /q \"" + folder + "\"";
        const std::string name = fileNamePart(folder);
        RegSetValueExA(key, name.c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE *>(command.c_str()),
                       static_cast<DWORD>(command.size() + 1));
        RegCloseKey(key);
    }
    return true;
}

} // namespace

int runUninstall(bool quiet, SetupLog &log) {
    Voice removal;
    removal.quiet = quiet;
    removal.log = &log;
    SetupData data;
    LanguageRecord languages;
    if (loadSetupData(data, &languages) != 0 ||
        data.uninstall.state != UninstallRecordState::Present)
        return refuse(removal, "Nothing was removed:", -1,
                      "this program carries no uninstall record of a version it reads");
    const UninstallRecord &record = data.uninstall;
    removal.caption = record.text(UNINSTALL_DISPLAY_NAME);
    removal.language = chooseLanguage(languages, GetUserDefaultUILanguage());
    if (removal.language) // the record's texts are in the block's code page
        removal.wideCaption = ui::widen(removal.caption, languages.sets[0].codePage);
    const std::string refused = record.text(UNINSTALL_REFUSED);

    const std::string self = platform::moduleFileName();
    const std::string installDir = entryFolder(directoryPart(self));
    const std::string logPath = joinPath(installDir, UNINSTALL_LOG_NAME);
    logLine(&log, "uninstall " + record.text(UNINSTALL_ID) + " from " + installDir);
    std::string text;
    if (!readSmallFile(logPath, MAX_UNINSTALL_LOG, text))
        return refuse(removal, refused, SET_REMOVAL_REFUSED, logPath + " cannot be read");
    UninstallLog recorded;
    std::string problem;
    if (!parseUninstallLog(text, recorded, problem))
        return refuse(removal, refused, SET_REMOVAL_REFUSED, logPath + ": " + problem);
    if (recorded.id != record.text(UNINSTALL_ID))
        return refuse(removal, refused, SET_REMOVAL_REFUSED,
                      logPath + " belongs to " + recorded.id + ", not to " +
                          record.text(UNINSTALL_ID));

    if (!quiet && tell(removal, record.text(UNINSTALL_QUESTION), SET_REMOVAL_QUESTION, "",
                       MB_YESNO | MB_ICONQUESTION) != IDYES) {
        logLine(&log, "answered No; nothing removed");
        return REMOVAL_DECLINED;
    }

    RemovalRoots roots;
    roots.installDir = installDir;
    roots.programsDir = expandedProgramsFolder();
    roots.ownFiles = {fileNamePart(self), UNINSTALL_LOG_NAME};
    SystemRemovalHost host;
    RemovalOutcome outcome = runRemoval(recorded, roots, host);
    if (outcome.result == RemovalOutcome::Result::Refused)
        return refuse(removal, refused, SET_REMOVAL_REFUSED, outcome.refusal);

    const std::string keyPath = uninstallKeyPath(record);
    const LONG keyGone = RegDeleteKeyA(HKEY_CURRENT_USER, keyPath.c_str());
    if (keyGone == ERROR_SUCCESS || keyGone == ERROR_FILE_NOT_FOUND)
        logLine(&log, "removed HKEY_CURRENT_USER\\" + keyPath);
    else
        logLine(&log, "error: HKEY_CURRENT_USER\\" + keyPath + ": " +
                          platform::systemErrorText(static_cast<std::uint32_t>(keyGone)));

    parkOwnFile(self, installDir, &log);
    finishRemoval(recorded, roots, host, outcome);
    for (const std::string &path : outcome.removed)
        logLine(&log, "removed " + path);

    if (outcome.result == RemovalOutcome::Result::Removed) {
        logLine(&log, "end: removed, exit status 0");
        tell(removal, record.text(UNINSTALL_DONE), SET_REMOVAL_DONE, "", MB_ICONINFORMATION);
        return REMOVAL_DONE;
    }
    std::string keptItems;
    for (const KeptItem &item : outcome.kept) {
        keptItems += "\n" + keptItemText(item);
        logLine(&log, "kept " + keptItemText(item));
    }
    logLine(&log, "end: kept, exit status 1");
    tell(removal, record.text(UNINSTALL_KEPT), SET_REMOVAL_KEPT, keptItems, MB_ICONWARNING);
    return REMOVAL_KEPT;
}

} // namespace orvanta
