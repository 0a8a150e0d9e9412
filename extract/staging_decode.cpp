/*
 * Decodes the volumes' stream into the staging file; the closing zero-count call writes out blocks
 * still held in memory.
 */
#include "extract/staging_decode.h"

#include "codec/lzhuf_decoder.h"

namespace orvanta {

void decodeToStaging(std::int32_t outputLength, VolumeReader &reader, StagingWriter &writer,
                     const std::int32_t &keepGoing) {
    decode(outputLength, reader, writer, keepGoing);
    std::uint8_t unused = 0;
    std::uint16_t actual = 0;
    writer(&unused, 0, actual);
}

} // namespace orvanta
