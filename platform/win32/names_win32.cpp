// The Windows seam's names: how names compare and upper-case, the path
// forms (the same here), the running executable and the temporary directory.

#include "platform/platform.h"
#include "platform/win32/win32_seam.h"

#include <windows.h>

#include <vector>

namespace orvanta::platform {

using namespace win32;

std::string nameMatchForm(const std::string &path) {
    return upperCaseAnsi(path);
}

bool fileNamesAreUtf8() {
    return false;
}

std::vector<std::string> namesIgnoringCase(const std::string &path) {
    return {path};
}

bool slashSeparatesLevels() {
    return true;
}

std::string moduleFileName() {
    std::vector<char> buffer(MAX_PATH + 1);
    for (;;) {
        const DWORD length =
            GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return std::string();
        // A name that fills the buffer may have been cut.
        if (length < buffer.size())
            return std::string(buffer.data(), length);
        if (buffer.size() >= 32768)
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

std::string fromNativePath(const std::string &nativePath) {
    return nativePath;
}

std::string toNativePath(const std::string &path) {
    return path;
}

std::string upperCaseAnsi(const std::string &text) {
    std::string upper = text;
    if (!upper.empty())
        CharUpperBuffA(&upper[0], static_cast<DWORD>(upper.size()));
    return upper;
}

std::string tempDirectory() {
    char buffer[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathA(static_cast<DWORD>(sizeof buffer), buffer);
    // Without one, the current directory.
    std::string directory =
        length > 0 && length < sizeof buffer ? std::string(buffer, length) : std::string(".\\");
    if (directory.back() != '\\')
        directory += '\\';
    return directory;
}

} // namespace orvanta::platform
