/*
 * Puts the extraction engine's questions and progress on the terminal. Both go to stderr, so ask
 * ends the bar's line before it prints, and the next progress report draws the bar anew. A typed
 * line is matched against the button labels, and one that names no button brings the question
 * back. An interrupt found during a progress report clears keepGoing in the shared InstallState;
 * one found when a question comes up answers it false.
 */
#include "cli/terminal_host.h"

#include <cctype>
#include <cstdio>
#include <utility>
#include <vector>

#include "extract/volume_reader.h"
#include "format/codepage.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/terminal.h"

namespace orvanta::cli {

namespace {

// The cast is needed because tolower is undefined for a negative char, which a byte of a UTF-8
// label can be.
std::string lowerAscii(std::string text) {
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmed(const std::string &text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// 0 for the first button, 1 for the second, -1 when the answer names neither.
int buttonOf(const std::string &answer, const std::vector<std::string> &labels) {
    const std::string given = lowerAscii(trimmed(answer));
    // Enter alone picks no button, and an empty label can never match.
    if (given.empty())
        return -1;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (given == std::to_string(i + 1) || given == lowerAscii(labels[i]))
            return static_cast<int>(i);
    }
    // A first letter counts when it tells the labels apart.
    if (given.size() == 1) {
        int match = -1;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            // -2 marks a letter that several labels share, and a third match keeps it: with
            // "Retry" and "Reset", "r" gives 0, then -2, and the answer counts as unclear.
            if (!labels[i].empty() && lowerAscii(labels[i].substr(0, 1)) == given)
                match = match == -1 ? static_cast<int>(i) : -2;
        }
        if (match >= 0)
            return match;
    }
    return -1;
}

} // namespace

// With "extracting", 42 and 80 columns, head takes 12 characters and tail 6, which leaves 61 for
// the bar: 25 '#' and 36 '.', 79 characters in all.
std::string progressLineText(const std::string &label, std::int32_t percent, int columns) {
    // Keeps filled within 0..width; a negative count would turn into a huge size_t in append.
    const int clamped = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
    const std::string number = std::to_string(percent);
    const std::string head = label.empty() ? "[" : label + " [";
    const std::string tail =
        "] " + std::string(number.size() < 3 ? 3 - number.size() : 0, ' ') + number + "%";
    const int room = columns - 1 - static_cast<int>(head.size() + tail.size());
    // On a narrow terminal the minimum of ten wins, and the line may then exceed columns - 1.
    const int width = room < 10 ? 10 : room;
    const int filled = clamped * width / 100;
    std::string line = head;
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(width - filled), '.');
    return line + tail;
}

// The width is measured once, here, so a later resize does not change the bar.
ProgressLine::ProgressLine(bool enabled, std::string label)
    : enabled_(enabled), label_(std::move(label)),
      columns_(enabled ? platform::terminalColumns() : 80) {}

void ProgressLine::show(std::int32_t percent) {
    if (!enabled_ || percent == lastPercent_)
        return;
    lastPercent_ = percent;
    const std::string line = "\r" + progressLineText(label_, percent, columns_);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    drawn_ = true;
}

void ProgressLine::end() {
    if (drawn_) {
        std::fputs("\n", stderr);
        std::fflush(stderr);
    }
    // Forgetting the last percentage lets show draw the same value again on the new line, and a
    // second end prints nothing.
    drawn_ = false;
    lastPercent_ = -1;
}

TerminalHost::TerminalHost(InstallState &state, const SetupData &data, bool interactive,
                           bool progressBar)
    : state_(state), data_(data), interactive_(interactive), bar_(progressBar, "extracting") {}

bool TerminalHost::ask(const Question &question) {
    // Stored before any return, so that lastQuestion() also holds a question that was refused.
    lastQuestion_ = windows1252ToUtf8(questionText(question, data_));
    // The qualifier is needed: the new variable already hides the function of the same name.
    const int buttonCount = orvanta::buttonCount(buttonsOf(question.kind));
    std::vector<std::string> labels;
    for (int i = 0; i < buttonCount; ++i)
        labels.push_back(windows1252ToUtf8(
            state_.labels(labelSetOf(question.kind))[static_cast<std::size_t>(i)]));
    bar_.end();
    if (!interactive_ || platform::interrupted()) {
        refusedWithoutTerminal_ = !interactive_;
        return false;
    }
    if (question.kind == QuestionKind::DiskPrompt || question.kind == QuestionKind::WrongDisk) {
        const std::string volume = volumePath(state_.setupDir, question.volume);
        std::fprintf(
            stderr, "%s %s%s\n", platform::toNativePath(fileNamePart(volume)).c_str(),
            question.volumeDiffers ? "differs from the package's record" : "is not there",
            state_.setupDir.empty()
                ? " (looked in the current folder)"
                : (" (looked in " + platform::toNativePath(state_.setupDir) + ")").c_str());
    }
    std::string choices;
    for (const std::string &label : labels)
        choices += (choices.empty() ? "" : "/") + label;
    for (;;) {
        std::fprintf(stderr, "%s [%s] ", lastQuestion_.c_str(), choices.c_str());
        std::fflush(stderr);
        std::string answer;
        // No line could be read, so asking again would loop for ever; the question counts as
        // declined.
        if (!platform::readInputLine(answer)) {
            std::fputs("\n", stderr);
            return false;
        }
        // With a single button there is nothing to choose, so any line, even an empty one,
        // confirms.
        if (buttonCount == 1)
            return true;
        const int button = buttonOf(answer, labels);
        if (button >= 0)
            return button == 0;
    }
}

void TerminalHost::drainMessages() {
    if (platform::interrupted())
        state_.keepGoing = 0;
}

void TerminalHost::showProgress(std::int32_t percent, std::int32_t, std::int32_t) {
    drainMessages();
    bar_.show(percent);
}

} // namespace orvanta::cli
