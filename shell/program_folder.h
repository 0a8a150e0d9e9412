#pragma once
// The Start-menu program folder with a shortcut to every installed .EXE.

#include <string>
#include <vector>

#include "format/setup_data.h"
#include "install/install_state.h"

namespace orvanta::shell {

// The current user's Programs folder from the registry, as stored (no
// environment references expanded); empty when it is not recorded.
std::string programsFolder();

// What createProgramFolder got done, for a caller that reports it; the
// installer itself tells the user nothing.
struct ProgramFolderResult {
    std::string folderPath;
    bool folderCreated = false;      // false: nothing else was tried
    bool shellLinkAvailable = false; // COM started and gave a shell-link object
    std::vector<std::string> shortcutsSaved;
    std::vector<std::string> shortcutsFailed;
};

// Creates the folder named by text slot 3 inside the Programs folder and
// writes the shortcuts into it. A shortcut that cannot be written is skipped.
ProgramFolderResult createProgramFolder(const InstallState &state, const SetupData &data);

} // namespace orvanta::shell
