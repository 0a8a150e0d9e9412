#pragma once
// The Start-menu program folder with a shortcut to every installed .EXE.

#include <string>

#include "core/install_state.h"
#include "core/setup_data.h"

namespace orvanta::shell {

// The current user's Programs folder from the registry, as stored (no
// environment references expanded); empty when it is not recorded.
std::string programsFolder();

// Creates the folder named by text slot 3 inside the Programs folder and
// writes the shortcuts into it. Reports nothing; a shortcut that cannot be
// written is skipped.
void createProgramFolder(const InstallState &state, const SetupData &data);

} // namespace orvanta::shell
