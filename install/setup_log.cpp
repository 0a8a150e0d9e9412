/*
 * Keeps one log file open and adds a stamped line per event straight to it; a handle equal to
 * INVALID_FILE means closed, and write then does nothing.
 */
#include "install/setup_log.h"

#include <ctime>

namespace orvanta {

SetupLog::~SetupLog() {
    if (isOpen())
        platform::closeFile(file_);
}

bool SetupLog::open(const std::string &path) {
    if (isOpen()) {
        platform::closeFile(file_);
        // Marked closed before the new open, so a failure there does not leave the old, closed
        // handle to be used or closed again.
        file_ = platform::INVALID_FILE;
    }
    path_ = path;
    platform::FileHandle handle = platform::INVALID_FILE;
    if (platform::openFile(path, platform::Access::Write, platform::Share::Read,
                           platform::Disposition::CreateAlways, handle) != 0)
        return false;
    file_ = handle;
    return true;
}

void SetupLog::write(const std::string &text) {
    if (!isOpen())
        return;
    // This stamp stays when the local time cannot be had, which keeps the columns.
    char stamp[32] = "0000-00-00 00:00:00";
    const std::time_t now = std::time(nullptr);
    if (const std::tm *local = std::localtime(&now))
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", local);
    std::string line = std::string(stamp) + " ";
    // One event, one line, whatever the text holds.
    for (const char c : text)
        line += (c == '\r' || c == '\n') ? ' ' : c;
    line += "\r\n";
    std::uint32_t written = 0;
    const std::uint32_t code =
        platform::writeFile(file_, line.data(), static_cast<std::uint32_t>(line.size()), written);
    // A short write counts as a failure too.
    if (code != 0 || written != line.size()) {
        platform::closeFile(file_);
        file_ = platform::INVALID_FILE;
    }
}

} // namespace orvanta
