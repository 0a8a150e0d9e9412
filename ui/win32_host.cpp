#include "ui/win32_host.h"

#include "install/progress.h"
#include "ui/message_dialog.h"

namespace orvanta::ui {

bool Win32Host::ask(const Question &question) {
    return askMessage(session_, question);
}

void Win32Host::drainMessages() {
    // Called for every compressed byte: the clock is read every
    // DRAIN_CLOCK_CALLS calls only.
    if (drainedBefore_ && ++callsSinceClock_ < DRAIN_CLOCK_CALLS)
        return;
    callsSinceClock_ = 0;
    const DWORD now = GetTickCount();
    // Unsigned difference: correct across the tick count's wrap.
    if (drainedBefore_ && now - lastDrain_ < DRAIN_INTERVAL_MS)
        return;
    drainedBefore_ = true;
    lastDrain_ = now;

    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT)
            continue;
        // The dialog's own keys (Escape for Cancel, Tab, Space on the
        // button) work during the run as they do in its modal loop.
        HWND progress = session_.progressDialog;
        if (progress && IsDialogMessageA(progress, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void Win32Host::showProgress(std::int32_t percent, std::int32_t done, std::int32_t total) {
    if (total <= 0)
        return;
    session_.bar.paint(percent, progressFill(done, total, session_.bar.geometry().barWidth));
}

} // namespace orvanta::ui
