#include "shell/program_launch.h"

#include <windows.h>

#include <shellapi.h>

#include <string>

#include "platform/paths.h"

namespace orvanta::shell {

bool launchMainProgram(const InstallState &state) {
    // The file by its name in its own directory, which also becomes the
    // program's working directory.
    const std::string directory = directoryPart(state.mainProgramPath);
    const std::string file = fileNamePart(state.mainProgramPath);
    const HINSTANCE started = ShellExecuteA(static_cast<HWND>(state.backdropWindow), "open",
                                            file.c_str(), "", directory.c_str(), SW_SHOWNORMAL);
    // Values above 32 mean success, as the shell documents them.
    return reinterpret_cast<INT_PTR>(started) > 32;
}

} // namespace orvanta::shell
