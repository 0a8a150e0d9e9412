#pragma once
// What the extraction engine and the installer need from whoever runs them:
// the Win32 dialogs, a terminal, or a test script.

#include <cstdint>

#include "install/question.h"

namespace orvanta {

class Host {
public:
    virtual ~Host() = default;

    // A question or message of the kind given, with buttonsOf(kind) buttons
    // labelled from labelSetOf(kind); true exactly when the first button
    // answered it.
    virtual bool ask(const Question &question) = 0;

    // Lets the thread's waiting messages run. Called after every byte the
    // volume reader delivers; an implementation may skip calls to keep cost down.
    virtual void drainMessages() = 0;

    // The whole-number percentage changed; the host shows it. done and total
    // are the counters it was computed from.
    virtual void showProgress(std::int32_t percent, std::int32_t done, std::int32_t total) = 0;

    // How a volume that was opened compared with the package's record.
    enum class VolumeVerdict {
        NoRecord,   // nothing to compare with, or not compared here
        Matches,    // length and hash are the record's
        LengthOnly, // the length is the record's; the system offered no hash
    };
    // A volume was opened for reading; a host that keeps a log writes it down.
    virtual void volumeOpened(std::int32_t /*volume*/, VolumeVerdict /*verdict*/) {}
};

} // namespace orvanta
