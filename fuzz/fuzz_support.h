#pragma once
// What the fuzz targets share: a scratch folder for the files they write, a
// check that stops the run with a message, and the layout that packs a
// package (SETUP.EXE and its volumes) into one fuzz input.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvanta::fuzz {

using Bytes = std::vector<std::uint8_t>;

// A folder of this process under the system's temporary folder, made on
// first use and removed at exit. Paths are in the installer's form.
const std::string &scratchDir();
// Writes bytes to path (installer form), replacing it.
void writeFile(const std::string &path, const std::uint8_t *data, std::size_t size);
void writeFile(const std::string &path, const Bytes &bytes);
// Removes everything inside folder, keeping folder itself.
void emptyFolder(const std::string &folder);
// Every file and folder under folder, as paths relative to it, sorted.
std::vector<std::string> listTree(const std::string &folder);

// Aborts with what when condition is false, so that the fuzzer keeps the input.
void check(bool condition, const char *what);

// A package in one input: byte 0 holds the number of volumes (modulo
// MAX_VOLUMES + 1); then one u16 length per volume, little-endian; then the
// volumes' bytes in order; everything after them is SETUP.EXE. Lengths that
// run past the input are cut to what is there.
inline constexpr std::size_t MAX_VOLUMES = 3;
struct PackageInput {
    Bytes setup;
    std::vector<Bytes> volumes;
};
PackageInput splitPackageInput(const std::uint8_t *data, std::size_t size);
// The inverse, for making seeds; volumes over 65535 bytes do not fit.
Bytes joinPackageInput(const PackageInput &package);

// The output length is the first three bytes, little-endian, modulo
// DECODE_LENGTH_CAP + 1, and at most DECODE_RATIO_CAP bytes per byte of the
// stream that follows (plus DECODE_SLACK): far beyond the end of the input
// only zero bits remain, which teach the search nothing and cost time.
inline constexpr std::uint32_t DECODE_LENGTH_CAP = 1u << 17;
inline constexpr std::uint32_t DECODE_RATIO_CAP = 64;
inline constexpr std::uint32_t DECODE_SLACK = 4096;
std::int32_t decodeLength(const std::uint8_t *data, std::size_t size);
Bytes joinDecodeInput(std::uint32_t length, const Bytes &stream);

} // namespace orvanta::fuzz
