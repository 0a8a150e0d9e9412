#pragma once
// Which shortcuts the program folder gets: one per installed .EXE of the file
// table, pointing at the file the splitter writes for its row, saved as
// <file name>.LNK in the folder.

#include <string>
#include <vector>

#include "format/setup_data.h"
#include "install/entry_target.h"

namespace orvanta {

struct ShortcutPlan {
    std::string target;           // the installed program, as entryTarget gives it
    std::string workingDirectory; // the folder that holds it
    std::string shortcutPath;     // where the .LNK goes
};

// The shortcuts for the table from its head, in that order: every row whose
// name has the extension .EXE in any letter case and whose target
// entryTargetSafe accepts (the installer refuses the others).
std::vector<ShortcutPlan> planShortcuts(const std::string &folderPath,
                                        const std::string &installDir, const LibRec *head);

} // namespace orvanta
