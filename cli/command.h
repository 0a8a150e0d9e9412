#pragma once
// Subcommands of the orvanta tool. Each lives in its own file and registers
// itself with a static Command object; main() builds the parser from them in
// their order.

#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

namespace orvanta::cli {

// Exit statuses, documented in the README and in --help.
enum ExitStatus : int {
    EXIT_OK = 0,
    EXIT_FAILURE_GENERAL = 1, // the operation failed (I/O, damaged input, refused volume)
    EXIT_USAGE = 2,           // bad command line
    EXIT_CANCELLED = 3,       // the user refused a prompt or interrupted the run
    EXIT_DAMAGED = 4,         // a package or stream is damaged or unsafe
};

// Thrown by a command to end the run with one line on stderr and a status.
struct CommandError {
    std::string message;
    int status = EXIT_FAILURE_GENERAL;
};

// setup adds the subcommand to the parser and sets its callback; the callback
// returns the exit status or throws CommandError.
struct Command {
    using Setup = std::function<void(CLI::App& parent, int& exitStatus)>;
    Command(int order, Setup setup);
};

struct RegisteredCommand {
    int order;
    Command::Setup setup;
};
std::vector<RegisteredCommand>& registeredCommands();

} // namespace orvanta::cli
