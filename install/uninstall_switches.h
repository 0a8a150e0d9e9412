#pragma once
// The one command line SETUP.EXE takes of its own for removal: a copy of it
// installed as the uninstaller is started as
//
//   "<installation folder>\UNINSTALL.EXE" /UNINSTALL        (asks, then says what it did)
//   "<installation folder>\UNINSTALL.EXE" /UNINSTALL /S     (no window; the status says it)
//
// Switches are matched without regard to letter case, "-" may stand for "/".
// Any other command line leaves the installer as it is.

#include <string>

namespace orvanta {

struct UninstallSwitches {
    bool uninstall = false; // /UNINSTALL was given
    bool quiet = false;     // with /S
    std::string problem;    // set for a /UNINSTALL line with a switch it does not know
};

UninstallSwitches parseUninstallSwitches(const std::string &commandLineArguments);

// The process's exit status after a removal.
enum UninstallStatus : int {
    UNINSTALL_REMOVED = 0,   // everything recorded was removed
    UNINSTALL_KEPT = 1,      // the rest was removed; some items were kept and named
    UNINSTALL_REFUSED = 2,   // nothing removed: the log is missing, does not parse or is unsafe
    UNINSTALL_DECLINED = 3,  // the user answered No
    UNINSTALL_BAD_SWITCH = 4 // a command line it does not know; nothing done
};

} // namespace orvanta
