#pragma once
// The decoder's byte sink: gathers the decoded stream in 2048-byte blocks and
// appends them to the staging file, advancing the progress by every block.

#include <cstdint>
#include <cstring>

#include "install/host.h"
#include "install/install_state.h"

namespace orvanta {

// Writes to state.stagingHandle from state.outputBuffer (outputPos is the
// 1-based next free position; the run sets it to 1). Does nothing while the
// abort flag is 0. A write that fails or comes short clears the abort flag
// and keeps its error code, so that a full disk ends the run at once.
class StagingWriter final {
public:
    StagingWriter(InstallState &state, Host &host);

    // count 1..2048 stores that many bytes (the decoder hands over one at a
    // time); count 0 is the final flush. actual is the number stored.
    void operator()(std::uint8_t *buffer, std::uint16_t count, std::uint16_t &actual) {
        actual = 0;
        if (state_.keepGoing == 0)
            return;
        if (count == 0 || count > IO_BLOCK) {
            storeUncommon(buffer, count, actual);
            return;
        }
        // The last condition holds just before the stream's last byte when
        // the progress total has no per-file share (fileUnit 0).
        if (state_.outputPos > IO_BLOCK || state_.outputPos + count > IO_BLOCK + 1 ||
            static_cast<std::int64_t>(state_.outputPos) + state_.progressDone >=
                state_.progressTotal) {
            flush();
            if (state_.keepGoing == 0)
                return;
        }
        std::memcpy(&state_.outputBuffer[state_.outputPos - 1u], buffer, count);
        state_.outputPos = static_cast<std::uint16_t>(state_.outputPos + count);
        actual = count;
    }

    // 0, or the Windows error code of the write that failed (ERR_DISK_FULL
    // for one that came short without an error).
    std::uint32_t writeError() const { return writeError_; }

private:
    // Writes the held bytes, empties the buffer and advances by what was written.
    void flush();
    // The final flush, and counts above one block taken in block-sized pieces.
    void storeUncommon(std::uint8_t *buffer, std::uint16_t count, std::uint16_t &actual);

    InstallState &state_;
    Host &host_;
    std::uint32_t writeError_ = 0;
};

} // namespace orvanta
