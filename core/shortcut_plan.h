#pragma once
// Which shortcuts the program folder gets: one per installed .EXE of the file
// table, pointing at the installed file, saved as <name>.LNK in the folder.

#include <string>
#include <vector>

#include "core/setup_data.h"

namespace orvanta {

struct ShortcutPlan {
    std::string target;           // the installed program
    std::string workingDirectory; // the directory of its entry
    std::string shortcutPath;     // where the .LNK goes
};

// True for a relative path that cannot leave the directory it is joined to:
// not starting with a separator, no ":" (drive or stream), and no component
// made only of dots and blanks other than "." itself. "\" and "/" both
// separate, as they do for Windows.
bool staysInside(const std::string &relativePath);

// The shortcuts for the table from its head, in that order: every entry whose
// name has the extension .EXE in any letter case and whose subdir and name
// stay inside their directories.
std::vector<ShortcutPlan> planShortcuts(const std::string &folderPath,
                                        const std::string &installDir, const LibRec *head);

} // namespace orvanta
