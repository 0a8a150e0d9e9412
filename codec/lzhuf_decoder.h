#pragma once
// LZHUF decoding: LZSS over a 4096-byte ring with an adaptive Huffman code for
// literals and match lengths and a fixed prefix code for match positions.
//
// The decoder pulls its input one byte at a time from a source and pushes its
// output one byte at a time into a sink. Source and sink are any callables of
// the form
//     void (std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actual)
// so that concrete final classes are inlined into the decoding loop;
// ByteSource and ByteSink are the abstract forms for callers that need them.
// A sink may also offer
//     std::uint8_t* reserve(std::uint16_t count)
// for a match: room where the decoder writes the count bytes itself, taken as
// count calls with one byte each would have taken them; nullptr where that
// would differ, and the bytes are then handed over one at a time.

#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

#include "codec/lzhuf_model.h"

namespace orvanta {

// Carries a text that outlives it (the decoder's own are literals). Not a
// std::runtime_error: that class's constructors bring libstdc++'s
// reference-counted string into setup.exe, about 45 KB of it.
class ElzhException : public std::exception {
public:
    explicit ElzhException(const char *message) noexcept : message_(message) {}
    const char *what() const noexcept override { return message_; }

private:
    const char *message_;
};

inline constexpr const char *LZH_NO_MEMORY = "LZH : Cannot get memory for dictionary tables";
// Releasing the tables cannot fail here; the text stays for callers that map
// the decoder's messages.
inline constexpr const char *LZH_FREE_FAILED = "LZH : Error freeing memory for dictionary tables";

// Places up to count bytes in buffer and reports in actual how many it
// delivered. The decoder always asks for one and takes the byte only when
// actual is exactly 1; anything else reads as a zero byte.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual void operator()(std::uint8_t *buffer, std::uint16_t count, std::uint16_t &actual) = 0;
};

// Takes count bytes from buffer and reports in actual how many it took. The
// decoder always hands over one and never looks at actual.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void operator()(std::uint8_t *buffer, std::uint16_t count, std::uint16_t &actual) = 0;
};

namespace lzhuf_detail {

template <class Sink, class = void> struct Reserves : std::false_type {};
template <class Sink>
struct Reserves<Sink, std::void_t<decltype(std::declval<Sink &>().reserve(std::uint16_t{}))>>
    : std::true_type {};

// The top levels of the code tree change rarely: most exchanges happen near
// the leaves. A table over the first TOP_BITS bits of a code gives the
// positions a walk from the root would pass, so that the walk can skip the
// levels whose bits are already in the bit buffer.
inline constexpr int TOP_BITS = 5;

struct TopEntry {
    std::int16_t path[8]; // TOP_BITS used; padded for a single wide copy
    std::uint8_t levels;  // TOP_BITS, or fewer when a leaf comes first
};

struct DecoderTables {
    LzhufModel model;
    std::uint8_t ring[RING_SIZE];
    TopEntry top[1 << TOP_BITS];
    std::int16_t watchedList[1 << TOP_BITS]; // positions marked in model.watched
    int watchedCount = 0;

    // Rebuilt whenever the model reports that a position it depends on moved.
    // Depth first over the top levels: each node is visited once, and a leaf
    // above full depth fills the run of entries that share its prefix.
    void refreshTop() {
        for (int i = 0; i < watchedCount; ++i)
            model.watched[watchedList[i]] = 0;
        watchedCount = 0;

        struct Pending {
            int position;
            int depth; // of the node at position, the root's children being 1
            int prefix;
        };
        Pending stack[2 * TOP_BITS];
        int pending = 0;
        std::int16_t path[TOP_BITS];
        const int first = model.child[ROOT];
        stack[pending++] = {first + 1, 1, 1};
        stack[pending++] = {first, 1, 0};
        while (pending > 0) {
            const Pending node = stack[--pending];
            path[node.depth - 1] = static_cast<std::int16_t>(node.position);
            const int below = model.child[node.position];
            if (below < NODE_COUNT && node.depth < TOP_BITS) {
                model.watched[node.position] = 1;
                watchedList[watchedCount++] = static_cast<std::int16_t>(node.position);
                stack[pending++] = {below + 1, node.depth + 1, node.prefix * 2 + 1};
                stack[pending++] = {below, node.depth + 1, node.prefix * 2};
                continue;
            }
            if (below >= NODE_COUNT && node.depth < TOP_BITS) {
                model.watched[node.position] = 1;
                watchedList[watchedCount++] = static_cast<std::int16_t>(node.position);
            }
            TopEntry entry{};
            for (int t = 0; t < node.depth; ++t)
                entry.path[t] = path[t];
            entry.levels = static_cast<std::uint8_t>(node.depth);
            const int run = 1 << (TOP_BITS - node.depth);
            for (int i = 0; i < run; ++i)
                top[node.prefix * run + i] = entry;
        }
        model.watchedChanged = false;
    }
};

// Most significant bit first. The valid bits sit at the top of a 32-bit word;
// a byte is requested exactly when a read starts with eight or fewer bits held,
// as a 16-bit buffer refilled byte by byte would, so that the source sees the
// same requests at the same moments whatever the width of this word.
template <class Source> class BitInput {
public:
    explicit BitInput(Source &source) : source_(source) {}

    unsigned readBit() {
        fill(9);
        const unsigned bit = bits_ >> 31;
        bits_ <<= 1;
        --count_;
        return bit;
    }

    unsigned readByte() {
        fill(9);
        const unsigned byte = bits_ >> 24;
        bits_ <<= 8;
        count_ -= 8;
        return byte;
    }

    // Same requests as `width` calls of readBit (1 <= width <= 8); no output
    // happens between them, so only their number matters.
    unsigned readBits(unsigned width) {
        fill(width + 8);
        const unsigned value = bits_ >> (32 - width);
        bits_ <<= width;
        count_ -= width;
        return value;
    }

    // Walks the code tree from the root to a leaf, noting the positions it
    // passes in path; returns how many. The levels whose bits are already
    // held come from the table of the top of the tree; the rest are walked
    // one bit at a time, each with the refill a lone bit would have.
    int readSymbol(const std::int16_t *child, const TopEntry *top, std::int16_t *path) {
        fill(9);
        const std::uint32_t held = bits_;
        const TopEntry *entry = &top[held >> (32 - TOP_BITS)];
        const unsigned spare = count_ - 8;
        unsigned levels = entry->levels;
        if (levels <= spare) {
            bits_ <<= levels;
            count_ -= levels;
        } else {
            // The entry went by bits not fetched yet. Take the ones held, fetch
            // the byte that the next lone bit would, and look again with the
            // real bits: the first levels stay the same.
            bits_ <<= spare;
            count_ -= spare;
            fill(9);
            const unsigned rest = TOP_BITS - spare;
            entry = &top[((held >> (32 - spare)) << rest) | (bits_ >> (32 - rest))];
            levels = entry->levels;
            bits_ <<= levels - spare;
            count_ -= levels - spare;
        }
        std::memcpy(path, entry->path, sizeof entry->path);
        int depth = static_cast<int>(levels);
        int n = child[path[depth - 1]];
        while (n < NODE_COUNT) {
            if (count_ <= 8)
                fill(9);
            const int position = n + static_cast<int>(bits_ >> 31);
            bits_ <<= 1;
            --count_;
            path[depth++] = static_cast<std::int16_t>(position);
            n = child[position];
        }
        return depth;
    }

    // Bits taken from the source so far minus the bits still held.
    std::uint64_t consumedBits() const { return requested_ * 8 - count_; }

private:
    void fill(unsigned need) {
        while (count_ < need) {
            std::uint8_t byte = 0;
            std::uint16_t actual = 0;
            source_(&byte, 1, actual);
            const std::uint32_t value = actual == 1 ? byte : 0;
            bits_ |= value << (24 - count_);
            count_ += 8;
            ++requested_;
        }
    }

    Source &source_;
    std::uint32_t bits_ = 0;
    unsigned count_ = 0;
    std::uint64_t requested_ = 0;
};

} // namespace lzhuf_detail

// Produces outputLength bytes (more when the last match runs past it, by at
// most MAX_MATCH - 1) while keepGoing stays non-zero; both are consulted
// between symbols only, so a match is always copied whole. Input that runs
// out reads as zero bits: the decoder never ends early. Returns the number of
// input bits the decoded symbols used; more than eight times the stream's
// length means the stream ran out before the output was complete.
//
// Ring cells that the stream copies before the first write hold spaces in
// 0..RING_START-1 and zeros in RING_START..RING_SIZE-1.
//
// Throws ElzhException with LZH_NO_MEMORY when its tables cannot be
// allocated; exceptions from the callbacks pass through. Each call owns its
// tables and releases them on every way out.
template <class Source, class Sink>
std::uint64_t decode(std::int32_t outputLength, Source &source, Sink &sink,
                     const std::int32_t &keepGoing) {
    std::unique_ptr<lzhuf_detail::DecoderTables> tables(new (std::nothrow)
                                                            lzhuf_detail::DecoderTables);
    if (!tables)
        throw ElzhException(LZH_NO_MEMORY);

    LzhufModel &model = tables->model;
    std::uint8_t *const ring = tables->ring;
    model.init();
    for (int i = 0; i < RING_START; ++i)
        ring[i] = ' ';
    for (int i = RING_START; i < RING_SIZE; ++i)
        ring[i] = 0;

    lzhuf_detail::BitInput<Source> input(source);
    std::int16_t path[SYMBOL_COUNT]; // no leaf lies deeper than SYMBOL_COUNT - 1
    unsigned r = RING_START;
    std::int32_t count = 0;
    while (count < outputLength && keepGoing != 0) {
        if (model.watchedChanged)
            tables->refreshTop();
        const int depth = input.readSymbol(model.child, tables->top, path);
        const int symbol = model.child[path[depth - 1]] - NODE_COUNT;
        std::uint16_t taken = 0;
        if (symbol < 256) {
            const std::uint8_t byte = static_cast<std::uint8_t>(symbol);
            std::uint8_t handed = byte;
            sink(&handed, 1, taken);
            ring[r] = byte;
            r = (r + 1) & (RING_SIZE - 1);
            ++count;
        } else {
            unsigned b = input.readByte();
            const unsigned upper = positionUpper[b];
            b = (b << (positionBits[b] - 2)) | input.readBits(positionBits[b] - 2u);
            const unsigned position = (upper << 6) | (b & 0x3F);
            unsigned from = (r - position - 1) & (RING_SIZE - 1);
            const int length = symbol - 256 + MIN_MATCH;
            std::uint8_t *out = nullptr;
            if constexpr (lzhuf_detail::Reserves<Sink>::value)
                out = sink.reserve(static_cast<std::uint16_t>(length));
            // Each byte is stored before the next one is fetched: a match may
            // overlap itself.
            if (out != nullptr) {
                for (int k = 0; k < length; ++k) {
                    const std::uint8_t byte = ring[from];
                    *out++ = byte;
                    ring[r] = byte;
                    r = (r + 1) & (RING_SIZE - 1);
                    from = (from + 1) & (RING_SIZE - 1);
                }
            } else {
                for (int k = 0; k < length; ++k) {
                    const std::uint8_t byte = ring[from];
                    std::uint8_t handed = byte;
                    sink(&handed, 1, taken);
                    ring[r] = byte;
                    r = (r + 1) & (RING_SIZE - 1);
                    from = (from + 1) & (RING_SIZE - 1);
                }
            }
            count += length;
        }
        // Counted after the output: the model does not shape it, and the
        // processor can overlap the two.
        model.updateAlong(path, depth);
    }
    return input.consumedBits();
}

} // namespace orvanta
