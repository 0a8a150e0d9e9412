// orvanta uninstall ID|FOLDER [-q]: removes an installation on Windows the
// way its entry among the installed programs does: by running the
// UNINSTALL.EXE in its folder with /UNINSTALL (and /S with -q), waiting for
// it and ending with its status. The work itself is the system's side
// (cli/installation_run.h); this file reads the command line.

#include <memory>

#include "cli/command.h"
#include "cli/installation_run.h"

namespace orvanta::cli {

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
