/*
 * Finds where the bytes of a Windows executable's image end and where its certificate table lies,
 * then derives where an appended package ends and how much padding it needs. readPeLayout pulls
 * the headers through a PeSource, so one parser serves both an open file and a memory buffer. The
 * PeLayout it returns is plain values, which the package functions weigh against the file size, so
 * they need the same fileSize the layout was read with. A parse that gives up yields isPe false,
 * not an error code.
 */
#include "format/pe_image.h"

#include <cstring>

namespace orvanta {

namespace {

constexpr std::uint32_t DOS_HEADER_SIZE = 64;
constexpr std::uint32_t COFF_HEADER_SIZE = 20;
constexpr std::uint32_t SECTION_HEADER_SIZE = 40;
constexpr std::uint32_t SYMBOL_SIZE = 18;
constexpr std::uint32_t MAX_SECTIONS = 96; // the loader's own limit
constexpr std::uint16_t PE32_MAGIC = 0x10B;
constexpr std::uint16_t PE32_PLUS_MAGIC = 0x20B;
constexpr std::uint32_t SECURITY_DIRECTORY = 4;

std::uint32_t u16At(const std::uint8_t *p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}

std::uint32_t u32At(const std::uint8_t *p) {
    return u16At(p) | u16At(p + 2) << 16;
}

// Reads count bytes at offset only when they lie inside the file.
bool readInside(PeSource &source, std::uint64_t fileSize, std::uint64_t offset, void *buffer,
                std::uint32_t count) {
    // Testing offset first keeps the subtraction from wrapping; offset + count could overflow for
    // a huge offset.
    return offset <= fileSize && count <= fileSize - offset && source.readAt(offset, buffer, count);
}

} // namespace

bool PeFileSource::readAt(std::uint64_t offset, void *buffer, std::uint32_t count) {
    // The seek takes a signed 32-bit position, so a larger offset would turn negative in the cast.
    if (offset > 0x7FFFFFFFu || platform::seekFile(handle_, static_cast<std::int32_t>(offset)) != 0)
        return false;
    std::uint32_t actual = 0;
    // A read that succeeds but delivers fewer bytes counts as a failure.
    return platform::readFile(handle_, buffer, count, actual) == 0 && actual == count;
}

bool PeMemorySource::readAt(std::uint64_t offset, void *buffer, std::uint32_t count) {
    if (offset > size_ || count > size_ - offset)
        return false;
    std::memcpy(buffer, data_ + offset, count);
    return true;
}

std::uint32_t readOpenFileLayout(platform::FileHandle handle, std::uint64_t &fileSize,
                                 PeLayout &layout) {
    // Cleared first, so a layout from an earlier call does not survive a failure to get the size.
    layout = PeLayout();
    const std::uint32_t code = platform::fileSize(handle, fileSize);
    if (code != 0)
        return code;
    PeFileSource source(handle);
    layout = readPeLayout(source, fileSize);
    return 0;
}

PeLayout readPeLayout(PeSource &source, std::uint64_t fileSize) {
    PeLayout layout;
    std::uint8_t dos[DOS_HEADER_SIZE];
    if (!readInside(source, fileSize, 0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z')
        return layout;
    const std::uint64_t peOffset = u32At(dos + 0x3C);

    // Signature, COFF header, and the optional header up to its data
    // directories' count.
    std::uint8_t head[4 + COFF_HEADER_SIZE + 112];
    if (!readInside(source, fileSize, peOffset, head, 4 + COFF_HEADER_SIZE + 2) ||
        std::memcmp(head, "PE\0\0", 4) != 0)
        return layout;
    const std::uint8_t *coff = head + 4;
    const std::uint32_t sectionCount = u16At(coff + 2);
    const std::uint32_t symbolTable = u32At(coff + 8);
    const std::uint32_t symbolCount = u32At(coff + 12);
    const std::uint32_t optionalSize = u16At(coff + 16);
    std::uint8_t *optional = head + 4 + COFF_HEADER_SIZE;
    const std::uint32_t magic = u16At(optional);
    if ((magic != PE32_MAGIC && magic != PE32_PLUS_MAGIC) || sectionCount == 0 ||
        sectionCount > MAX_SECTIONS)
        return layout;
    const std::uint32_t directoryCountAt = magic == PE32_MAGIC ? 92 : 108;
    if (optionalSize < directoryCountAt + 4)
        return layout;

    const std::uint64_t sectionsAt = peOffset + 4 + COFF_HEADER_SIZE + optionalSize;
    // Starts at the end of the section table, so an image whose sections have no raw data still
    // gets an end. The check below also lets the loop call readAt without readInside.
    std::uint64_t end = sectionsAt + std::uint64_t{sectionCount} * SECTION_HEADER_SIZE;
    if (end > fileSize)
        return layout;
    for (std::uint32_t i = 0; i < sectionCount; ++i) {
        std::uint8_t section[SECTION_HEADER_SIZE];
        if (!source.readAt(sectionsAt + std::uint64_t{i} * SECTION_HEADER_SIZE, section,
                           sizeof section))
            return layout;
        const std::uint32_t rawSize = u32At(section + 16);
        const std::uint64_t rawEnd = std::uint64_t{u32At(section + 20)} + rawSize;
        // A section without raw data takes no room in the file, so its data pointer is ignored.
        if (rawSize != 0 && rawEnd > end)
            end = rawEnd;
    }
    if (end > fileSize)
        return layout; // a section's data lies beyond the file: a cut-off program
    if (symbolTable != 0) {
        const std::uint64_t symbolsEnd =
            std::uint64_t{symbolTable} + std::uint64_t{symbolCount} * SYMBOL_SIZE;
        std::uint8_t stringTable[4];
        if (readInside(source, fileSize, symbolsEnd, stringTable, sizeof stringTable)) {
            // The string table's length counts its own four bytes.
            const std::uint64_t tableEnd = symbolsEnd + u32At(stringTable);
            // A string table length that runs past the file is not believed; only its 4-byte
            // length field counts. With symbols ending at 1180 and a length of 50, the end is
            // 1230, or 1184 if the file has just 1200 bytes.
            const std::uint64_t symbolsEndAll = tableEnd <= fileSize ? tableEnd : symbolsEnd + 4;
            if (symbolsEndAll > end)
                end = symbolsEndAll;
        }
    }

    if (!readInside(source, fileSize, peOffset + 4 + COFF_HEADER_SIZE + directoryCountAt,
                    optional + directoryCountAt, 4))
        return layout;
    const std::uint32_t directoryCount = u32At(optional + directoryCountAt);
    const std::uint32_t securityAt = directoryCountAt + 4 + SECURITY_DIRECTORY * 8;
    // Set before the security entry is read: a header too short for that entry is still a PE file,
    // just one without a certificate table.
    layout.isPe = true;
    layout.imageEnd = end;
    std::uint8_t security[8];
    if (directoryCount > SECURITY_DIRECTORY && optionalSize >= securityAt + 8 &&
        readInside(source, fileSize, peOffset + 4 + COFF_HEADER_SIZE + securityAt, security,
                   sizeof security)) {
        layout.certificateOffset = u32At(security);
        layout.certificateSize = u32At(security + 4);
    }
    return layout;
}

bool certificateTableEndsFile(const PeLayout &layout, std::uint64_t fileSize) {
    // The sum is 64-bit so it cannot wrap to a false match. A table at 5000 of 1000 bytes ends a
    // 6000-byte file; with one more byte behind it, packageEnd returns the full 6001.
    return layout.isPe && layout.certificateSize != 0 && layout.certificateOffset >= 4 &&
           std::uint64_t{layout.certificateOffset} + layout.certificateSize == fileSize;
}

std::uint64_t packageEnd(const PeLayout &layout, std::uint64_t fileSize) {
    return certificateTableEndsFile(layout, fileSize) ? layout.certificateOffset : fileSize;
}

std::uint32_t padForSigning(std::uint64_t stubBytes, std::uint64_t tailBytes) {
    // The outer % 8 turns 8 into 0 when the sum is already a multiple. 1003 + 50 leaves 5, so 3
    // bytes are added.
    return static_cast<std::uint32_t>((8 - (stubBytes + tailBytes) % 8) % 8);
}

} // namespace orvanta
