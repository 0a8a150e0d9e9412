/*
 * Writes and reads the integrity record, and compares volumes with the digests it holds. Encoding
 * lays out the body and then a footer with the body's checksum and length; both readers start from
 * that footer, step back by its length and pass the body to decodeBody, one from memory and one
 * from an open file. The outcome is left in the record's state, which stays as it was when no
 * footer is found. checkVolume works apart from this, on one volume and its digest at a time.
 */
#include "format/integrity_record.h"

#include <cstring>

#include "format/crc32.h"

namespace orvanta {

namespace {

// Neither magic has a terminating zero, so sizeof gives exactly the bytes to store and compare.
const char BODY_MAGIC[4] = {'O', 'R', 'V', 'R'};
const char FOOTER_MAGIC[8] = {'O', 'R', 'V', 'C', 'H', 'E', 'C', 'K'};
constexpr std::size_t BODY_HEADER = 16;
constexpr std::size_t VOLUME_ENTRY = 4 + platform::SHA256_SIZE;
// No package has nearly as many rows or volumes as this; a larger length in a
// footer is damage, never a reason to allocate that much.
constexpr std::uint32_t MAX_BODY = 64u << 20;
constexpr std::uint32_t READ_PIECE = 1u << 20;

// Writing byte by byte, lowest first, makes the format independent of the machine's byte order;
// getU32 reads it back the same way, at any alignment.
void putU32(std::vector<std::uint8_t> &out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint32_t getU32(const std::uint8_t *bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void markDamaged(IntegrityRecord &record, const char *problem) {
    record.state = RecordState::Damaged;
    record.problem = problem;
}

bool footerFound(const std::uint8_t *footer) {
    return std::memcmp(footer + 8, FOOTER_MAGIC, sizeof FOOTER_MAGIC) == 0;
}

// The order of the checks matters: the checksum covers the whole body, the magic and version sit
// in the 8 bytes shared by later versions, and the counts are read only once the version is known
// to be one this code understands.
void decodeBody(const std::uint8_t *body, std::uint32_t size, std::uint32_t crc,
                IntegrityRecord &record) {
    if (crc32Update(0, body, size) != crc)
        return markDamaged(record, "its checksum differs");
    // An empty body with a stored checksum of 0 passes the check above, so the size must be tested
    // before these bytes are read.
    if (size < 8 || std::memcmp(body, BODY_MAGIC, sizeof BODY_MAGIC) != 0)
        return markDamaged(record, "it does not begin with its magic");
    record.version = getU32(body + 4);
    if (record.version > INTEGRITY_RECORD_VERSION) {
        record.state = RecordState::NewerVersion;
        return;
    }
    if (record.version == 0 || size < BODY_HEADER)
        return markDamaged(record, "its header is not valid");
    // 64 bits keep the sum below from wrapping. In 32 bits, 0x40000000 rows of 4 bytes would count
    // as 0 and fit a body of 16 bytes.
    const std::uint64_t volumes = getU32(body + 8);
    const std::uint64_t rows = getU32(body + 12);
    // One volume and two rows need 16 + 36 + 8 = 60 bytes. This exact match also bounds the
    // vectors and the reads below, which have no checks of their own.
    if (BODY_HEADER + volumes * VOLUME_ENTRY + rows * 4 != size)
        return markDamaged(record, "its length does not fit its counts");
    const std::uint8_t *at = body + BODY_HEADER;
    record.volumes = std::vector<VolumeDigest>(static_cast<std::size_t>(volumes));
    for (VolumeDigest &volume : record.volumes) {
        volume.length = getU32(at);
        std::memcpy(volume.sha256.data(), at + 4, platform::SHA256_SIZE);
        at += VOLUME_ENTRY;
    }
    record.rowCrcs = std::vector<std::uint32_t>(static_cast<std::size_t>(rows));
    for (std::uint32_t &crcOfRow : record.rowCrcs) {
        crcOfRow = getU32(at);
        at += 4;
    }
    record.state = RecordState::Present;
}

} // namespace

std::size_t integrityRecordSize(std::size_t volumeCount, std::size_t rowCount) {
    return BODY_HEADER + volumeCount * VOLUME_ENTRY + rowCount * 4 + INTEGRITY_FOOTER_SIZE;
}

std::vector<std::uint8_t> encodeIntegrityRecord(const IntegrityRecord &record) {
    std::vector<std::uint8_t> out(BODY_MAGIC, BODY_MAGIC + sizeof BODY_MAGIC);
    out.reserve(integrityRecordSize(record.volumes.size(), record.rowCrcs.size()));
    // The version, like the counts, comes from this code and the vectors; record.version and
    // record.state play no part in what is written.
    putU32(out, INTEGRITY_RECORD_VERSION);
    putU32(out, static_cast<std::uint32_t>(record.volumes.size()));
    putU32(out, static_cast<std::uint32_t>(record.rowCrcs.size()));
    for (const VolumeDigest &volume : record.volumes) {
        putU32(out, volume.length);
        out.insert(out.end(), volume.sha256.begin(), volume.sha256.end());
    }
    for (const std::uint32_t crc : record.rowCrcs)
        putU32(out, crc);
    // Taken before the footer is appended, since the checksum and length cover the body alone.
    const auto bodySize = static_cast<std::uint32_t>(out.size());
    putU32(out, crc32Update(0, out.data(), bodySize));
    putU32(out, bodySize);
    out.insert(out.end(), FOOTER_MAGIC, FOOTER_MAGIC + sizeof FOOTER_MAGIC);
    return out;
}

IntegrityRecord decodeIntegrityRecord(const std::uint8_t *bytesBefore, std::size_t size) {
    IntegrityRecord record;
    if (size < INTEGRITY_FOOTER_SIZE)
        return record;
    const std::uint8_t *footer = bytesBefore + size - INTEGRITY_FOOTER_SIZE;
    if (!footerFound(footer))
        return record;
    const std::uint32_t length = getU32(footer + 4);
    // Without the first test, footer - length could point before the buffer. The subtraction
    // cannot wrap, as size was checked above.
    if (length > size - INTEGRITY_FOOTER_SIZE || length > MAX_BODY)
        markDamaged(record, "its length points before the start of the file");
    else
        decodeBody(footer - length, length, getU32(footer), record);
    return record;
}

// Until a footer is found, a failed seek or read returns with record untouched, so a fresh one
// stays Absent. Once the footer is there, the same failures mean Damaged.
void readIntegrityRecord(platform::FileHandle file, std::uint32_t blockOffset,
                         IntegrityRecord &record) {
    // Offsets from 2^31 on fail the signed seek; the block loader has refused them.
    if (blockOffset < INTEGRITY_FOOTER_SIZE || blockOffset > 0x7FFFFFFFu)
        return;
    std::uint8_t footer[INTEGRITY_FOOTER_SIZE];
    std::uint32_t got = 0;
    // The range check above makes this fit a signed 32-bit offset and never be negative.
    const auto footerAt = static_cast<std::int32_t>(blockOffset - INTEGRITY_FOOTER_SIZE);
    if (platform::seekFile(file, footerAt) != 0 ||
        platform::readFile(file, footer, sizeof footer, got) != 0 || got != sizeof footer ||
        !footerFound(footer))
        return;
    const std::uint32_t length = getU32(footer + 4);
    if (length > static_cast<std::uint32_t>(footerAt) || length > MAX_BODY)
        return markDamaged(record, "its length points before the start of the file");
    std::vector<std::uint8_t> body(length);
    if (platform::seekFile(file, footerAt - static_cast<std::int32_t>(length)) != 0 ||
        platform::readFile(file, body.data(), length, got) != 0 || got != length)
        return markDamaged(record, "it cannot be read");
    decodeBody(body.data(), length, getU32(footer), record);
}

namespace {

// Matches once digest holds the whole file's length and hash.
VolumeCheck digestOfVolume(platform::FileHandle file, VolumeDigest &digest) {
    if (platform::seekFile(file, 0) != 0)
        return VolumeCheck::ReadFailed;
    std::vector<std::uint8_t> buffer(READ_PIECE);
    platform::Sha256 hash;
    std::uint64_t total = 0;
    for (;;) {
        std::uint32_t got = 0;
        if (platform::readFile(file, buffer.data(), READ_PIECE, got) != 0)
            return VolumeCheck::ReadFailed;
        if (got == 0)
            break;
        hash.update(buffer.data(), got);
        total += got;
    }
    // The count is kept in 64 bits so that a file of 4 GiB or more is noticed here and not cut
    // down to a length that might fit.
    if (total > 0xFFFFFFFFu)
        return VolumeCheck::WrongLength;
    digest.length = static_cast<std::uint32_t>(total);
    return hash.finish(digest.sha256) ? VolumeCheck::Matches : VolumeCheck::HashFailed;
}

} // namespace

VolumeCheck checkVolume(platform::FileHandle file, const VolumeDigest &digest,
                        std::uint64_t &length) {
    length = 0;
    if (platform::fileSize(file, length) != 0)
        return VolumeCheck::ReadFailed;
    // Comparing lengths first spares reading and hashing a volume that cannot match.
    if (length != digest.length)
        return VolumeCheck::WrongLength;
    VolumeDigest actual;
    const VolumeCheck read = digestOfVolume(file, actual);
    if (read == VolumeCheck::Matches && actual.length != digest.length)
        return VolumeCheck::WrongLength; // it changed while being read
    // Rewinding comes before the verdict, so that a failed read, a failed hash or wrong content
    // also leaves the file at its start. If the rewind fails, the result is ReadFailed whatever
    // the hash said.
    if (platform::seekFile(file, 0) != 0)
        return VolumeCheck::ReadFailed;
    if (read != VolumeCheck::Matches)
        return read;
    return actual.sha256 == digest.sha256 ? VolumeCheck::Matches : VolumeCheck::WrongContent;
}

} // namespace orvanta
