#pragma once
// What the package code needs to know of a Windows executable (PE) file:
// whether it is one, where its image ends, and where an Authenticode
// signature's certificate table lies.
//
// A package is laid out as
//   [stub image][padding][...][setup data block][4-byte trailer][certificate table]
// where the certificate table is there only once a signer has added it. The
// trailer is then the 4 bytes just before that table; otherwise the file's
// last 4 bytes.
//
// The reader never reads outside the file and accepts any bytes: a file that
// does not hold a well-formed PE header is simply not a PE file.

#include <cstdint>

#include "platform/platform.h"

namespace orvanta {

struct PeLayout {
    bool isPe = false;
    // End of the last section's raw data, or of the COFF symbol and string
    // tables when they lie behind it (a stripped MinGW program keeps them for
    // its .gnu_debuglink section): everything the linker wrote.
    std::uint64_t imageEnd = 0;
    // The security data directory: the certificate table's file offset and
    // length; both 0 when the file is not signed.
    std::uint32_t certificateOffset = 0;
    std::uint32_t certificateSize = 0;
};

// Random access to the bytes of a file, for the reader.
class PeSource {
public:
    // True when all count bytes at offset were read.
    virtual bool readAt(std::uint64_t offset, void *buffer, std::uint32_t count) = 0;

protected:
    ~PeSource() = default;
};

// Over an open file; moves its position.
class PeFileSource final : public PeSource {
public:
    explicit PeFileSource(platform::FileHandle handle) : handle_(handle) {}
    bool readAt(std::uint64_t offset, void *buffer, std::uint32_t count) override;

private:
    platform::FileHandle handle_;
};

// Over bytes in memory.
class PeMemorySource final : public PeSource {
public:
    PeMemorySource(const std::uint8_t *data, std::uint64_t size) : data_(data), size_(size) {}
    bool readAt(std::uint64_t offset, void *buffer, std::uint32_t count) override;

private:
    const std::uint8_t *data_;
    std::uint64_t size_;
};

PeLayout readPeLayout(PeSource &source, std::uint64_t fileSize);

// The size and layout of an open file: every reader of a file's layout goes
// through here. The result is the code of reading the size (0 when read);
// on a failure fileSize is 0 and layout stays empty. Moves the file's
// position.
std::uint32_t readOpenFileLayout(platform::FileHandle handle, std::uint64_t &fileSize,
                                 PeLayout &layout);

// True when the file carries a certificate table that ends it, with room for
// a trailer before it.
bool certificateTableEndsFile(const PeLayout &layout, std::uint64_t fileSize);

// The end of the package's own bytes: the certificate table's offset when
// that table ends the file, else the file's size. The trailer is the 4 bytes
// before it.
std::uint64_t packageEnd(const PeLayout &layout, std::uint64_t fileSize);

// Zero bytes to put right after a stub of stubBytes so that the package,
// with tailBytes following the padding, is a multiple of 8 long: a signer
// then appends its certificate table without padding of its own, so the
// trailer stays right before the table.
std::uint32_t padForSigning(std::uint64_t stubBytes, std::uint64_t tailBytes);

} // namespace orvanta
