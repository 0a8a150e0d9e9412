#pragma once
// Helpers shared by the unit tests: scratch directories and test data, with
// paths in the installer's form ("\" separators) on every platform.

#include <cstdint>
#include <string>
#include <vector>

namespace orvanta::test {

// A fresh, empty directory that is removed with everything in it when the
// object goes. path() ends without a separator.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() joined with a relative name ("a\b.txt").
    std::string file(const std::string& relative) const;

private:
    std::string path_;
};

// A file of tests/data (or of the source tree, when relative names a folder
// such as "tests\data\x"), in the installer's path form.
std::string sourcePath(const std::string& relative);
std::string testDataPath(const std::string& relative);

std::vector<std::uint8_t> readWholeFile(const std::string& path);
void writeWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
void writeWholeFile(const std::string& path, const std::string& text);
bool pathExists(const std::string& path);
// The file's last-write time as a DOS date-time; -1 when it cannot be read.
std::int32_t fileDosDateTime(const std::string& path);

} // namespace orvanta::test
