#pragma once
// The integrity record: what a package states about its own content, written
// by the packer between the stub's image and the setup data block. A reader
// that does not know it never looks there, since the trailer alone leads to
// the block.
//
//   ... stub image ... | record body | footer (16 bytes) | setup data block | trailer
//
// Body (all numbers u32, little-endian):
//   0   "ORVR"       magic
//   4   version      1
//   8   V            number of volumes
//   12  R            number of file table rows
//   16  V x 36       per volume, DISK1.CMP first: its length, then the
//                    SHA-256 of its content (32 bytes)
//   ..  R x 4        per row, in block order: the CRC-32 of the file's content
// Footer, ending where the block begins:
//   0   CRC-32 of the body
//   4   length of the body
//   8   "ORVCHECK"   magic
//
// A later version keeps the footer and the first 8 bytes of the body as
// they are; a reader of version 1 recognises such a record and leaves it be.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/hash.h"
#include "platform/platform.h"

namespace orvanta {

inline constexpr std::uint32_t INTEGRITY_RECORD_VERSION = 1;
inline constexpr std::size_t INTEGRITY_FOOTER_SIZE = 16;

struct VolumeDigest {
    std::uint32_t length = 0;
    platform::Sha256Digest sha256{};
};

enum class RecordState {
    Absent,       // no footer before the block: an older package, or another tool's
    Present,      // read and consistent; its checks apply
    Damaged,      // a footer, but the record behind it does not hold together
    NewerVersion, // sound, of a version this code does not read
};

struct IntegrityRecord {
    RecordState state = RecordState::Absent;
    std::uint32_t version = 0;
    std::vector<VolumeDigest> volumes;  // DISK1.CMP first
    std::vector<std::uint32_t> rowCrcs; // file table rows in block order
    const char *problem = "";           // why Damaged, for messages
};

// Body and footer, ready to be written right before the block.
std::vector<std::uint8_t> encodeIntegrityRecord(const IntegrityRecord &record);
// Bytes encodeIntegrityRecord gives for that many volumes and rows.
std::size_t integrityRecordSize(std::size_t volumeCount, std::size_t rowCount);

// Reads the record that ends where the block begins. bytesBefore are the
// bytes of the file before the block (only their end is looked at); the
// result's state says what was found.
IntegrityRecord decodeIntegrityRecord(const std::uint8_t *bytesBefore, std::size_t size);
// The same from an open package whose block starts at blockOffset, into
// record. Leaves the file position anywhere.
void readIntegrityRecord(platform::FileHandle file, std::uint32_t blockOffset,
                         IntegrityRecord &record);

enum class VolumeCheck { Matches, WrongLength, WrongContent, ReadFailed, HashFailed };

// Compares an open volume with its digest: the length first, then the
// SHA-256 of the content read in 1 MiB pieces. length receives the volume's
// length. The file is positioned at its start again afterwards. HashFailed:
// the system could not compute the hash (the content is then unchecked).
VolumeCheck checkVolume(platform::FileHandle file, const VolumeDigest &digest,
                        std::uint64_t &length);

} // namespace orvanta
