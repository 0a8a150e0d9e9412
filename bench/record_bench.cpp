// What the integrity record's checks cost, piece by piece, in the build at
// hand (under Wine for the Windows builds): reading a volume once more, its
// SHA-256 through the system, both together as the installer does it
// (checkVolume), and the CRC-32 of the files' bytes.
//
// usage: record_bench [--size MB] [--runs N] [--keep]
// Writes a volume-sized file of mixed bytes into the current directory, times
// each piece N times and prints the fastest run and the median, in ms and MB/s.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "format/crc32.h"
#include "format/integrity_record.h"
#include "platform/hash.h"
#include "platform/platform.h"

using namespace orvanta;

namespace {

// Builds one block of bytes, writes it to disk and then times five steps over those same bytes in
// every run: reading the file, hashing memory, checkVolume on the file, and CRC-32 in one call and
// in small calls. Each step is a lambda handed to millisecondsOf, which returns its time into that
// step's own vector; report sorts and prints the vectors after the last run. The steps share the
// content, the open file handle and the expected digest, so the file must be written and the
// digest computed before the loop starts.
constexpr const char *FILE_NAME = "record_bench.tmp";

// The seed is fixed, so equal sizes give equal bytes and two benchmark runs can be compared.
// Blocks of 65536 bytes alternate: bytes 0 to 65535 are letters, and byte 70000 falls in block 1,
// which is random.
std::vector<std::uint8_t> makeContent(std::size_t size) {
    // Text-like runs and random runs, so that nothing is all zeros.
    std::vector<std::uint8_t> content(size);
    std::uint32_t seed = 2024;
    for (std::size_t i = 0; i < size; ++i) {
        // Unsigned arithmetic wraps at 32 bits by definition. The bytes are taken from the upper
        // bits because the low bits of such a generator repeat after short periods.
        seed = seed * 1103515245u + 12345u;
        content[i] = (i / 65536) % 2 == 0 ? static_cast<std::uint8_t>('a' + (seed >> 16) % 26)
                                          : static_cast<std::uint8_t>(seed >> 24);
    }
    return content;
}

bool writeContent(const std::vector<std::uint8_t> &content) {
    platform::FileHandle file = platform::INVALID_FILE;
    if (platform::openFile(FILE_NAME, platform::Access::Write, platform::Share::None,
                           platform::Disposition::CreateAlways, file) != 0)
        return false;
    std::uint32_t written = 0;
    // The cast cuts sizes above 32 bits, and the comparison with the full size then fails:
    // 5000000000 bytes would become a write of 705032704, which is reported as a failure.
    const bool ok = platform::writeFile(file, content.data(),
                                        static_cast<std::uint32_t>(content.size()), written) == 0 &&
                    written == content.size();
    // closeFile stands first in the condition so that the handle is closed even when the write
    // failed.
    return platform::closeFile(file) == 0 && ok;
}

// A failing step ends the process with status 1, so the vectors hold times of successful steps
// only. The steady clock is used because it doesn't jump when the system time is set.
double millisecondsOf(const std::function<bool()> &work) {
    const auto start = std::chrono::steady_clock::now();
    if (!work()) {
        std::fprintf(stderr, "record_bench: a step failed\n");
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Takes the times by value, so sorting leaves the caller's vector alone. It needs at least one
// time, which main ensures by refusing runs below 1.
void report(const char *what, std::vector<double> times, std::size_t bytes) {
    std::sort(times.begin(), times.end());
    const double best = times.front();
    // The lower middle for an even count: 7 runs take index 3, and 8 runs also take index 3. A
    // megabyte here is 1000000 bytes, so 5 MB in 2 ms print as 2500 MB/s.
    const double median = times[(times.size() - 1) / 2];
    std::printf("%-34s best %8.1f ms (%7.1f MB/s)   median %8.1f ms\n", what, best,
                bytes / 1e6 / (best / 1e3), median);
}

} // namespace

int main(int argc, char **argv) {
    std::size_t megabytes = 5;
    int runs = 7;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        // An option that needs a value but comes last fails the i + 1 test and ends in the usage
        // message.
        if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc)
            megabytes = std::strtoul(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--keep") == 0)
            keep = true;
        else {
            std::fprintf(stderr, "usage: record_bench [--size MB] [--runs N] [--keep]\n");
            return 2;
        }
    }
    // Text that isn't a number is read as 0 by strtoul and atoi, so it is refused here too.
    if (megabytes == 0 || runs < 1)
        return 2;
    const std::vector<std::uint8_t> content = makeContent(megabytes * 1000000);
    if (!writeContent(content)) {
        std::fprintf(stderr, "record_bench: cannot write %s\n", FILE_NAME);
        return 1;
    }
    // The expected digest comes from memory, not from the file. The length fits in 32 bits because
    // writeContent has already failed for anything larger.
    VolumeDigest digest;
    digest.length = static_cast<std::uint32_t>(content.size());
    {
        platform::Sha256 hash;
        hash.update(content.data(), content.size());
        if (!hash.finish(digest.sha256)) {
            std::fprintf(stderr, "record_bench: the system's SHA-256 failed\n");
            return 1;
        }
    }
    platform::FileHandle file = platform::INVALID_FILE;
    if (platform::openFile(FILE_NAME, platform::Access::Read, platform::Share::Read,
                           platform::Disposition::OpenExisting, file) != 0)
        return 1;

    std::vector<std::uint8_t> buffer(1u << 20);
    std::vector<double> readTimes, hashTimes, checkTimes, crcTimes, crcSmallTimes;
    // Collects a little of each read and CRC result and is printed at the end, so the compiler
    // can't drop that work as unused.
    std::uint32_t sink = 0;
    for (int run = 0; run < runs; ++run) {
        readTimes.push_back(millisecondsOf([&] {
            // The handle stays open across runs and the previous pass left it at the end, so each
            // pass starts by going back to 0.
            if (platform::seekFile(file, 0) != 0)
                return false;
            for (;;) {
                std::uint32_t got = 0;
                if (platform::readFile(file, buffer.data(),
                                       static_cast<std::uint32_t>(buffer.size()), got) != 0)
                    return false;
                if (got == 0)
                    return true;
                sink += buffer[0];
            }
        }));
        hashTimes.push_back(millisecondsOf([&] {
            platform::Sha256 hash;
            // The default 5000000 bytes make four full pieces and a last one of 805696, which is
            // what std::min is for.
            for (std::size_t at = 0; at < content.size(); at += 1u << 20)
                hash.update(content.data() + at,
                            std::min<std::size_t>(1u << 20, content.size() - at));
            platform::Sha256Digest out;
            return hash.finish(out) && out == digest.sha256;
        }));
        checkTimes.push_back(millisecondsOf([&] {
            std::uint64_t length = 0;
            return checkVolume(file, digest, length) == VolumeCheck::Matches;
        }));
        crcTimes.push_back(millisecondsOf([&] {
            sink ^= crc32Update(0, content.data(), content.size());
            return true;
        }));
        // As the installer feeds it: 2 KiB at a time.
        crcSmallTimes.push_back(millisecondsOf([&] {
            std::uint32_t crc = 0;
            for (std::size_t at = 0; at < content.size(); at += 2048)
                crc = crc32Update(crc, content.data() + at,
                                  std::min<std::size_t>(2048, content.size() - at));
            sink ^= crc;
            return true;
        }));
    }
    // Closed before the deletion, since Windows refuses to delete a file while a handle that
    // shares only reading is open.
    platform::closeFile(file);
    if (!keep)
        platform::deleteFile(FILE_NAME);

    std::printf("%zu bytes, %d runs (sink %08x)\n", content.size(), runs,
                static_cast<unsigned>(sink));
    report("read, 1 MiB pieces", readTimes, content.size());
    report("SHA-256 of memory, 1 MiB pieces", hashTimes, content.size());
    report("checkVolume (read + SHA-256)", checkTimes, content.size());
    report("CRC-32 of memory, one call", crcTimes, content.size());
    report("CRC-32 of memory, 2 KiB calls", crcSmallTimes, content.size());
    return 0;
}
