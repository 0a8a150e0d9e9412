// Running a user's command on a file, through cmd.exe.

#include "platform/platform.h"

#include <windows.h>

#include <vector>

namespace orvanta::platform {

namespace {

// cmd.exe has no quoting that keeps every character of a file name literal
// ("%" and "^" survive only some forms), so the path travels in an
// environment variable, expanded inside double quotes; a Windows path holds
// no double quote, and an expanded value is not expanded again.
const char *const PATH_VARIABLE = "ORVANTA_FILE";

} // namespace

std::uint32_t runCommandOnFile(const std::string &commandLine, const std::string &nativePath,
                               int &exitCode) {
    exitCode = -1;
    std::string command;
    for (std::size_t i = 0; i < commandLine.size(); ++i) {
        if (commandLine.compare(i, 2, "{}") == 0) {
            command += std::string("\"%") + PATH_VARIABLE + "%\"";
            ++i;
        } else {
            command += commandLine[i];
        }
    }
    if (!SetEnvironmentVariableA(PATH_VARIABLE, nativePath.c_str()))
        return GetLastError();
    char interpreter[MAX_PATH];
    const DWORD found = GetEnvironmentVariableA("ComSpec", interpreter, sizeof interpreter);
    const std::string shell =
        found > 0 && found < sizeof interpreter ? std::string(interpreter) : "cmd.exe";
    // /s: the outer quotes are removed and the rest is taken as it stands.
    std::string line = "\"" + shell + "\" /d /v:off /s /c \"" + command + "\"";
    std::vector<char> writable(line.begin(), line.end());
    writable.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        const DWORD code = GetLastError();
        SetEnvironmentVariableA(PATH_VARIABLE, nullptr);
        return code;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    if (GetExitCodeProcess(process.hProcess, &status))
        exitCode = static_cast<int>(status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    SetEnvironmentVariableA(PATH_VARIABLE, nullptr);
    return 0;
}

} // namespace orvanta::platform
