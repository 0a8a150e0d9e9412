#pragma once
// The answers of one installation and its abort flag.
//
// The installation is described as one process-wide state. That is a
// description of its data, not one struct: the answers and the abort flag
// live here, while the volume reader (its volume, number and buffer), the
// staging writer (its file and buffer) and the progress counters each keep
// their own part. The package's own data (SetupData) is never written once
// it is loaded; what the user chose goes here.

#include <array>
#include <cstdint>
#include <string>

#include "install/question.h"
#include "platform/platform.h"

namespace orvanta {

inline constexpr std::size_t IO_BUFFER_ALLOCATED = 2064;
inline constexpr std::size_t IO_BLOCK = 2048;

struct InstallState {
    void *backdropWindow = nullptr; // HWND in the Windows build
    std::int32_t screenWidth = 0;
    std::int32_t screenHeight = 0;

    std::string setupDir; // ends with "\"
    std::string installDir;
    std::string stagingPath;
    std::string mainProgramPath;
    // The program folder's name: the package's (text slot 3) until the GROUP
    // dialog or `install --group` chose another.
    std::string programFolder;

    // Answers given in advance on the command line: a program folder name
    // (empty: the package's), no program folder at all, and starting the
    // main program without asking. installDir may be given in advance too.
    std::string presetFolder;
    bool folderRefused = false;
    bool runWithoutAsking = false;

    std::array<std::string, 2> okCancelLabels;
    std::array<std::string, 2> yesNoLabels;

    // "The abort flag": 1 while extraction may go on, 0 once it was cancelled
    // or failed. The decoder, the volume reader and the staging writer are
    // handed it by reference.
    std::int32_t keepGoing = 0;
    bool terminated = false;

    const std::array<std::string, 2> &labels(LabelSet labelSet) const {
        return labelSet == LabelSet::OkCancel ? okCancelLabels : yesNoLabels;
    }
};

} // namespace orvanta
