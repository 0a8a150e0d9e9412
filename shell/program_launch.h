#pragma once
// Starts the installed main program through the shell's "open" verb and
// returns at once, without waiting for it.

#include "install/install_state.h"

namespace orvanta::shell {

// True when the shell started it; the installer does not look.
bool launchMainProgram(const InstallState &state);

} // namespace orvanta::shell
