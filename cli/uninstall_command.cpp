// orvanta uninstall ID|FOLDER [-q]: removes an installation on Windows the
// way its entry among the installed programs does: by running the
// UNINSTALL.EXE in its folder with /UNINSTALL (and /S with -q), waiting for
// it and ending with its status.

#include <memory>

#include "cli/command.h"
#include "cli/package_support.h"
#include "format/uninstall_record.h"
#include "install/uninstall_entry.h"
#include "platform/paths.h"
#include "platform/platform.h"

#ifdef _WIN32
#include "shell/win32_uninstaller_setup.h"
#endif

namespace orvanta::cli {

namespace {

struct UninstallArguments {
    std::string target; // an id or an installation folder
    bool quiet = false;
};

#ifdef _WIN32

bool isFolder(const std::string &path) {
    platform::FoundEntry found;
    return platform::findFirst(path, &found) && (found.attributes & platform::ATTR_DIRECTORY);
}

int runUninstall(const UninstallArguments &arguments) {
    std::string folder;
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
    if (!platform::findFirst(uninstaller, &found))
        throw CommandError{uninstaller + ": not there; nothing to run", EXIT_FAILURE_GENERAL};
    int status = -1;
    const std::uint32_t started = platform::runCommandOnFile(
        arguments.quiet ? "{} /UNINSTALL /S" : "{} /UNINSTALL", uninstaller, status);
    if (started != 0)
        throw CommandError{uninstaller + ": cannot start it (" +
                               platform::systemErrorText(started) + ")",
                           EXIT_FAILURE_GENERAL};
    return status < 0 ? EXIT_FAILURE_GENERAL : status;
}

#else

int runUninstall(const UninstallArguments &) {
    throw CommandError{"uninstall needs Windows (it removes an installation and its entry "
                       "among the user's installed programs)",
                       EXIT_USAGE};
}

#endif

} // namespace

void addUninstallCommand(CLI::App &parent, int &exitStatus) {
    auto arguments = std::make_shared<UninstallArguments>();
    CLI::App *command = parent.add_subcommand(
        "uninstall", "Remove an installation on Windows through its UNINSTALL.EXE; the status is "
                     "the uninstaller's (0 removed, 1 something kept, 2 nothing removed, 3 No)");
    command
        ->add_option("target", arguments->target,
                     "the installation's id (its registry entry) or its folder")
        ->required();
    command->add_flag("-q,--quiet", arguments->quiet, "no window: the uninstaller's /S");
    command->callback([arguments, &exitStatus] { exitStatus = runUninstall(*arguments); });
}

} // namespace orvanta::cli
