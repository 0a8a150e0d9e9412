/*
 * Gives the fuzz targets their scratch files and their input layouts. Paths arrive in the
 * installer's form and pass through native before std::filesystem sees them. writeFile reports
 * through check, which aborts the process, while removing and listing work with error codes and
 * carry on. splitPackageInput and decodeLength accept arbitrary bytes, so input that ends early
 * gives shorter or empty parts; the join functions build the same layouts from known parts.
 */
#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

#include "platform/platform.h"

namespace orvanta::fuzz {

namespace fs = std::filesystem;

namespace {

fs::path native(const std::string &path) {
    return fs::path(platform::toNativePath(path));
}

struct Scratch {
    std::string path;
    Scratch() {
        // The process id keeps fuzz processes that run side by side in separate folders.
        path = platform::tempDirectory() + "orvanta-fuzz-" + std::to_string(getpid());
        std::error_code ignored;
        // Process ids are reused, so an earlier run may have left this folder behind. Unlike this
        // removal, the creation below throws on failure.
        fs::remove_all(native(path), ignored);
        fs::create_directories(native(path));
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(native(path), ignored);
    }
};

} // namespace

const std::string &scratchDir() {
    // Built on the first call and destroyed at normal exit. abort skips the destructor, so a
    // failed check leaves the folder on disk.
    static Scratch scratch;
    return scratch.path;
}

void writeFile(const std::string &path, const std::uint8_t *data, std::size_t size) {
    std::ofstream out(native(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    check(static_cast<bool>(out), "cannot write a scratch file");
}

void writeFile(const std::string &path, const Bytes &bytes) {
    writeFile(path, bytes.data(), bytes.size());
}

void emptyFolder(const std::string &folder) {
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(native(folder), error))
        fs::remove_all(entry.path(), error);
}

std::vector<std::string> listTree(const std::string &folder) {
    std::vector<std::string> found;
    std::error_code error;
    const fs::path root = native(folder);
    // A folder that cannot be opened gives an empty list, and an error on the way ends the walk
    // with what was found so far.
    for (auto it = fs::recursive_directory_iterator(root, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
        found.push_back(it->path().lexically_relative(root).generic_string());
    std::sort(found.begin(), found.end());
    return found;
}

void check(bool condition, const char *what) {
    if (condition)
        return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

PackageInput splitPackageInput(const std::uint8_t *data, std::size_t size) {
    PackageInput package;
    std::size_t at = 0;
    // A first byte of 6 gives 6 % 4 = 2 volumes; empty input gives none and an empty setup.
    const std::size_t count = size > 0 ? data[at++] % (MAX_VOLUMES + 1) : 0;
    std::vector<std::size_t> lengths;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t length = 0;
        if (at < size)
            length = data[at++];
        if (at < size)
            length |= static_cast<std::size_t>(data[at++]) << 8;
        lengths.push_back(length);
    }
    for (const std::size_t length : lengths) {
        // Since take is at most size - at, at cannot pass size. For ten bytes with one volume of
        // length 5, the volume is bytes 3 to 7 and setup gets the last two.
        const std::size_t take = std::min(length, size - at);
        package.volumes.emplace_back(data + at, data + at + take);
        at += take;
    }
    package.setup.assign(data + at, data + size);
    return package;
}

Bytes joinPackageInput(const PackageInput &package) {
    Bytes out;
    out.push_back(static_cast<std::uint8_t>(package.volumes.size()));
    for (const Bytes &volume : package.volumes) {
        // A larger length would lose its high bits in the u16, and a larger count would change
        // under the modulo in splitPackageInput.
        check(volume.size() <= 0xFFFF && package.volumes.size() <= MAX_VOLUMES,
              "a seed package too large for the input layout");
        out.push_back(static_cast<std::uint8_t>(volume.size()));
        out.push_back(static_cast<std::uint8_t>(volume.size() >> 8));
    }
    for (const Bytes &volume : package.volumes)
        out.insert(out.end(), volume.begin(), volume.end());
    out.insert(out.end(), package.setup.begin(), package.setup.end());
    return out;
}

std::int32_t decodeLength(const std::uint8_t *data, std::size_t size) {
    if (size < 3)
        return 0;
    const std::uint64_t raw = data[0] | static_cast<std::uint32_t>(data[1]) << 8 |
                              static_cast<std::uint32_t>(data[2]) << 16;
    // For 13 bytes the cap is 64 * 10 + 4096 = 4736, so a stored length of 10000 comes out as
    // 4736. The 64-bit type keeps the product from wrapping.
    const std::uint64_t cap = std::uint64_t{DECODE_RATIO_CAP} * (size - 3) + DECODE_SLACK;
    return static_cast<std::int32_t>(std::min(raw % (DECODE_LENGTH_CAP + 1), cap));
}

Bytes joinDecodeInput(std::uint32_t length, const Bytes &stream) {
    // Sized once and filled in place: growing a three-byte vector by the
    // stream is what GCC 12's -Warray-bounds misreads as a copy past its end.
    Bytes out(3 + stream.size());
    // The low 24 bits are stored. decodeLength returns the same number if it is within both of its
    // caps.
    out[0] = static_cast<std::uint8_t>(length);
    out[1] = static_cast<std::uint8_t>(length >> 8);
    out[2] = static_cast<std::uint8_t>(length >> 16);
    std::copy(stream.begin(), stream.end(), out.begin() + 3);
    return out;
}

} // namespace orvanta::fuzz
