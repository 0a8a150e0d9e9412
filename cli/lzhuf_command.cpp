// orvanta lzhuf encode IN OUT / decode IN OUT --size N [--allow-short]: the
// raw codec, without a package around it. OUT is written under a temporary
// name beside it and renamed into place only when it is complete.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/package_support.h"
#include "codec/lzhuf_decoder.h"
#include "codec/lzhuf_encoder.h"
#include "platform/platform.h"
#include "platform/temporary_file.h"

namespace orvanta::cli {

namespace {

// Turns a file into a raw LZHUF stream and back. Parsing fills a CodecArguments, then a callback
// runs runEncode() or runDecode() and stores the status for main. Encoding pushes blocks from
// InputFile through the encoder, whose output goes to OutputFile. Decoding runs the other way
// round: decode() pulls single bytes from StreamSource and pushes single bytes into StreamSink,
// and both share one flag that a failed read or write clears. OutputFile::commit() must come last,
// after every check, because it puts the result under the real name.
constexpr std::uint32_t IO_CHUNK = 1 << 16;

// Each subcommand has its own instance: encode reads fast, decode reads size and allowShort.
struct CodecArguments {
    std::string input;
    std::string output;
    std::int64_t size = -1;
    bool allowShort = false;
    bool fast = false;
};

// Never returns, so callers need no path after it; the message starts with the file name as it was
// given.
[[noreturn]] void fail(const std::string &shown, const std::string &problem,
                       int status = EXIT_FAILURE_GENERAL) {
    throw CommandError{shown + ": " + problem, status};
}

class InputFile {
public:
    explicit InputFile(const std::string &shown) : shown_(shown) {
        const std::uint32_t code =
            platform::openFile(userPath(shown), platform::Access::Read, platform::Share::Read,
                               platform::Disposition::OpenExisting, handle_);
        if (code != 0)
            fail(shown, "cannot open (" + platform::systemErrorText(code) + ")");
    }
    // Runs only when the constructor finished, so a failed open does not reach it.
    ~InputFile() { platform::closeFile(handle_); }
    // A copy would close the same handle a second time.
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    // Fewer than count bytes only at the end of the file.
    std::uint32_t read(std::uint8_t *buffer, std::uint32_t count) {
        std::uint32_t actual = 0;
        const std::uint32_t code = platform::readFile(handle_, buffer, count, actual);
        if (code != 0)
            fail(shown_, "cannot read (" + platform::systemErrorText(code) + ")");
        return actual;
    }

private:
    std::string shown_;
    platform::FileHandle handle_ = platform::INVALID_FILE;
};

// The output under a temporary name in the same folder; commit() renames it
// over the real name, and anything short of that removes it again.
class OutputFile {
public:
    explicit OutputFile(const std::string &shown) : shown_(shown) {
        const std::uint32_t code = temporary_.create(userPath(shown));
        if (code != 0)
            fail(shown, "cannot create (" + platform::systemErrorText(code) + ")");
    }

    void write(const std::uint8_t *data, std::size_t size) {
        if (const std::uint32_t code = temporary_.write(data, size))
            fail(shown_, "cannot write (" + platform::systemErrorText(code) + ")");
    }

    void commit() {
        // A write error can surface as late as the close, so its result is checked before the
        // rename; otherwise an incomplete file could take the real name.
        const std::uint32_t closed = temporary_.close();
        if (closed != 0)
            fail(shown_, "cannot write (" + platform::systemErrorText(closed) + ")");
        const std::uint32_t code = temporary_.commit(true);
        if (code != 0)
            fail(shown_, "cannot replace (" + platform::systemErrorText(code) + ")");
    }

private:
    std::string shown_;
    platform::TemporaryFile temporary_;
};

int runEncode(const CodecArguments &arguments) {
    // The input is opened first, so a missing IN fails before a temporary file is created. The
    // encoder's callback refers to output, which therefore has to be declared before it.
    InputFile input(arguments.input);
    OutputFile output(arguments.output);
    LzhufEncoder encoder(
        [&output](const std::uint8_t *data, std::size_t size) { output.write(data, size); },
        arguments.fast ? LzhufEncoder::Level::Fast : LzhufEncoder::Level::Best);
    std::vector<std::uint8_t> chunk(IO_CHUNK);
    // read() gives 0 only at the end of the file, which ends the loop; an empty IN goes straight
    // to finish().
    while (const std::uint32_t got = input.read(chunk.data(), IO_CHUNK))
        encoder.write(chunk.data(), got);
    encoder.finish();
    output.commit();
    return EXIT_OK;
}

// Byte-at-a-time source over the input file; it reports how many bytes the
// stream had, and a read error ends the decode through the abort flag.
class StreamSource final {
public:
    StreamSource(InputFile &input, std::int32_t &keepGoing)
        : input_(input), keepGoing_(keepGoing) {}
    // Gives one byte per call whatever count is asked for, and refills the block when it is used
    // up. At the end it sets actual to 0 and leaves the buffer alone; atEnd_ keeps later calls
    // from reading the file again.
    void operator()(std::uint8_t *buffer, std::uint16_t, std::uint16_t &actual) {
        if (pos_ == fill_ && !atEnd_) {
            try {
                fill_ = input_.read(block_, IO_CHUNK);
            } catch (...) {
                // The exception is kept instead of being thrown through decode(). A fill_ of 0
                // then looks like the end of the file, so no further read is tried.
                keepGoing_ = 0;
                error_ = std::current_exception();
                fill_ = 0;
            }
            pos_ = 0;
            total_ += fill_;
            atEnd_ = fill_ == 0;
        }
        if (pos_ == fill_) {
            actual = 0;
            return;
        }
        *buffer = block_[pos_++];
        actual = 1;
    }
    std::uint64_t total() const { return total_; }
    void rethrow() const {
        if (error_)
            std::rethrow_exception(error_);
    }

private:
    InputFile &input_;
    std::int32_t &keepGoing_;
    std::uint8_t block_[IO_CHUNK];
    std::uint32_t pos_ = 0;
    std::uint32_t fill_ = 0;
    bool atEnd_ = false;
    std::uint64_t total_ = 0;
    std::exception_ptr error_;
};

// Keeps the first `length` bytes: a last match may run past them.
class StreamSink final {
public:
    StreamSink(OutputFile &output, std::int64_t length, std::int32_t &keepGoing)
        : output_(output), left_(length), keepGoing_(keepGoing) {}
    void operator()(std::uint8_t *buffer, std::uint16_t, std::uint16_t &actual) {
        // Bytes past the wanted length also count as taken, but are dropped. With a length of 10
        // and a last match reaching byte 12, bytes 11 and 12 arrive with left_ at 0 and are not
        // stored.
        actual = 1;
        if (left_ == 0)
            return;
        --left_;
        block_[fill_++] = *buffer;
        if (fill_ == IO_CHUNK)
            flush();
    }
    // operator() calls this for full blocks only; runDecode() must call it once more for the tail.
    void flush() {
        if (fill_ == 0 || error_)
            return;
        try {
            output_.write(block_, fill_);
        } catch (...) {
            keepGoing_ = 0;
            error_ = std::current_exception();
        }
        fill_ = 0;
    }
    void rethrow() const {
        if (error_)
            std::rethrow_exception(error_);
    }

private:
    OutputFile &output_;
    std::int64_t left_;
    std::int32_t &keepGoing_;
    std::uint8_t block_[IO_CHUNK];
    std::uint32_t fill_ = 0;
    std::exception_ptr error_;
};

int runDecode(const CodecArguments &arguments) {
    if (arguments.size < 0 || arguments.size > std::numeric_limits<std::int32_t>::max())
        throw CommandError{"--size must be between 0 and 2147483647", EXIT_USAGE};
    InputFile input(arguments.input);
    OutputFile output(arguments.output);
    std::int32_t go = 1;
    // On the heap, since source and sink each hold a 64 KiB block.
    auto source = std::make_unique<StreamSource>(input, go);
    auto sink = std::make_unique<StreamSink>(output, arguments.size, go);
    const std::uint64_t consumedBits =
        decode(static_cast<std::int32_t>(arguments.size), *source, *sink, go);
    // A read error also looks like a stream that ended early, so it is reported before the length
    // check can blame the stream.
    source->rethrow();
    sink->flush();
    sink->rethrow();
    // More bits used than the file holds means the stream ran out. A 3-byte stream has 24 bits:
    // using 24 passes, using 25 fails unless --allow-short is given. Throwing here skips commit(),
    // so OUT is not replaced.
    if (consumedBits > 8 * source->total() && !arguments.allowShort)
        fail(arguments.input,
             "the stream ends before " + std::to_string(arguments.size) +
                 " bytes are decoded (it has " + std::to_string(source->total()) +
                 " bytes; --allow-short keeps the output)",
             EXIT_DAMAGED);
    output.commit();
    return EXIT_OK;
}
} // namespace

void addLzhufCommand(CLI::App &parent, int &exitStatus) {
    CLI::App *lzhuf = parent.add_subcommand(
        "lzhuf", "Encode or decode a raw LZHUF stream (no header, no length, no end marker)");
    lzhuf->require_subcommand(1);

    auto encodeArguments = std::make_shared<CodecArguments>();
    CLI::App *encoding = lzhuf->add_subcommand("encode", "Compress IN into the stream OUT");
    encoding->add_option("IN", encodeArguments->input, "the file to compress")->required();
    encoding->add_option("OUT", encodeArguments->output, "the stream to write")->required();
    encoding->add_flag("--fast", encodeArguments->fast,
                       "look one position ahead instead of searching for the shortest coding: "
                       "about twice as fast, about 1% larger");
    // The callback runs during parsing, after this function has returned, so it shares ownership
    // of the arguments; exitStatus is a reference and must outlive the parse.
    encoding->callback(
        [encodeArguments, &exitStatus] { exitStatus = runEncode(*encodeArguments); });

    auto decodeArguments = std::make_shared<CodecArguments>();
    CLI::App *decoding =
        lzhuf->add_subcommand("decode", "Decompress the stream IN into exactly N bytes in OUT");
    decoding->add_option("IN", decodeArguments->input, "the stream to read")->required();
    decoding->add_option("OUT", decodeArguments->output, "the file to write")->required();
    decoding->add_option("--size", decodeArguments->size, "number of bytes to decode")->required();
    decoding->add_flag("--allow-short", decodeArguments->allowShort,
                       "accept a stream that runs out before N bytes; the rest decodes "
                       "from zero bits");
    decoding->callback(
        [decodeArguments, &exitStatus] { exitStatus = runDecode(*decodeArguments); });
}

} // namespace orvanta::cli
