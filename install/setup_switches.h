#pragma once
// setup.exe's command line: the switches deployment tools pass to an
// installer. Without any switch the installer runs as it always has.
//
//   /S            silent: no window, the default answers
//   /D=PATH       installation folder; last, to the end of the line, spaces
//                 allowed, no quotes
//   /GROUP=NAME   program folder name     /NOGROUP   no program folder
//   /RUN          start the main program at the end
//   /LOG=FILE     write a log of the installation there
//   /?            a box listing the switches and exit statuses
//   /UNINSTALL    remove the installation this copy stands in (the
//                 installed UNINSTALL.EXE); with /S and /LOG= only
//
// Switch names match without regard to case. A value may be quoted
// ("/LOG=C:\My Logs\setup.log" or /LOG="C:\My Logs\setup.log"); /D= takes the
// rest of the line as it stands, but for quotes around the whole switch or
// its whole value. A switch given twice keeps its last value.

#include <string>

namespace orvanta {

enum class FolderChoice {
    Package, // the package's own folder name, when it offers one
    Named,   // /GROUP=NAME
    None     // /NOGROUP
};

struct SetupSwitches {
    bool any = false; // a switch was given: exit statuses follow the table
    bool silent = false;
    bool help = false;
    bool run = false;
    std::string directory; // empty: the package's default
    FolderChoice folder = FolderChoice::Package;
    std::string folderName;
    std::string logFile; // empty: none (silent mode picks a default)
    bool uninstall = false;
};

struct SwitchParse {
    SetupSwitches switches;
    // Empty when the line was understood; otherwise what was wrong, naming
    // the switch, e.g. "unknown switch /X", and switches holds only whether
    // /S was among the words (before any /D=).
    std::string error;
};

SwitchParse parseSetupSwitches(const std::string &commandLine);

// The text of the /? box: every switch and every exit status.
std::string setupSwitchesHelp();

// The exit status of a removal (/UNINSTALL).
enum UninstallStatus : int {
    REMOVAL_DONE = 0,      // everything recorded was removed
    REMOVAL_KEPT = 1,      // the rest was removed; some items were kept and named
    REMOVAL_REFUSED = 2,   // nothing removed: the log is missing, does not parse or is unsafe
    REMOVAL_DECLINED = 3,  // the user answered No
    REMOVAL_BAD_SWITCH = 4 // a command line it does not know; nothing done
};

// The log a silent run writes when no /LOG= is given: this name in the
// temporary folder.
inline constexpr const char *DEFAULT_SILENT_LOG = "OrvantaSetup.log";

} // namespace orvanta
