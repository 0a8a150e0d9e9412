#pragma once
// The terminal a command-line program runs in: whether its streams are one,
// its width, Ctrl-C and SIGTERM turned into a flag, and a line of input that
// such an interrupt ends.

#include <string>

namespace orvanta::platform {

bool stdinIsTerminal();
bool stderrIsTerminal();

// The width of the terminal that standard error goes to, in columns; else
// COLUMNS from the environment (POSIX), else 80.
int terminalColumns();

// From now on SIGINT and SIGTERM only set a flag, which interrupted() reads;
// a second signal ends the process as usual.
void catchInterrupts();
bool interrupted();

// One line from standard input, without its end. False at the end of input
// or once an interrupt has come, also one that comes while waiting (POSIX;
// on Windows the line in progress is finished first).
bool readInputLine(std::string &line);

} // namespace orvanta::platform
