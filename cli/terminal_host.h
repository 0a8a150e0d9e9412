#pragma once
// The command-line host of the extraction engine: questions on the terminal,
// a progress bar on stderr, and Ctrl-C (or SIGTERM) turned into a cancel.

#include <cstdint>
#include <string>

#include "format/setup_data.h"
#include "install/host.h"
#include "install/install_state.h"

namespace orvanta::cli {

// One line of a bar, "checking [#####.....]  42%", columns - 1 characters
// wide (a terminal wraps at the last column), the bar itself at least ten.
std::string progressLineText(const std::string &label, std::int32_t percent, int columns);

// A one-line bar on stderr, redrawn in place and fitted to the terminal's
// width; label says which phase it shows. Does nothing unless enabled.
class ProgressLine {
public:
    explicit ProgressLine(bool enabled, std::string label = {});
    ~ProgressLine() { end(); }
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;

    void show(std::int32_t percent);
    // Leaves the line, so that other output starts on a fresh one.
    void end();

private:
    bool enabled_;
    std::string label_;
    int columns_ = 80;
    bool drawn_ = false;
    std::int32_t lastPercent_ = -1;
};

class TerminalHost : public Host {
public:
    // Without interactive, every question is answered false (never the first
    // button by default), and refusedWithoutTerminal() tells so afterwards.
    // Questions are worded from data's texts; the bar is labelled "extracting".
    TerminalHost(InstallState &state, const SetupData &data, bool interactive, bool progressBar);

    // A disk prompt or wrong-disk message first says, on a line of its own,
    // which volume file is missing, or that it is there but not the
    // package's.
    bool ask(const Question &question) override;
    void drainMessages() override;
    void showProgress(std::int32_t percent, std::int32_t done, std::int32_t total) override;

    void endProgress() { bar_.end(); }
    bool refusedWithoutTerminal() const { return refusedWithoutTerminal_; }
    // UTF-8 text of the last question asked.
    const std::string &lastQuestion() const { return lastQuestion_; }

private:
    InstallState &state_;
    const SetupData &data_;
    bool interactive_;
    ProgressLine bar_;
    bool refusedWithoutTerminal_ = false;
    std::string lastQuestion_;
};

} // namespace orvanta::cli
