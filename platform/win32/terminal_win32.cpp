// The Windows seam's terminal: the C runtime's isatty, the console's window
// width, and interrupts through the C runtime's signal().

#include "platform/terminal.h"

#include <windows.h>

#include <csignal>
#include <cstdio>
#include <io.h>
#include <iostream>

namespace orvanta::platform {

namespace {

volatile std::sig_atomic_t interruptSeen = 0;

extern "C" void onInterrupt(int) {
    interruptSeen = 1;
}

} // namespace

bool stdinIsTerminal() {
    return _isatty(_fileno(stdin)) != 0;
}

bool stderrIsTerminal() {
    return _isatty(_fileno(stderr)) != 0;
}

int terminalColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info))
        return info.srWindow.Right - info.srWindow.Left + 1;
    return 80;
}

void catchInterrupts() {
    // The C runtime restores the default before calling the handler, so a
    // second Ctrl-C ends the process.
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
}

bool interrupted() {
    return interruptSeen != 0;
}

bool readInputLine(std::string &line) {
    line.clear();
    return std::getline(std::cin, line) && !interrupted();
}

} // namespace orvanta::platform
