#pragma once
// The decoder's byte sink: gathers the decoded stream in 2048-byte blocks and
// appends them to the staging file, advancing the progress by every block.

#include <cstdint>
#include <cstring>
#include <vector>

#include "install/host.h"
#include "install/install_state.h"
#include "install/progress.h"
#include "platform/platform.h"

namespace orvanta {

// Bytes of whole blocks gathered before they are written to the staging file
// in one call. The blocks, the file's content and the progress advances
// (one per block, in order) do not depend on it: only the number of writes
// does, and the progress of gathered blocks moves when they are written. A
// multiple of IO_BLOCK, and below 2^16 for the 16-bit position.
inline constexpr std::size_t STAGING_WRITE_SIZE = 16 * IO_BLOCK;

// Writes to the staging file it was given, which it owns from then on, from
// its own buffer. Does nothing while the abort flag is 0. A write that fails
// or comes short clears the abort flag and keeps its error code, so that a
// full disk ends the run at that write.
class StagingWriter final {
public:
    // keepGoing is the run's abort flag; progress advances by every block.
    StagingWriter(platform::FileHandle staging, ProgressCounters &progress, Host &host,
                  std::int32_t &keepGoing);
    ~StagingWriter();
    StagingWriter(const StagingWriter &) = delete;
    StagingWriter &operator=(const StagingWriter &) = delete;

    // Closes the staging file; 0 or the system's code. Once closed it stays
    // closed.
    std::uint32_t close();
    platform::FileHandle handle() const { return handle_; }

    // count 1..2048 stores that many bytes (the decoder hands over one at a
    // time); count 0 is the final flush. actual is the number stored.
    void operator()(std::uint8_t *buffer, std::uint16_t count, std::uint16_t &actual) {
        actual = 0;
        if (keepGoing_ == 0)
            return;
        if (count == 0 || count > IO_BLOCK) {
            storeUncommon(buffer, count, actual);
            return;
        }
        // The last condition holds just before the stream's last byte when
        // the progress total has no per-file share (fileUnit 0).
        if (pos_ > IO_BLOCK || pos_ + count > IO_BLOCK + 1 ||
            static_cast<std::int64_t>(pos_) + gathered_ + progress_.done >= progress_.total) {
            flush();
            if (keepGoing_ == 0)
                return;
        }
        std::memcpy(&buffer_[gathered_ + pos_ - 1u], buffer, count);
        pos_ = static_cast<std::uint16_t>(pos_ + count);
        actual = count;
    }

    // 0, or the Windows error code of the write that failed (ERR_DISK_FULL
    // for one that came short without an error).
    std::uint32_t writeError() const { return writeError_; }

private:
    // Ends the block being filled: a whole one is gathered, and written when
    // no other whole block fits behind it; a short one (the stream's end) is
    // written at once, with the blocks gathered before it, as is everything
    // at the final flush.
    void flush(bool final = false);
    // Writes the gathered blocks, empties the buffer and advances by each
    // block, as far as the write went.
    void writeGathered();
    // The final flush, and counts above one block taken in block-sized pieces.
    void storeUncommon(std::uint8_t *buffer, std::uint16_t count, std::uint16_t &actual);

    platform::FileHandle handle_;
    ProgressCounters &progress_;
    Host &host_;
    std::int32_t &keepGoing_;
    std::vector<std::uint8_t> buffer_;
    std::uint16_t gathered_ = 0; // bytes of the blocks ended and not yet written
    std::uint16_t pos_ = 1;      // 1-based next free position in the block being filled
    std::uint32_t writeError_ = 0;
};

} // namespace orvanta
