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
    // progress.total is fixed before the first byte.
    void operator()(std::uint8_t *buffer, std::uint16_t count, std::uint16_t &actual) {
        // The decoder's byte, with room in the block and short of the
        // stream's last byte: nothing to decide but where it goes. The
        // decoder hands over every byte of the stream this way, so this is
        // all the writer costs it most of the time.
        if (count == 1 && next_ < fastEnd_ && keepGoing_ != 0) {
            *next_++ = *buffer;
            actual = 1;
            return;
        }
        store(buffer, count, actual);
    }
    // Room for the count bytes of a match, written by the decoder itself,
    // when each of them would take the common way above; nullptr otherwise.
    std::uint8_t *reserve(std::uint16_t count) {
        if (keepGoing_ == 0 || fastEnd_ - next_ < count)
            return nullptr;
        std::uint8_t *at = next_;
        next_ += count;
        return at;
    }

    // 0, or the Windows error code of the write that failed (ERR_DISK_FULL
    // for one that came short without an error).
    std::uint32_t writeError() const { return writeError_; }

private:
    // Everything but the common byte: a block ended, the stream's last byte,
    // other counts, the abort flag at 0.
    void store(std::uint8_t *buffer, std::uint16_t count, std::uint16_t &actual);
    // Bytes of the block being filled.
    std::uint32_t heldInBlock() const {
        return static_cast<std::uint32_t>(next_ - (buffer_.data() + gathered_));
    }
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
    std::uint8_t *next_;         // next free byte, in the block being filled
    // The common byte goes straight to next_ while next_ is below this: the
    // block's end, or the stream's last byte, whichever comes first; set by
    // store(), and at first at next_, so that the first byte goes there too.
    std::uint8_t *fastEnd_;
    std::uint32_t writeError_ = 0;
};

} // namespace orvanta
