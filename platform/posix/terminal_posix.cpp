// The POSIX seam's terminal: isatty, the window size, and interrupts that a
// self-pipe makes wake a wait on standard input.

#include "platform/terminal.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace orvanta::platform {

namespace {

volatile std::sig_atomic_t interruptSeen = 0;

// The handler writes a byte here, so that a wait on the terminal wakes up
// even when the signal came just before the wait began.
int wakeRead = -1;
int wakeWrite = -1;

extern "C" void onInterrupt(int) {
    interruptSeen = 1;
    if (wakeWrite >= 0) {
        const int saved = errno;
        const char byte = 1;
        [[maybe_unused]] const ssize_t ignored = write(wakeWrite, &byte, 1);
        errno = saved;
    }
}

} // namespace

bool stdinIsTerminal() {
    return isatty(STDIN_FILENO) != 0;
}

bool stderrIsTerminal() {
    return isatty(STDERR_FILENO) != 0;
}

int terminalColumns() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    const char *columns = std::getenv("COLUMNS");
    const int given = columns != nullptr ? std::atoi(columns) : 0;
    return given > 0 ? given : 80;
}

void catchInterrupts() {
    if (wakeRead < 0) {
        int fds[2];
        if (pipe(fds) == 0) {
            for (int fd : fds) {
                fcntl(fd, F_SETFD, FD_CLOEXEC);
                fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            }
            wakeRead = fds[0];
            wakeWrite = fds[1];
        }
    }
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a question waiting on the terminal returns at once.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool interrupted() {
    return interruptSeen != 0;
}

bool readInputLine(std::string &line) {
    line.clear();
    for (;;) {
        if (interrupted())
            return false;
        pollfd waits[2] = {{STDIN_FILENO, POLLIN, 0}, {wakeRead, POLLIN, 0}};
        const int ready = poll(waits, wakeRead >= 0 ? 2 : 1, -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (interrupted())
            return false;
        if (waits[0].revents == 0)
            continue;
        char c = 0;
        const ssize_t got = read(STDIN_FILENO, &c, 1);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            return !line.empty();
        if (c == '\n')
            return true;
        line += c;
    }
}

} // namespace orvanta::platform
