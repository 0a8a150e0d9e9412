#pragma once
// Subcommands of the orvanta tool. Each lives in its own file; main() builds
// the parser from the list below.

#include <CLI/CLI.hpp>

#include <string>

namespace orvanta::cli {

// Exit statuses, documented in the README and in --help.
enum ExitStatus : int {
    EXIT_OK = 0,
    EXIT_FAILURE_GENERAL = 1, // the operation failed (I/O, damaged input, refused volume)
    EXIT_USAGE = 2,           // bad command line
    EXIT_CANCELLED = 3,       // the user refused a prompt or interrupted the run
    EXIT_DAMAGED = 4,         // a package or stream is damaged or unsafe
};

// "1 file", "3 files": the one plural rule of every line the tool prints.
inline std::string countOf(unsigned long long count, const std::string &noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// Thrown by a command to end the run with one line on stderr and a status.
struct CommandError {
    std::string message;
    int status = EXIT_FAILURE_GENERAL;
};

// Each adds its subcommand to parent with a callback that sets exitStatus
// or throws CommandError. main() calls them in the order --help lists them.
void addPackCommand(CLI::App &parent, int &exitStatus);
void addListCommand(CLI::App &parent, int &exitStatus);
void addTestCommand(CLI::App &parent, int &exitStatus);
void addExtractCommand(CLI::App &parent, int &exitStatus);
void addInstallCommand(CLI::App &parent, int &exitStatus);
void addUninstallCommand(CLI::App &parent, int &exitStatus);
void addLzhufCommand(CLI::App &parent, int &exitStatus);

} // namespace orvanta::cli
