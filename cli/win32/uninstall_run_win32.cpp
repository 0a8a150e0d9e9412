// orvanta uninstall on Windows: runs the installation's UNINSTALL.EXE and
// waits for it.

#include <cstdint>
#include <string>

#include "cli/command.h"
#include "cli/installation_run.h"
#include "cli/package_support.h"
#include "format/uninstall_record.h"
#include "install/uninstall_entry.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "shell/win32_uninstaller_setup.h"

namespace orvanta::cli {

namespace {

// True only for an entry that exists and has the directory attribute; a plain file of that name
// gives false.
bool isFolder(const std::string &path) {
    platform::FoundEntry found;
    return platform::findFirst(path, &found) && (found.attributes & platform::ATTR_DIRECTORY);
}

} // namespace

int runUninstall(const UninstallArguments &arguments) {
    std::string folder;
    // A folder is tried first, so it wins over an installation id spelled the same way. Only a
    // target that is well formed as an id is looked up among the recorded installations.
    if (isFolder(userDirectory(arguments.target))) {
        folder = userDirectory(arguments.target);
    } else if (uninstallIdProblem(arguments.target).empty()) {
        folder = recordedInstallLocation(arguments.target);
        if (folder.empty())
            throw CommandError{arguments.target +
                                   ": neither a folder nor the id of an installation registered "
                                   "for this user",
                               EXIT_FAILURE_GENERAL};
    } else {
        throw CommandError{arguments.target + ": no such folder", EXIT_FAILURE_GENERAL};
    }
    const std::string uninstaller = joinPath(folder, UNINSTALLER_NAME);
    platform::FoundEntry found;
    // Checked beforehand so that a missing uninstaller gets its own message instead of a system
    // error from the start.
    if (!platform::findFirst(uninstaller, &found))
        throw CommandError{uninstaller + ": not there; nothing to run", EXIT_FAILURE_GENERAL};
    int status = -1;
    const std::uint32_t started = platform::runCommandOnFile(
        arguments.quiet ? "{} /UNINSTALL /S" : "{} /UNINSTALL", uninstaller, status);
    // A non-zero value is the system's error code for a failed start; the program's own result
    // arrives in status.
    if (started != 0)
        throw CommandError{uninstaller + ": cannot start it (" +
                               platform::systemErrorText(started) + ")",
                           EXIT_FAILURE_GENERAL};
    // A negative status, such as the initial -1, becomes the general failure; others pass through,
    // so the uninstaller's 2 ends this command with 2.
    return status < 0 ? EXIT_FAILURE_GENERAL : status;
}

} // namespace orvanta::cli
