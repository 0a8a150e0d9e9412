// The decoder on any stream: it must produce exactly the bytes, and ask the
// source for exactly the bytes, that a plain step-by-step decoder does, and
// stay inside its tables whatever the input.

#include <cstddef>
#include <cstdint>

#include "codec/lzhuf_decoder.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/lzhuf_reference.h"

using namespace orvanta;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 3)
        return 0;
    const std::int32_t length = fuzz::decodeLength(data, size);
    const std::uint8_t *const stream = data + 3;
    const std::size_t streamSize = size - 3;

    const fuzz::ReferenceResult expected = fuzz::referenceDecode(length, stream, streamSize);

    std::uint64_t requests = 0;
    std::uint64_t produced = 0;
    bool sameBytes = true;
    auto source = [&](std::uint8_t *buffer, std::uint16_t count, std::uint16_t &actual) {
        fuzz::check(count == 1, "the decoder asked for more than one byte");
        actual = requests < streamSize ? 1 : 0;
        if (actual == 1)
            *buffer = stream[requests];
        ++requests;
    };
    auto sink = [&](std::uint8_t *buffer, std::uint16_t count, std::uint16_t &actual) {
        fuzz::check(count == 1, "the decoder handed over more than one byte");
        if (produced >= expected.output.size() || expected.output[produced] != *buffer)
            sameBytes = false;
        ++produced;
        actual = 0; // the decoder must not care
    };
    const std::int32_t going = 1;
    const std::uint64_t bitsUsed = decode(length, source, sink, going);

    fuzz::check(sameBytes && produced == expected.output.size(),
                "output differs from the step-by-step decoder");
    fuzz::check(requests == expected.requests, "source requests differ from the 16-bit refill");
    fuzz::check(produced >= static_cast<std::uint64_t>(length) &&
                    produced < static_cast<std::uint64_t>(length) + MAX_MATCH,
                "output length outside [length, length + 59]");
    // Bits held but not used never exceed what a 16-bit buffer can hold.
    fuzz::check(bitsUsed <= requests * 8 && requests * 8 - bitsUsed <= 16,
                "bit accounting does not match the requests");
    return 0;
}
