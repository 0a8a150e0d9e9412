#pragma once
// The extraction engine's host inside the installer: questions go to the
// message dialog, progress to the bar, and waiting window messages run while
// the engine works.

#include <windows.h>

#include "install/host.h"
#include "ui/ui_session.h"

namespace orvanta::ui {

// Under Wine every PeekMessageA is a round trip to the server (about 20 us,
// far more under emulation); draining after every compressed byte would cost
// some 20 s per MB. Draining at most this often keeps Cancel and repainting
// live at a fraction of that: 40 times a second repaints smoothly, and adds
// at most 25 ms to the time a click takes to be seen.
inline constexpr DWORD DRAIN_INTERVAL_MS = 25;
// Calls of drainMessages between two reads of the clock: a fraction of a
// millisecond of decoding even under emulation.
inline constexpr unsigned DRAIN_CLOCK_CALLS = 256;

class Win32Host : public Host {
public:
    explicit Win32Host(UiSession &session) : session_(session) {}

    bool ask(const Question &question) override;
    // Takes every waiting message of the thread and dispatches it; WM_QUIT is
    // dropped. Skipped when the last drain is less than DRAIN_INTERVAL_MS ago.
    void drainMessages() override;
    void showProgress(std::int32_t percent, std::int32_t done, std::int32_t total) override;

private:
    UiSession &session_;
    bool drainedBefore_ = false;
    DWORD lastDrain_ = 0;
    unsigned callsSinceClock_ = 0;
};

} // namespace orvanta::ui
