#pragma once
// The run's decode: the stream from the volumes into the staging file.

#include <cstdint>

#include "extract/staging_writer.h"
#include "extract/volume_reader.h"

namespace orvanta {

// decode() of the LZHUF stream with reader as its source and writer as its
// sink, then the writer's final flush. Built for speed in every build: the
// installation spends most of its time here.
void decodeToStaging(std::int32_t outputLength, VolumeReader &reader, StagingWriter &writer,
                     const std::int32_t &keepGoing);

} // namespace orvanta
