#pragma once
// The installer's running account of one installation (/LOG=FILE): plain
// text, one line per event, each with the local time. Every line goes to the
// file as it happens, so a crash leaves the account up to that point. A log
// that cannot be opened or written is dropped silently: it never stops the
// installation.

#include <string>

#include "platform/platform.h"

namespace orvanta {

class SetupLog {
public:
    SetupLog() = default;
    ~SetupLog();
    SetupLog(const SetupLog &) = delete;
    SetupLog &operator=(const SetupLog &) = delete;

    // Creates (or empties) the file; false when it cannot, and the log then
    // stays closed.
    bool open(const std::string &path);
    bool isOpen() const { return file_ != platform::INVALID_FILE; }
    const std::string &path() const { return path_; }

    // "YYYY-MM-DD hh:mm:ss text" and a line break. After a failed write the
    // file is closed and later lines are dropped.
    void write(const std::string &text);

private:
    platform::FileHandle file_ = platform::INVALID_FILE;
    std::string path_;
};

// Writes to log when it is not null.
inline void logLine(SetupLog *log, const std::string &text) {
    if (log != nullptr)
        log->write(text);
}

} // namespace orvanta
