// Running a user's command on a file, through /bin/sh.

#include "platform/platform.h"

#include <cstdlib>
#include <sys/wait.h>

namespace orvanta::platform {

namespace {

// One shell word: single quotes take everything literally but a single
// quote, which is closed, escaped and reopened.
std::string shellWord(const std::string &text) {
    std::string word = "'";
    for (const char c : text)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

} // namespace

std::uint32_t runCommandOnFile(const std::string &commandLine, const std::string &nativePath,
                               int &exitCode) {
    exitCode = -1;
    const std::string word = shellWord(nativePath);
    std::string command;
    for (std::size_t i = 0; i < commandLine.size(); ++i) {
        if (commandLine.compare(i, 2, "{}") == 0) {
            command += word;
            ++i;
        } else {
            command += commandLine[i];
        }
    }
    const int status = std::system(command.c_str());
    if (status == -1)
        return ERR_NOT_ENOUGH_MEMORY; // no process could be made
    if (WIFEXITED(status))
        exitCode = WEXITSTATUS(status);
    return 0;
}

} // namespace orvanta::platform
