// orvanta install PKG [-d DIR] [--group NAME | --no-group] [--run]
// [--no-uninstall]: an unattended installation on Windows. The installer's
// own steps without its windows: the folder made level by level, the staging
// file, the extraction, the program folder with a shortcut per program, the
// uninstaller and its entry for a package with an uninstall record, and the
// launch of the main program when asked for. setup.exe /S does the same from
// the package itself. The work itself is the system's side
// (cli/installation_run.h); this file reads the command line.

#include <memory>

#include "cli/command.h"
#include "cli/installation_run.h"
#include "cli/package_support.h"

namespace orvanta::cli {

void addInstallCommand(CLI::App &parent, int &exitStatus) {
    auto arguments = std::make_shared<InstallArguments>();
    CLI::App *command = parent.add_subcommand(
        "install", "Install a package on Windows without its windows: files, program folder, "
                   "and the main program with --run");
    addPackageArgument(*command, arguments->package);
    addDirectoryOption(*command, arguments->directory,
                       "the installation folder, created when missing (default: the package's "
                       "default folder)");
    CLI::Option *group =
        command->add_option("--group", arguments->group,
                            "the program folder's name in the Start menu (default: the package's)");
    CLI::Option *noGroup =
        command->add_flag("--no-group", arguments->noGroup, "make no program folder");
    group->excludes(noGroup);
    command->add_flag("--run", arguments->run, "start the package's main program at the end");
    command->add_flag("--no-uninstall", arguments->noUninstall,
                      "make no uninstaller and no entry among the installed programs, also for "
                      "a package that asks for them");
    command->callback([arguments, group, &exitStatus] {
        arguments->groupGiven = group->count() > 0;
        exitStatus = runInstall(*arguments);
    });
}

} // namespace orvanta::cli
