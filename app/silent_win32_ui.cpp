/*
 * Makes the program folder and starts the installed program for a run without windows, and turns
 * each result of the shell functions into a log line. A failure is only logged and hands nothing
 * back, so the caller goes on either way.
 */
#include "app/silent_win32_ui.h"

#include "install/entry_target.h"
#include "shell/program_folder.h"
#include "shell/program_launch.h"

namespace orvanta {

void SilentWin32Ui::createProgramFolder() {
    // Nobody sees the package's folder name before it is used, so it may not
    // lead out of the Programs folder.
    if (!staysInside(state_.programFolder)) {
        logLine(log_, "error: program folder \"" + state_.programFolder +
                          "\" leads out of the Start menu's Programs folder; none made");
        return;
    }
    const shell::ProgramFolderResult folder = shell::createProgramFolder(state_, *data_);
    // Without a folder the shortcut lists are not looked at; the path that was tried goes into the
    // log.
    if (!folder.folderCreated) {
        logLine(log_, "error: " + folder.folderPath + ": cannot create the program folder");
        return;
    }
    logLine(log_, "program folder " + folder.folderPath);
    // No return here: both lists below are still reported.
    if (!folder.shellLinkAvailable)
        logLine(log_, "error: the shell's shortcut object is not available; no shortcut made");
    for (const std::string &shortcut : folder.shortcutsSaved)
        logLine(log_, "shortcut " + shortcut);
    for (const std::string &shortcut : folder.shortcutsFailed)
        logLine(log_, "error: " + shortcut + ": cannot save the shortcut");
}

void SilentWin32Ui::launchMainProgram() {
    if (!shell::launchMainProgram(state_))
        logLine(log_, "error: " + state_.mainProgramPath + ": cannot start it");
}

} // namespace orvanta
