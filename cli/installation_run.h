#pragma once
// The system's side of orvanta install and orvanta uninstall: Windows in
// cli/win32/, elsewhere cli/posix/, which says that they need Windows. The
// command files read the command line into these and call them; each returns
// the exit status or throws CommandError.

#include <string>

namespace orvanta::cli {

struct InstallArguments {
    std::string package;
    std::string directory; // empty: the package's default folder
    std::string group;
    bool groupGiven = false; // else the package's folder name
    bool noGroup = false;
    bool run = false;
    bool noUninstall = false;
};

struct UninstallArguments {
    std::string target; // an id or an installation folder
    bool quiet = false;
};

int runInstall(const InstallArguments &arguments);
int runUninstall(const UninstallArguments &arguments);

} // namespace orvanta::cli
