#pragma once
// Helpers shared by the unit tests: scratch directories and test data, with
// paths in the installer's form ("\" separators) on every platform.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace orvanta::test {

// A fresh, empty directory that is removed with everything in it when the
// object goes. path() ends without a separator.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return path_; }
    // path() joined with a relative name ("a\b.txt").
    std::string file(const std::string &relative) const;

private:
    std::string path_;
};

// A file of tests/data (or of the source tree, when relative names a folder
// such as "tests\data\x"), in the installer's path form.
std::string sourcePath(const std::string &relative);
std::string testDataPath(const std::string &relative);

// A path in the installer's form as this system's std::filesystem takes it.
std::filesystem::path native(const std::string &path);

// The orvanta tool's exit statuses as its documentation gives them: the
// tests that run the tool check these numbers, not the tool's own names.
enum ToolStatus : int {
    TOOL_OK = 0,
    TOOL_FAILED = 1,
    TOOL_USAGE = 2,
    TOOL_CANCELLED = 3,
    TOOL_DAMAGED = 4,
};

std::vector<std::uint8_t> readWholeFile(const std::string &path);
void writeWholeFile(const std::string &path, const std::vector<std::uint8_t> &bytes);
void writeWholeFile(const std::string &path, const std::string &text);
bool pathExists(const std::string &path);
// size bytes from a Mersenne Twister seeded with seed: incompressible, and
// the same on every platform.
std::vector<std::uint8_t> randomBytes(std::size_t size, std::uint32_t seed);
// The file's last-write time as a DOS date-time; -1 when it cannot be read.
std::int32_t fileDosDateTime(const std::string &path);

// The shape of a Windows executable built by peImage: just enough of a PE
// file for the code that reads packages (headers, sections, the COFF symbol
// and string tables, the security data directory).
struct PeShape {
    bool plus = false; // PE32+ (a 64-bit program) instead of PE32
    // Raw data sizes of the sections, laid end to end from offset 0x200.
    std::vector<std::uint32_t> sectionSizes = {0x200};
    // COFF symbols after the last section's data, then the string table
    // (its length counts its own 4 bytes); none when symbolCount is 0.
    std::uint32_t symbolCount = 0;
    std::uint32_t stringTableSize = 4;
    // The security data directory.
    std::uint32_t certificateOffset = 0;
    std::uint32_t certificateSize = 0;
};
std::vector<std::uint8_t> peImage(const PeShape &shape = PeShape{});
// Where peImage's headers end and its first section's data begins.
inline constexpr std::size_t PE_HEADERS_SIZE = 0x200;
// A bare installer stub for tests that pack: a small valid PE image.
std::vector<std::uint8_t> stubImage();

} // namespace orvanta::test
