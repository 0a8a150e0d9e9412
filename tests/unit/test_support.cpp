#include "test_support.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include "platform/platform.h"

namespace fs = std::filesystem;

namespace orvanta::test {

namespace {

fs::path native(const std::string& path) { return fs::path(platform::toNativePath(path)); }

std::string fromSource(const std::string& nativePath) {
    std::string p = nativePath;
#ifdef _WIN32
    // The build passes a POSIX path; Wine maps the Unix root to drive Z:.
    if (!p.empty() && p[0] == '/')
        p = "Z:" + p;
    for (char& c : p)
        if (c == '/')
            c = '\\';
    return p;
#else
    return platform::fromNativePath(p);
#endif
}

} // namespace

TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    std::random_device seed;
    const std::string base = platform::tempDirectory();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = base + "orvanta-test-" + std::to_string(seed()) + "-" +
                                std::to_string(counter++);
        if (platform::createDirectory(candidate) == 0) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory under " + base);
}

TempDir::~TempDir() {
    std::error_code ignored;
    fs::remove_all(native(path_), ignored);
}

std::string TempDir::file(const std::string& relative) const { return path_ + "\\" + relative; }

std::string sourcePath(const std::string& relative) {
    return fromSource(ORVANTA_SOURCE_DIR) + "\\" + relative;
}

std::string testDataPath(const std::string& relative) {
    return sourcePath("tests\\data\\" + relative);
}

std::vector<std::uint8_t> readWholeFile(const std::string& path) {
    std::ifstream in(native(path), std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(native(path), std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("cannot create " + path);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void writeWholeFile(const std::string& path, const std::string& text) {
    writeWholeFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

bool pathExists(const std::string& path) {
    std::error_code ignored;
    return fs::exists(native(path), ignored);
}

std::int32_t fileDosDateTime(const std::string& path) {
    platform::FileHandle handle = platform::INVALID_FILE;
    if (platform::openFile(path, platform::Access::Read, platform::Share::Read,
                           platform::Disposition::OpenExisting, handle) != 0)
        return -1;
    std::int32_t date = -1;
    if (platform::getFileDosDateTime(handle, date) != 0)
        date = -1;
    platform::closeFile(handle);
    return date;
}

} // namespace orvanta::test
