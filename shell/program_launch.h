#pragma once
// Starts the installed main program through the shell's "open" verb and
// returns at once; a program that does not start is not reported.

#include "core/install_state.h"

namespace orvanta::shell {

void launchMainProgram(const InstallState &state);

} // namespace orvanta::shell
