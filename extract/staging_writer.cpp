#include "extract/staging_writer.h"

#include <algorithm>

#include "install/progress.h"
#include "platform/platform.h"

namespace orvanta {

StagingWriter::StagingWriter(platform::FileHandle staging, ProgressCounters &progress, Host &host,
                             std::int32_t &keepGoing)
    : handle_(staging), progress_(progress), host_(host), keepGoing_(keepGoing),
      buffer_(STAGING_WRITE_SIZE, 0), next_(buffer_.data()), fastEnd_(next_) {}

StagingWriter::~StagingWriter() {
    close();
}

std::uint32_t StagingWriter::close() {
    if (handle_ == platform::INVALID_FILE)
        return 0;
    const std::uint32_t code = platform::closeFile(handle_);
    handle_ = platform::INVALID_FILE;
    return code;
}

void StagingWriter::store(std::uint8_t *buffer, std::uint16_t count, std::uint16_t &actual) {
    actual = 0;
    if (keepGoing_ == 0)
        return;
    if (count == 0 || count > IO_BLOCK) {
        storeUncommon(buffer, count, actual);
        return;
    }
    // The last condition holds just before the stream's last byte when the
    // progress total has no per-file share (fileUnit 0).
    const std::uint32_t pos = heldInBlock() + 1;
    if (pos > IO_BLOCK || pos + count > IO_BLOCK + 1 ||
        static_cast<std::int64_t>(pos) + gathered_ + progress_.done >= progress_.total) {
        flush();
        if (keepGoing_ == 0)
            return;
    }
    std::memcpy(next_, buffer, count);
    next_ += count;
    actual = count;
    // The common byte may go straight in while the test above would let it
    // through: while heldInBlock() < IO_BLOCK and
    // heldInBlock() + 1 + gathered_ + done < total.
    const std::int64_t room = std::min<std::int64_t>(
        IO_BLOCK, static_cast<std::int64_t>(progress_.total) - gathered_ - progress_.done - 1);
    fastEnd_ = buffer_.data() + gathered_ + std::max<std::int64_t>(room, heldInBlock());
}

void StagingWriter::flush(bool final) {
    const std::uint32_t ended = heldInBlock();
    gathered_ = static_cast<std::uint16_t>(gathered_ + ended); // next_ starts the next block
    if (final || ended != IO_BLOCK || gathered_ + IO_BLOCK > STAGING_WRITE_SIZE)
        writeGathered();
    fastEnd_ = next_; // until store() has looked again
}

void StagingWriter::writeGathered() {
    const std::uint32_t held = gathered_;
    gathered_ = 0;
    next_ = buffer_.data();
    std::uint32_t written = 0;
    if (held > 0) {
        const std::uint32_t result = platform::writeFile(handle_, buffer_.data(), held, written);
        if (result != 0 || written != held) {
            writeError_ = result != 0 ? result : platform::ERR_DISK_FULL;
            keepGoing_ = 0;
            written = std::min(written, held);
        }
    }
    // Block by block, as if each had been written on its own: the same
    // advances, so the same percentages shown. Only the last block can be
    // short; a failed write advances by what it wrote and no further.
    std::uint32_t left = held;
    do {
        const std::uint32_t block = std::min<std::uint32_t>(left, IO_BLOCK);
        const std::uint32_t counted = std::min(block, written);
        advance(progress_, host_, static_cast<std::int32_t>(counted));
        left -= block;
        written -= counted;
        if (counted < block)
            break;
    } while (left > 0);
}

void StagingWriter::storeUncommon(std::uint8_t *buffer, std::uint16_t count,
                                  std::uint16_t &actual) {
    if (count == 0) {
        flush(true);
        return;
    }
    std::uint16_t stored = 0;
    while (stored < count && keepGoing_ != 0) {
        const auto piece =
            static_cast<std::uint16_t>(std::min<std::size_t>(count - stored, IO_BLOCK));
        std::uint16_t took = 0;
        (*this)(buffer + stored, piece, took);
        stored = static_cast<std::uint16_t>(stored + took);
    }
    actual = stored;
}

} // namespace orvanta
