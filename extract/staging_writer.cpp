#include "extract/staging_writer.h"

#include <algorithm>

#include "install/progress.h"
#include "platform/platform.h"

namespace orvanta {

StagingWriter::StagingWriter(InstallState &state, Host &host) : state_(state), host_(host) {
    if (state_.outputBuffer.size() < IO_BUFFER_ALLOCATED)
        state_.outputBuffer.resize(IO_BUFFER_ALLOCATED);
}

void StagingWriter::flush() {
    const std::uint32_t held = state_.outputPos - 1u;
    state_.outputPos = 1;
    std::uint32_t written = 0;
    if (held > 0) {
        const std::uint32_t result =
            platform::writeFile(state_.stagingHandle, state_.outputBuffer.data(), held, written);
        if (result != 0 || written != held) {
            writeError_ = result != 0 ? result : platform::ERR_DISK_FULL;
            state_.keepGoing = 0;
            written = std::min(written, held);
        }
    }
    advance(state_, host_, static_cast<std::int32_t>(written));
}

void StagingWriter::storeUncommon(std::uint8_t *buffer, std::uint16_t count,
                                  std::uint16_t &actual) {
    if (count == 0) {
        flush();
        return;
    }
    std::uint16_t stored = 0;
    while (stored < count && state_.keepGoing != 0) {
        const auto piece =
            static_cast<std::uint16_t>(std::min<std::size_t>(count - stored, IO_BLOCK));
        std::uint16_t took = 0;
        (*this)(buffer + stored, piece, took);
        stored = static_cast<std::uint16_t>(stored + took);
    }
    actual = stored;
}

} // namespace orvanta
