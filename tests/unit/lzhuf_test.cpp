#include "codec/lzhuf_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "codec/lzhuf_encoder.h"
#include "platform/platform.h"
#include "test_support.h"

namespace orvanta {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Serves a byte string; every request is logged as 'R' into a shared event
// log when one is given.
class MemorySource final {
public:
    explicit MemorySource(const Bytes &data, std::string *log = nullptr) : data_(data), log_(log) {}
    void operator()(std::uint8_t *buffer, std::uint16_t count, std::uint16_t &actual) {
        EXPECT_EQ(count, 1);
        ++requests;
        if (log_)
            *log_ += 'R';
        if (pos_ < data_.size()) {
            *buffer = data_[pos_++];
            actual = 1;
        } else {
            actual = 0;
        }
    }
    std::size_t requests = 0;

private:
    const Bytes &data_;
    std::size_t pos_ = 0;
    std::string *log_;
};

// Collects every byte; logs 'W'; can drop the abort flag or throw when it
// receives its n-th byte (1-based).
class RecordingSink final {
public:
    explicit RecordingSink(std::string *log = nullptr) : log_(log) {}
    void operator()(std::uint8_t *buffer, std::uint16_t count, std::uint16_t &actual) {
        EXPECT_EQ(count, 1);
        if (log_)
            *log_ += 'W';
        out.push_back(*buffer);
        actual = 1;
        if (out.size() == abortAt)
            *keepGoing = 0;
        if (out.size() == throwAt)
            throw std::runtime_error("sink failed");
    }
    Bytes out;
    std::size_t abortAt = 0;
    std::int32_t *keepGoing = nullptr;
    std::size_t throwAt = 0;

private:
    std::string *log_;
};

// The same, reached only through the abstract interfaces.
class VirtualSource : public ByteSource {
public:
    explicit VirtualSource(const Bytes &data) : inner_(data) {}
    void operator()(std::uint8_t *buffer, std::uint16_t count, std::uint16_t &actual) override {
        inner_(buffer, count, actual);
    }

private:
    MemorySource inner_;
};

class VirtualSink : public ByteSink {
public:
    void operator()(std::uint8_t *buffer, std::uint16_t count, std::uint16_t &actual) override {
        out.push_back(*buffer);
        actual = count;
    }
    Bytes out;
};

// Offers room for every other match it is asked for, and takes the rest one
// byte at a time.
class ReservingSink final {
public:
    void operator()(std::uint8_t *buffer, std::uint16_t count, std::uint16_t &actual) {
        out.push_back(*buffer);
        actual = count;
    }
    std::uint8_t *reserve(std::uint16_t count) {
        EXPECT_GE(count, MIN_MATCH);
        EXPECT_LE(count, MAX_MATCH);
        if (++offers % 2 == 0)
            return nullptr;
        out.resize(out.size() + count);
        return out.data() + out.size() - count;
    }
    Bytes out;
    std::size_t offers = 0;
};

Bytes vectorFile(const std::string &name) {
    return test::readWholeFile(test::testDataPath("lzhuf\\" + name));
}

std::int32_t vectorLength(const std::string &name) {
    const Bytes text = vectorFile(name + ".len");
    return std::stoi(std::string(text.begin(), text.end()));
}

TEST(LzhufDecoder, ReproducesEveryVector) {
    const struct {
        const char *name;
        bool runsOut; // the stream ends before the requested length is decoded
    } vectors[] = {
        {"empty", false},
        {"one_byte", false},
        {"hello3", false},
        {"long_run", false},
        {"random_200k", false},
        {"words_lazy", false},
        {"period_4095", false},
        {"elf_300k", false},
        {"overrun", false},
        {"first_match_spaces", false},
        {"unwritten_ring_cell", false},
        {"position_4095", false},
        {"no_input", true},
        {"truncated", true},
    };
    for (const auto &v : vectors) {
        SCOPED_TRACE(v.name);
        const Bytes stream = vectorFile(std::string(v.name) + ".lz");
        const Bytes expected = vectorFile(std::string(v.name) + ".out");
        const std::int32_t length = vectorLength(v.name);
        const std::int32_t go = 1;

        MemorySource source(stream);
        RecordingSink sink;
        const std::uint64_t consumed = decode(length, source, sink, go);
        EXPECT_EQ(sink.out, expected);
        EXPECT_EQ(consumed > 8 * stream.size(), v.runsOut) << consumed << " bits";
        // Never more than the refill rule needs: at most two bytes beyond the
        // bits actually used.
        EXPECT_LE(source.requests * 8, consumed + 16);

        VirtualSource virtualSource(stream);
        VirtualSink virtualSink;
        ByteSource &abstractSource = virtualSource;
        ByteSink &abstractSink = virtualSink;
        EXPECT_EQ(decode(length, abstractSource, abstractSink, go), consumed);
        EXPECT_EQ(virtualSink.out, expected);

        MemorySource reservedSource(stream);
        ReservingSink reservingSink;
        EXPECT_EQ(decode(length, reservedSource, reservingSink, go), consumed);
        EXPECT_EQ(reservingSink.out, expected);
    }
}

// Requests ('R') and handed bytes ('W') in the order they happen.
TEST(LzhufDecoder, AsksForInputOnlyWhenABitIsNeeded) {
    const struct {
        const char *what;
        Bytes stream;
        std::int32_t length;
        std::int32_t keepGoing;
        const char *events;
    } cases[] = {
        {"length 0 reads nothing", {0x04}, 0, 1, ""},
        {"abort flag 0 on entry", {0x04}, 5, 0, ""},
        // 'x' has an 8-bit code at the start (00000100): the first bit fills
        // the empty buffer with two bytes, and the second byte keeps it above
        // eight bits to the end of the symbol.
        {"8-bit first code", {0x04, 0x00}, 1, 1, "RRW"},
        // 'h' has a 9-bit code (111110100): its ninth bit needs a third byte.
        {"9-bit first code", {0xFA, 0x00, 0x00}, 1, 1, "RRRW"},
        // hello3: h e l l o ' ' as literals, then one match of 11.
        {"literals then a match", vectorFile("hello3.lz"), 17, 1, "RRRWRWRWRWRWRRWWWWWWWWWWWW"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string log;
        MemorySource source(c.stream, &log);
        RecordingSink sink(&log);
        decode(c.length, source, sink, c.keepGoing);
        EXPECT_EQ(log, c.events);
    }
}

// A byte is fetched only when a bit is about to be read with eight or fewer
// held, so after the last read of a symbol between 8 and 15 bits are held,
// never more (fetched early) and never fewer (fetched late). Decoding every
// prefix length ends once after each symbol.
TEST(LzhufDecoder, HoldsEightToFifteenBitsAfterEverySymbol) {
    for (const char *name : {"elf_300k", "words_lazy", "truncated"}) {
        SCOPED_TRACE(name);
        const Bytes stream = vectorFile(std::string(name) + ".lz");
        const std::int32_t go = 1;
        for (std::int32_t length = 1; length <= 2000; ++length) {
            MemorySource source(stream);
            RecordingSink sink;
            const std::uint64_t consumed = decode(length, source, sink, go);
            const std::uint64_t held = 8 * source.requests - consumed;
            if (held < 8 || held > 15) {
                ADD_FAILURE() << "length " << length << ": " << held << " bits held";
                break;
            }
        }
    }
}

TEST(LzhufDecoder, AbortIsSeenBetweenSymbolsOnly) {
    const Bytes overrun = vectorFile("overrun.lz"); // 'x', then position 0 length 60
    const Bytes hello = vectorFile("hello3.lz");
    const struct {
        const char *what;
        const Bytes &stream;
        std::size_t abortAt; // sink call that drops the flag
        std::size_t expectedBytes;
    } cases[] = {
        {"dropped on a literal", hello, 3, 3},
        {"dropped on the first byte of a match", overrun, 2, 61},
        {"dropped inside a match", hello, 9, 17},
        {"dropped on the last byte of a match", hello, 17, 17},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::int32_t flag = 1;
        MemorySource source(c.stream);
        RecordingSink sink;
        sink.keepGoing = &flag;
        sink.abortAt = c.abortAt;
        // The length alone would let the decoder run on through zero bits.
        decode(1000, source, sink, flag);
        EXPECT_EQ(sink.out.size(), c.expectedBytes);
    }
}

TEST(LzhufDecoder, OnlyAnActualOfOneDeliversTheByte) {
    // A source that fills the buffer yet reports anything but 1 reads as zero
    // bits, exactly like a source with nothing left.
    const Bytes silent = vectorFile("no_input.out");
    for (std::uint16_t reported : {0, 2, 0xFFFF}) {
        SCOPED_TRACE(reported);
        auto source = [reported](std::uint8_t *buffer, std::uint16_t, std::uint16_t &actual) {
            *buffer = 0xA5;
            actual = reported;
        };
        RecordingSink sink;
        const std::int32_t go = 1;
        decode(vectorLength("no_input"), source, sink, go);
        EXPECT_EQ(sink.out, silent);
    }
}

TEST(LzhufDecoder, CallbackExceptionsPassThrough) {
    // The sanitizer build would report the tables if they leaked here.
    const Bytes stream = vectorFile("words_lazy.lz");
    MemorySource source(stream);
    RecordingSink sink;
    sink.throwAt = 5000;
    const std::int32_t go = 1;
    EXPECT_THROW(decode(100000, source, sink, go), std::runtime_error);
    EXPECT_EQ(sink.out.size(), 5000u);

    auto failingSource = [](std::uint8_t *, std::uint16_t, std::uint16_t &) {
        throw ElzhException("volume gone");
    };
    RecordingSink quiet;
    EXPECT_THROW(decode(10, failingSource, quiet, go), ElzhException);
    EXPECT_TRUE(quiet.out.empty());
}

// Words drawn with a skewed distribution, with line breaks: compressible in
// the way prose and source code are.
Bytes text(std::size_t size, std::uint32_t seed) {
    static const char *const words[] = {
        "the",    "installer", "copies", "files",  "into",  "a",       "directory", "and",
        "each",   "volume",    "holds",  "part",   "of",    "stream",  "while",     "user",
        "waits;", "progress",  "bar",    "moves",  "from",  "left",    "to",        "right,",
        "when",   "done",      "it",     "offers", "start", "program", "folder",    "shortcuts",
    };
    std::mt19937 random(seed);
    std::string out;
    while (out.size() < size) {
        const std::size_t word = std::min(random() % 32, random() % 32);
        out += words[word];
        out += random() % 11 == 0 ? "\n" : " ";
    }
    out.resize(size);
    return Bytes(out.begin(), out.end());
}

Bytes runs(std::size_t size) {
    Bytes bytes;
    for (std::size_t run = 0; bytes.size() < size; ++run)
        bytes.insert(bytes.end(), 1 + (run * 7919) % 5000,
                     static_cast<std::uint8_t>(run % 3 ? 0 : 'A' + run % 26));
    bytes.resize(size);
    return bytes;
}

// The first megabyte of this test program: machine code, tables and strings
// of whatever platform runs it.
Bytes executable() {
    Bytes bytes = test::readWholeFile(platform::moduleFileName());
    if (bytes.size() > (1u << 20))
        bytes.resize(1u << 20);
    return bytes;
}

Bytes decodeAll(const Bytes &stream, std::size_t length, std::uint64_t *consumed = nullptr) {
    MemorySource source(stream);
    RecordingSink sink;
    const std::int32_t go = 1;
    const std::uint64_t bits = decode(static_cast<std::int32_t>(length), source, sink, go);
    if (consumed)
        *consumed = bits;
    return sink.out;
}

TEST(LzhufEncoder, RoundTripsThroughTheDecoder) {
    const struct {
        const char *what;
        Bytes input;
        double maxRatio; // compressed size / input size it must not exceed
    } cases[] = {
        {"empty", {}, 0},
        {"one byte", {0x42}, 2.0},
        {"spaces only: matches into the initial ring", Bytes(60, ' '), 0.05},
        {"zeros: one byte repeated by overlapping matches", Bytes(100000, 0), 0.03},
        {"runs of varying lengths", runs(200000), 0.05},
        {"random bytes: literals only, many rebuilds", test::randomBytes(300000, 7), 1.01},
        {"text, past the window many times", text(600000, 11), 0.40},
        {"an executable", executable(), 0.80},
        {"a period just inside the window",
         [] {
             Bytes period = test::randomBytes(4095, 3);
             Bytes bytes;
             for (int i = 0; i < 10; ++i)
                 bytes.insert(bytes.end(), period.begin(), period.end());
             return bytes;
         }(),
         0.15},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t sizes[2] = {};
        for (const auto level : {LzhufEncoder::Level::Best, LzhufEncoder::Level::Fast}) {
            SCOPED_TRACE(level == LzhufEncoder::Level::Best ? "best" : "fast");
            const Bytes stream = lzhufEncode(c.input.data(), c.input.size(), level);
            sizes[level == LzhufEncoder::Level::Best ? 0 : 1] = stream.size();
            std::uint64_t consumed = 0;
            Bytes decoded = decodeAll(stream, c.input.size(), &consumed);
            // A final match may run past the length only in streams that were
            // cut short; ours end exactly.
            EXPECT_EQ(decoded.size(), c.input.size());
            EXPECT_TRUE(decoded == c.input);
            // Every byte of the stream is needed, and only the padding of the
            // last one is left over.
            EXPECT_LE(consumed, 8 * stream.size());
            EXPECT_GT(consumed + 8, 8 * stream.size());
            EXPECT_LE(static_cast<double>(stream.size()),
                      c.maxRatio * static_cast<double>(c.input.size()))
                << stream.size() << " bytes";
        }
        // On compressible input of some length the shortest-path parse does
        // not lose to the lookahead.
        if (c.input.size() >= 100000 && c.maxRatio < 1) {
            EXPECT_LE(sizes[0], sizes[1]);
        }
    }
}

TEST(LzhufEncoder, StreamsInAnyPiecesAlike) {
    // Long enough for the window to slide through the encoder's buffer.
    Bytes input = text(350000, 5);
    const Bytes binary = test::randomBytes(50000, 9);
    input.insert(input.begin() + 200000, binary.begin(), binary.end());
    for (const auto level : {LzhufEncoder::Level::Best, LzhufEncoder::Level::Fast}) {
        SCOPED_TRACE(level == LzhufEncoder::Level::Best ? "best" : "fast");
        const Bytes whole = lzhufEncode(input.data(), input.size(), level);
        for (std::size_t piece : {1u, 7u, 4093u, 65537u, 300001u}) {
            SCOPED_TRACE(piece);
            Bytes stream;
            LzhufEncoder encoder(
                [&](const std::uint8_t *data, std::size_t size) {
                    stream.insert(stream.end(), data, data + size);
                },
                level);
            for (std::size_t at = 0; at < input.size(); at += piece)
                encoder.write(input.data() + at, std::min(piece, input.size() - at));
            encoder.finish();
            EXPECT_TRUE(stream == whole);
            EXPECT_EQ(encoder.bytesIn(), input.size());
            EXPECT_EQ(encoder.bytesOut(), whole.size());
            encoder.finish(); // a second finish adds nothing
            EXPECT_EQ(encoder.bytesOut(), whole.size());
        }
        EXPECT_TRUE(decodeAll(whole, input.size()) == input);
    }
}

TEST(LzhufEncoder, ConsumedBitsTellATruncatedStream) {
    const Bytes input = text(50000, 21);
    const Bytes stream = lzhufEncode(input.data(), input.size());
    for (std::size_t cut : {std::size_t{0}, std::size_t{1}, stream.size() / 2, stream.size() - 1}) {
        SCOPED_TRACE(cut);
        const Bytes shortStream(stream.begin(), stream.end() - static_cast<std::ptrdiff_t>(cut));
        std::uint64_t consumed = 0;
        const Bytes decoded = decodeAll(shortStream, input.size(), &consumed);
        EXPECT_GE(decoded.size(), input.size()); // never ends early
        EXPECT_EQ(consumed > 8 * shortStream.size(), cut > 0);
    }
}

} // namespace
} // namespace orvanta
