#pragma once
// Runs a program as a child process for tests that drive the built tool:
// its exit status, what it printed, and whether it had to be killed. POSIX
// only.

#ifndef _WIN32

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace orvanta::test {

struct ChildResult {
    int status = -1; // exit status, or -1 when it ended by a signal
    int signal = 0;  // the signal that ended it
    bool timedOut = false;
    std::string out;
    std::string err;
};

struct ChildOptions {
    std::string stdinPath = "/dev/null";
    int timeoutSeconds = 120;
    // Runs in the child before exec (limits, signal dispositions).
    std::function<void()> beforeExec;
    // Called every few milliseconds while the child runs; returns true once
    // it has acted (sent a signal, say), after which it is not called again.
    std::function<bool(pid_t)> whileRunning;
};

inline std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// argv[0] is the program's path. Output goes through files in scratchDir.
inline ChildResult runChild(const std::vector<std::string> &argv, const std::string &scratchDir,
                            const ChildOptions &options = {}) {
    const std::string outPath = scratchDir + "/child.out";
    const std::string errPath = scratchDir + "/child.err";
    ChildResult result;
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open(options.stdinPath.c_str(), O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0)
            _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (options.beforeExec)
            options.beforeExec();
        std::vector<char *> args;
        for (const std::string &arg : argv)
            args.push_back(const_cast<char *>(arg.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    if (pid < 0)
        return result;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
    bool acted = false;
    int wstatus = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &wstatus, WNOHANG);
        if (done == pid)
            break;
        if (!acted && options.whileRunning)
            acted = options.whileRunning(pid);
        if (std::chrono::steady_clock::now() > deadline) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            waitpid(pid, &wstatus, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(acted ? 5 : 1));
    }
    if (WIFEXITED(wstatus))
        result.status = WEXITSTATUS(wstatus);
    else if (WIFSIGNALED(wstatus))
        result.signal = WTERMSIG(wstatus);
    result.out = slurp(outPath);
    result.err = slurp(errPath);
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    return result;
}

} // namespace orvanta::test

#endif
