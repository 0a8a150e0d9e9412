// Measures the LZHUF codec against gzip on one corpus assembled from files of
// this machine: compressed size, encoding and decoding throughput, and their
// ratios to `gzip -6` and `gzip -d` run on the same corpus file, timed the same
// way (file in, file out, best of several runs).
//
//   lzhuf_bench [--size MB] [--runs N] [--keep]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/time.h>
#endif

#include "codec/lzhuf_decoder.h"
#include "codec/lzhuf_encoder.h"

namespace fs = std::filesystem;
using orvanta::LzhufEncoder;

namespace {

using Bytes = std::vector<std::uint8_t>;

// At most 262144 bytes come from one file, so that a few large files cannot use up a source's
// share.
constexpr std::size_t PER_FILE_CAP = 256 * 1024;
constexpr std::size_t IO_CHUNK = 1 << 16;

bool endsWith(const std::string &s, const char *suffix) {
    const std::size_t n = std::strlen(suffix);
    // The length test comes first: with a name shorter than the suffix, the subtraction would wrap
    // around.
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// A directory tree and the test that a file's full path must pass to be used.
struct Source {
    const char *root;
    std::function<bool(const std::string &)> wanted;
};

// One kind of content in the corpus. Its share is split evenly among its sources, so the list must
// not be empty; taken counts the bytes really found, for the report.
struct Category {
    const char *name;
    double share; // of the whole corpus
    std::vector<Source> sources;
    std::size_t taken = 0;
};

// Regular files under root that pass the filter, in path order, so that the
// same machine always yields the same corpus.
std::vector<fs::path> listFiles(const Source &source) {
    std::vector<fs::path> files;
    // Errors go into codes instead of exceptions: a root that this machine lacks gives an empty
    // list, and the corpus is built from the others.
    std::error_code ec;
    if (!fs::is_directory(source.root, ec))
        return files;
    fs::recursive_directory_iterator it(source.root, fs::directory_options::skip_permission_denied,
                                        ec);
    // An error while stepping ends the walk, and the files found until then are still used.
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Kept apart from ec, so that one entry that cannot be examined is skipped without ending
        // the walk. Symbolic links are skipped too, or a library would count once more for each
        // link to it.
        std::error_code fileEc;
        if (it->is_symlink(fileEc) || !it->is_regular_file(fileEc))
            continue;
        if (source.wanted(it->path().string()))
            files.push_back(it->path());
    }
    // Directory iteration has no fixed order, and the order decides which files fit into the
    // budget.
    std::sort(files.begin(), files.end());
    return files;
}

std::size_t appendFilePrefix(const fs::path &path, std::size_t limit, Bytes &corpus) {
    std::FILE *f = std::fopen(path.string().c_str(), "rb");
    if (!f)
        return 0;
    const std::size_t start = corpus.size();
    // Grows the corpus by the full limit, reads straight into the new space and then cuts off what
    // the file did not fill. A file of 1000 bytes with a limit of 262144 leaves the corpus 1000
    // bytes longer.
    corpus.resize(start + limit);
    const std::size_t got = std::fread(corpus.data() + start, 1, limit, f);
    std::fclose(f);
    corpus.resize(start + got);
    return got;
}

Bytes assembleCorpus(std::size_t total, std::vector<Category> &categories) {
    Bytes corpus;
    corpus.reserve(total);
    for (Category &category : categories) {
        const std::size_t budget =
            static_cast<std::size_t>(static_cast<double>(total) * category.share);
        // With a total of 20000000, a share of 0.30 is 6000000 bytes, or 3000000 for each of two
        // sources. At 262144 bytes a file that takes at least 12 files. What one source cannot
        // fill is not passed on to another, so the corpus may end up smaller than asked for.
        const std::size_t perSource = budget / category.sources.size();
        for (const Source &source : category.sources) {
            std::size_t left = perSource;
            for (const fs::path &file : listFiles(source)) {
                if (left == 0)
                    break;
                // A file that cannot be opened yields 0 and leaves the budget as it was.
                const std::size_t got =
                    appendFilePrefix(file, std::min(left, PER_FILE_CAP), corpus);
                left -= got;
                category.taken += got;
            }
        }
    }
    return corpus;
}

void writeFile(const fs::path &path, const Bytes &data) {
    std::FILE *f = std::fopen(path.string().c_str(), "wb");
    // The result of fclose counts as well, because buffered bytes may reach the disk, and fail to,
    // only then.
    if (!f || std::fwrite(data.data(), 1, data.size(), f) != data.size() || std::fclose(f) != 0)
        throw std::runtime_error("cannot write " + path.string());
}

Bytes readFile(const fs::path &path) {
    std::FILE *f = std::fopen(path.string().c_str(), "rb");
    if (!f)
        throw std::runtime_error("cannot read " + path.string());
    Bytes data;
    std::uint8_t chunk[IO_CHUNK];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        data.insert(data.end(), chunk, chunk + got);
    std::fclose(f);
    return data;
}

// Byte-at-a-time source and sink over buffered files, the way the installer
// feeds the decoder.
class FileSource final {
public:
    explicit FileSource(std::FILE *f) : f_(f) {}
    // Delivers one byte per call whatever size is asked for, and reports an actual count of 0 at
    // the end of the file.
    void operator()(std::uint8_t *buffer, std::uint16_t, std::uint16_t &actual) {
        if (pos_ == fill_) {
            fill_ = std::fread(block_, 1, sizeof block_, f_);
            pos_ = 0;
            // Both positions are now 0, so a further call tries to read again and reports the end
            // once more.
            if (fill_ == 0) {
                actual = 0;
                return;
            }
        }
        *buffer = block_[pos_++];
        actual = 1;
    }

private:
    std::FILE *f_;
    std::uint8_t block_[IO_CHUNK];
    std::size_t pos_ = 0;
    std::size_t fill_ = 0;
};

// Gathers single bytes into blocks of 65536. The last, partly filled block is written by the
// destructor, so a sink has to be destroyed before its file is closed.
class FileSink final {
public:
    explicit FileSink(std::FILE *f) : f_(f) {}
    ~FileSink() { flush(); }
    void operator()(std::uint8_t *buffer, std::uint16_t, std::uint16_t &actual) {
        block_[pos_++] = *buffer;
        if (pos_ == sizeof block_)
            flush();
        actual = 1;
    }
    void flush() {
        if (pos_ > 0 && std::fwrite(block_, 1, pos_, f_) != pos_)
            throw std::runtime_error("cannot write the decoded file");
        // Also reached when nothing was pending, which makes a repeated flush harmless.
        pos_ = 0;
    }

private:
    std::FILE *f_;
    std::uint8_t block_[IO_CHUNK];
    std::size_t pos_ = 0;
};

void encodeFile(const fs::path &in, const fs::path &out, LzhufEncoder::Level level) {
    std::FILE *src = std::fopen(in.string().c_str(), "rb");
    std::FILE *dst = std::fopen(out.string().c_str(), "wb");
    if (!src || !dst)
        throw std::runtime_error("cannot open the files to encode");
    {
        // The encoder hands its output to this callback in pieces, and a short write ends the
        // benchmark through the exception.
        LzhufEncoder encoder(
            [dst](const std::uint8_t *data, std::size_t size) {
                if (std::fwrite(data, 1, size, dst) != size)
                    throw std::runtime_error("cannot write the encoded file");
            },
            level);
        std::vector<std::uint8_t> chunk(IO_CHUNK * 16);
        std::size_t got = 0;
        while ((got = std::fread(chunk.data(), 1, chunk.size(), src)) > 0)
            encoder.write(chunk.data(), got);
        // Has to follow the last write and precede the closing of dst, which the callback may
        // still write to.
        encoder.finish();
    }
    std::fclose(src);
    std::fclose(dst);
}

// length is the size of the uncompressed data, which the caller has to know; main passes the size
// of the corpus.
void decodeFile(const fs::path &in, const fs::path &out, std::int32_t length) {
    std::FILE *src = std::fopen(in.string().c_str(), "rb");
    std::FILE *dst = std::fopen(out.string().c_str(), "wb");
    if (!src || !dst)
        throw std::runtime_error("cannot open the files to decode");
    {
        // On the heap, since each object holds a 64 KB block. The inner scope matters: it destroys
        // the sink, which writes its remaining bytes, before dst is closed.
        auto source = std::make_unique<FileSource>(src);
        auto sink = std::make_unique<FileSink>(dst);
        const std::int32_t go = 1;
        orvanta::decode(length, *source, *sink, go);
    }
    std::fclose(src);
    std::fclose(dst);
}

// Keeps a path with spaces together as one argument in the shell commands.
std::string quoted(const fs::path &p) {
    return "\"" + p.string() + "\"";
}

void runCommand(const std::string &command) {
    // A status other than zero throws, so a missing or failing gzip ends the whole benchmark
    // instead of giving a meaningless time.
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

// Seconds of wall clock and of processor time (this process and its
// children: gzip runs as one), each the best of several runs. Processor time
// holds up better on a busy machine; where it cannot be had it equals wall.
struct Timing {
    // Larger than any real run, so the first measurement always replaces it.
    double wall = 1e30;
    double cpu = 1e30;
};

double processorSeconds() {
#ifdef _WIN32
    // A negative value tells measure() to use the wall clock instead.
    return -1;
#else
    rusage self{};
    rusage children{};
    getrusage(RUSAGE_SELF, &self);
    // Counts only children that have ended and been waited for. std::system waits for its command,
    // so gzip's time is included when measure() reads the clock again.
    getrusage(RUSAGE_CHILDREN, &children);
    auto seconds = [](const timeval &t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(self.ru_utime) + seconds(self.ru_stime) + seconds(children.ru_utime) +
           seconds(children.ru_stime);
#endif
}

// One run of work, folded into the best times so far.
void measure(Timing &best, const std::function<void()> &work) {
    const double cpuStart = processorSeconds();
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const double cpu = cpuStart < 0 ? took.count() : processorSeconds() - cpuStart;
    // The two minimums are kept independently and may come from different runs.
    best.wall = std::min(best.wall, took.count());
    best.cpu = std::min(best.cpu, cpu);
}

const char *verdict(bool met) {
    return met ? "met" : "NOT met";
}

} // namespace

// Exits with 0 when both LZHUF streams decode back to the corpus, 1 when one does not or an error
// is thrown, and 2 for a wrong command line. Missed speed or size targets are printed but do not
// change the status.
int main(int argc, char **argv) {
    std::size_t megabytes = 20;
    int runs = 3;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that stands last without its value falls through to the usage text. For the
        // runs, 0 or a word that atoi reads as 0 becomes 1, so that each timing is measured at
        // least once.
        if (arg == "--size" && i + 1 < argc)
            megabytes = static_cast<std::size_t>(std::atoi(argv[++i]));
        else if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--keep")
            keep = true;
        else {
            std::fprintf(stderr, "usage: lzhuf_bench [--size MB] [--runs N] [--keep]\n");
            return 2;
        }
    }

    try {
        auto headers = [](const std::string &p) { return endsWith(p, ".h"); };
        auto plainText = [](const std::string &p) {
            return !endsWith(p, ".gz") && !endsWith(p, ".bz2") && !endsWith(p, ".xz");
        };
        auto windowsBinary = [](const std::string &p) {
            return endsWith(p, ".dll") || endsWith(p, ".exe");
        };
        auto sharedLibrary = [](const std::string &p) {
            // Searches the whole path, not just its end, to include versioned names such as
            // libx.so.6; scripts named after a library are left out.
            return p.find(".so") != std::string::npos && !endsWith(p, ".py");
        };
        auto gzipped = [](const std::string &p) { return endsWith(p, ".gz"); };
        // The shares add up to 1. The documentation tree serves two categories: its .gz files go
        // to the last one, and plainText keeps them out of the first.
        std::vector<Category> categories = {
            {"text", 0.30, {{"/usr/include", headers}, {"/usr/share/doc", plainText}}},
            {"windows executables",
             0.30,
             {{"/usr/lib/x86_64-linux-gnu/wine/x86_64-windows", windowsBinary},
              {"/usr/lib/i386-linux-gnu/wine/i386-windows", windowsBinary}}},
            {"linux libraries", 0.25, {{"/usr/lib/x86_64-linux-gnu", sharedLibrary}}},
            {"already compressed", 0.15, {{"/usr/share/doc", gzipped}}},
        };
        // Megabytes are decimal here, as in the throughput figures: 20 means 20000000 bytes.
        const Bytes corpus = assembleCorpus(megabytes * 1000 * 1000, categories);
        if (corpus.empty())
            throw std::runtime_error("found no files to build a corpus from");
        // The decoder takes the length as a signed 32-bit number, so 2147483647 bytes is the most
        // one stream can have.
        if (corpus.size() > 0x7FFFFFFF)
            throw std::runtime_error("corpus too large for one stream");

        std::random_device seed;
        // The random number gives runs at the same time separate directories.
        const fs::path dir =
            fs::temp_directory_path() / ("orvanta-lzhuf-bench-" + std::to_string(seed()));
        fs::create_directories(dir);
        const fs::path corpusFile = dir / "corpus";
        writeFile(corpusFile, corpus);

        // One codec's files and results. The timings gather over all rounds; size and roundTrip
        // are filled in after the last.
        struct Row {
            const char *name;
            fs::path stream;
            fs::path decoded;
            Timing encode;
            Timing decode;
            std::uintmax_t size = 0;
            bool roundTrip = false;
        };
        Row best{"lzhuf best", dir / "corpus.best.lz", dir / "corpus.best.out", {}, {}};
        Row fast{"lzhuf fast", dir / "corpus.fast.lz", dir / "corpus.fast.out", {}, {}};
        Row gzip{"gzip -6", dir / "corpus.gz", dir / "corpus.gz.out", {}, {}};
        const auto length = static_cast<std::int32_t>(corpus.size());
        // Every round runs each codec once, so that a busy spell of the
        // machine falls on all of them alike.
        for (int round = 0; round < runs; ++round) {
            for (auto [row, level] : {std::pair{&best, LzhufEncoder::Level::Best},
                                      std::pair{&fast, LzhufEncoder::Level::Fast}}) {
                measure(row->encode, [&] { encodeFile(corpusFile, row->stream, level); });
                // Decodes the stream written just before in the same round, so the encoding has to
                // come first.
                measure(row->decode, [&] { decodeFile(row->stream, row->decoded, length); });
            }
            // The time includes starting the shell and gzip, which weighs more the smaller the
            // corpus is.
            measure(gzip.encode, [&] {
                runCommand("gzip -6 -c " + quoted(corpusFile) + " > " + quoted(gzip.stream));
            });
            measure(gzip.decode, [&] {
                runCommand("gzip -d -c " + quoted(gzip.stream) + " > " + quoted(gzip.decoded));
            });
        }
        // Done outside the timed work. Each round overwrites the files, so it is the last round's
        // output that is compared.
        for (Row *row : {&best, &fast, &gzip}) {
            row->size = fs::file_size(row->stream);
            row->roundTrip = readFile(row->decoded) == corpus;
        }

        const double mb = static_cast<double>(corpus.size()) / 1e6;
        std::printf("corpus: %zu bytes (", corpus.size());
        for (std::size_t i = 0; i < categories.size(); ++i)
            std::printf("%s%s %zu", i ? ", " : "", categories[i].name, categories[i].taken);
        std::printf("), best of %d runs; MB/s of uncompressed data, processor time (wall "
                    "clock in brackets)\n\n",
                    runs);
        std::printf("| codec | compressed bytes | size / gzip -6 | encode MB/s | decode MB/s | "
                    "encode / gzip -6 | decode / gzip -d |\n");
        std::printf("|---|---|---|---|---|---|---|\n");
        for (const Row *row : {&best, &fast, &gzip}) {
            // Size is divided by gzip's, so less is better; for speed gzip's time is divided by
            // the codec's, so more is better. If gzip needs 1.2 s and the codec 1.5 s, the ratio
            // is 0.80. The gzip row shows 1 in every ratio.
            std::printf(
                "| %s | %ju | %.3f | %.1f (%.1f) | %.1f (%.1f) | %.2f (%.2f) | %.2f (%.2f) |\n",
                row->name, row->size,
                static_cast<double>(row->size) / static_cast<double>(gzip.size),
                mb / row->encode.cpu, mb / row->encode.wall, mb / row->decode.cpu,
                mb / row->decode.wall, gzip.encode.cpu / row->encode.cpu,
                gzip.encode.wall / row->encode.wall, gzip.decode.cpu / row->decode.cpu,
                gzip.decode.wall / row->decode.wall);
        }
        std::printf("\ntargets: size / gzip -6 <= 1.10, encode / gzip -6 >= 1.00, decode / gzip -d "
                    ">= 0.40 (processor time)\n");
        // Leaves out gzip, the yardstick. The verdicts use processor time and the unrounded
        // ratios, so a size of 1.1004 prints as 1.100 above and is still not met.
        for (const Row *row : {&best, &fast}) {
            const double size = static_cast<double>(row->size) / static_cast<double>(gzip.size);
            const double encode = gzip.encode.cpu / row->encode.cpu;
            const double decode = gzip.decode.cpu / row->decode.cpu;
            std::printf("  %s: size %s, encode %s, decode %s\n", row->name, verdict(size <= 1.10),
                        verdict(encode >= 1.0), verdict(decode >= 0.4));
        }
        // A failed gzip round trip is printed below but does not affect the exit status.
        const bool roundTrip = best.roundTrip && fast.roundTrip;
        std::printf("round trip: lzhuf best %s, lzhuf fast %s, gzip %s\n",
                    best.roundTrip ? "ok" : "FAILED", fast.roundTrip ? "ok" : "FAILED",
                    gzip.roundTrip ? "ok" : "FAILED");

        if (keep) {
            std::printf("files kept in %s\n", dir.string().c_str());
        } else {
            // A directory that cannot be removed does not turn a finished benchmark into a
            // failure.
            std::error_code ignored;
            fs::remove_all(dir, ignored);
        }
        return roundTrip ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "lzhuf_bench: %s\n", e.what());
        return 1;
    }
}
