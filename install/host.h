#pragma once
// What the extraction engine and the installer need from whoever runs them:
// the Win32 dialogs, a terminal, or a test script.

#include <cstdint>
#include <string>

namespace orvanta {

// Button label sets.
inline constexpr int LABELS_OK_CANCEL = 0;
inline constexpr int LABELS_YES_NO = 1;

class Host {
public:
    virtual ~Host() = default;

    // A question or message with one or two buttons labelled from a label
    // set; true exactly when the first button answered it.
    virtual bool ask(const std::string &text, int buttonCount, int labelSet) = 0;

    // Lets the thread's waiting messages run. Called after every byte the
    // volume reader delivers; an implementation may skip calls to keep cost down.
    virtual void drainMessages() = 0;

    // The whole-number percentage changed; the host shows it. done and total
    // are the counters it was computed from.
    virtual void showProgress(std::int32_t percent, std::int32_t done, std::int32_t total) = 0;
};

} // namespace orvanta
