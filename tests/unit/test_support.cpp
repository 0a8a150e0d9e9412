/*
 * Gives the unit tests scratch directories, whole-file reads and writes, repeatable bytes and
 * small PE images built in memory. Paths stay in the backslash form until native converts them for
 * the standard library, while the platform calls take them unconverted. Setup failures such as a
 * file that cannot be opened are thrown, so a test stops there, but TempDir's clean-up ignores
 * errors. peImage writes its headers into a zeroed block first and then appends section data,
 * symbols and strings in file order.
 */
#include "test_support.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include "platform/platform.h"

namespace fs = std::filesystem;

namespace orvanta::test {

fs::path native(const std::string &path) {
    return fs::path(platform::toNativePath(path));
}

namespace {

// On Windows "/src/x" becomes "Z:\src\x"; a path that already starts with a drive letter only has
// its slashes turned.
std::string fromSource(const std::string &nativePath) {
    std::string p = nativePath;
#ifdef _WIN32
    // The build passes a POSIX path; Wine maps the Unix root to drive Z:.
    if (!p.empty() && p[0] == '/')
        p = "Z:" + p;
    for (char &c : p)
        if (c == '/')
            c = '\\';
    return p;
#else
    return platform::fromNativePath(p);
#endif
}

} // namespace

// A name joins a random number with a counter shared by all TempDir objects in the process, so two
// names differ even if the random numbers repeat. A failed creation tries another name, and after
// 100 failures the constructor throws. The name is appended to base without adding a separator.
TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    std::random_device seed;
    const std::string base = platform::tempDirectory();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate =
            base + "orvanta-test-" + std::to_string(seed()) + "-" + std::to_string(counter++);
        if (platform::createDirectory(candidate) == 0) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory under " + base);
}

TempDir::~TempDir() {
    // Taking an error_code makes remove_all report a failed deletion there instead of throwing,
    // since an exception leaving a destructor would end the program.
    std::error_code ignored;
    fs::remove_all(native(path_), ignored);
}

std::string TempDir::file(const std::string &relative) const {
    return path_ + "\\" + relative;
}

std::string sourcePath(const std::string &relative) {
    return fromSource(ORVANTA_SOURCE_DIR) + "\\" + relative;
}

std::string testDataPath(const std::string &relative) {
    return sourcePath("tests\\data\\" + relative);
}

// An empty file gives an empty vector, while one that cannot be opened throws, so the two cases
// stay distinct.
std::vector<std::uint8_t> readWholeFile(const std::string &path) {
    std::ifstream in(native(path), std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeWholeFile(const std::string &path, const std::vector<std::uint8_t> &bytes) {
    std::ofstream out(native(path), std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("cannot create " + path);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void writeWholeFile(const std::string &path, const std::string &text) {
    writeWholeFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

bool pathExists(const std::string &path) {
    std::error_code ignored;
    return fs::exists(native(path), ignored);
}

std::vector<std::uint8_t> randomBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(size);
    for (auto &b : bytes)
        b = static_cast<std::uint8_t>(random());
    return bytes;
}

std::int32_t fileDosDateTime(const std::string &path) {
    platform::FileHandle handle = platform::INVALID_FILE;
    if (platform::openFile(path, platform::Access::Read, platform::Share::Read,
                           platform::Disposition::OpenExisting, handle) != 0)
        return -1;
    // Once the file is open, both outcomes reach closeFile. The date is set back to -1 on failure
    // in case the call had already written to it.
    std::int32_t date = -1;
    if (platform::getFileDosDateTime(handle, date) != 0)
        date = -1;
    platform::closeFile(handle);
    return date;
}

namespace {

// Writes low byte first, as PE fields are stored: 0x1234 becomes 0x34, 0x12. The vector must
// already reach past the field, because nothing is grown here.
void putU16(std::vector<std::uint8_t> &out, std::size_t at, std::uint32_t value) {
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void putU32(std::vector<std::uint8_t> &out, std::size_t at, std::uint32_t value) {
    putU16(out, at, value & 0xFFFFu);
    putU16(out, at + 2, value >> 16);
}

} // namespace

// The optional header starts at 0x58, so the section table starts at 0x138 for PE32 and 0x148 for
// PE32+. With 40 bytes a header, 0x200 leaves room for five sections in the first and four whole
// ones in the second; sectionSizes must stay within that.
std::vector<std::uint8_t> peImage(const PeShape &shape) {
    constexpr std::size_t PE_AT = 0x40;
    constexpr std::size_t COFF_AT = PE_AT + 4;
    constexpr std::size_t OPTIONAL_AT = COFF_AT + 20;
    const std::uint32_t optionalSize = shape.plus ? 240 : 224;
    const std::size_t sectionsAt = OPTIONAL_AT + optionalSize;
    std::vector<std::uint8_t> out(PE_HEADERS_SIZE, 0);
    out[0] = 'M';
    out[1] = 'Z';
    putU32(out, 0x3C, PE_AT);
    out[PE_AT] = 'P';
    out[PE_AT + 1] = 'E';
    putU16(out, COFF_AT, shape.plus ? 0x8664 : 0x14C);
    putU16(out, COFF_AT + 2, static_cast<std::uint32_t>(shape.sectionSizes.size()));
    putU16(out, COFF_AT + 16, optionalSize);
    putU16(out, COFF_AT + 18, 0x0102); // executable, 32-bit machine
    putU16(out, OPTIONAL_AT, shape.plus ? 0x20B : 0x10B);
    const std::size_t directories = OPTIONAL_AT + (shape.plus ? 112 : 96);
    // The count of data directories sits just before the first of them. Each entry takes 8 bytes
    // and the security directory has index 4, hence the 4 * 8 below. Only its offset and size are
    // written; no certificate bytes are appended.
    putU32(out, directories - 4, 16);
    putU32(out, directories + 4 * 8, shape.certificateOffset);
    putU32(out, directories + 4 * 8 + 4, shape.certificateSize);
    std::size_t rawAt = PE_HEADERS_SIZE;
    for (std::size_t i = 0; i < shape.sectionSizes.size(); ++i) {
        const std::size_t header = sectionsAt + i * 40;
        out[header] = '.';
        out[header + 1] = static_cast<std::uint8_t>('a' + i);
        putU32(out, header + 16, shape.sectionSizes[i]);
        // A section without raw data gets a zero file pointer and does not move rawAt, so the next
        // section begins where this one would have.
        putU32(out, header + 20, shape.sectionSizes[i] ? static_cast<std::uint32_t>(rawAt) : 0);
        rawAt += shape.sectionSizes[i];
    }
    // Each byte depends on its offset, so data read from a slightly wrong place does not match.
    // Offset 0x200 gives 3585, cut to 0x01, and the next gives 0x08.
    for (std::size_t i = out.size(); i < rawAt; ++i)
        out.push_back(static_cast<std::uint8_t>(i * 7 + 1));
    if (shape.symbolCount != 0) {
        putU32(out, COFF_AT + 8, static_cast<std::uint32_t>(rawAt));
        putU32(out, COFF_AT + 12, shape.symbolCount);
        // A COFF symbol record takes 18 bytes. The sections have been filled up to rawAt, so the
        // table begins exactly at the offset just stored in the header.
        out.resize(out.size() + shape.symbolCount * 18u, 0x5A);
        const std::size_t table = out.size();
        // At least 4 bytes are kept so that the length field fits. The length is stored as given,
        // so a stringTableSize of 0 still leaves four bytes in the image.
        out.resize(table + std::max<std::uint32_t>(shape.stringTableSize, 4), 's');
        putU32(out, table, shape.stringTableSize);
    }
    return out;
}

std::vector<std::uint8_t> stubImage() {
    // 0x200 bytes of headers and two sections of 0x200 make an image of 0x600 bytes.
    PeShape shape;
    shape.sectionSizes = {0x200, 0x200};
    return peImage(shape);
}

} // namespace orvanta::test
