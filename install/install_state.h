#pragma once
// The process-wide state of one installation.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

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

    std::array<std::string, 2> okCancelLabels;
    std::array<std::string, 2> yesNoLabels;

    std::vector<std::uint8_t> inputBuffer;  // IO_BUFFER_ALLOCATED bytes once prepared
    std::vector<std::uint8_t> outputBuffer; // IO_BUFFER_ALLOCATED bytes once prepared

    // "The abort flag": 1 while extraction may go on, 0 once it was cancelled
    // or failed.
    std::int32_t keepGoing = 0;
    bool terminated = false;

    // Volume reader
    platform::FileHandle volumeHandle = platform::INVALID_FILE;
    std::int32_t volumeNumber = 1;
    std::int32_t inputFill = 0;
    std::uint16_t inputPos = 1; // 1-based
    // The last volume refused because its length or hash differs from the
    // package's integrity record; 0 when none was.
    std::int32_t wrongVolume = 0;
    // The system's code for why the last try to open a volume failed; 0
    // when it succeeded.
    std::uint32_t volumeOpenError = 0;

    // Staging writer
    platform::FileHandle stagingHandle = platform::INVALID_FILE;
    std::uint16_t outputPos = 1; // 1-based

    // Progress
    std::int32_t progressDone = 0;
    std::int32_t progressTotal = 0;
    std::int32_t fileUnit = 0;
    std::int32_t lastPercent = 0;

    const std::array<std::string, 2> &labels(LabelSet labelSet) const {
        return labelSet == LabelSet::OkCancel ? okCancelLabels : yesNoLabels;
    }
};

} // namespace orvanta
