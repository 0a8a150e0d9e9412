// Installing and removing need Windows: the Start menu's program folder and
// its shortcuts, the uninstaller and its registry entry. Elsewhere the two
// commands say so, and how to get the files alone.

#include "cli/command.h"
#include "cli/installation_run.h"

namespace orvanta::cli {

int runInstall(const InstallArguments &arguments) {
    throw CommandError{"install needs Windows (it makes Start-menu shortcuts and starts the "
                       "installed program); to install only the files, use: orvanta extract " +
                           arguments.package + " -d DIR",
                       EXIT_USAGE};
}

int runUninstall(const UninstallArguments &) {
    throw CommandError{"uninstall needs Windows (it removes an installation and its entry "
                       "among the user's installed programs)",
                       EXIT_USAGE};
}

} // namespace orvanta::cli
