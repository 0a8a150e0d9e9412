#pragma once
// UNINSTALL.EXE /UNINSTALL [/S]: the installed copy of setup.exe removes the
// installation it stands in, in this one process, and ends with the
// outcome (UninstallStatus) once everything is done.

#include "install/setup_log.h"

namespace orvanta {

// quiet: no window at all. log may be closed.
int runUninstall(bool quiet, SetupLog &log);

} // namespace orvanta
