// The integrity record's encoding, the CRC-32 and the SHA-256 seam beneath
// it, and the check of a volume against its digest.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "format/crc32.h"
#include "format/integrity_record.h"
#include "platform/hash.h"
#include "platform/platform.h"
#include "test_support.h"

namespace orvanta {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes each byte as two lowercase digits, high nibble first, so a digest compares as text with
// the expected strings below: 0xE3 becomes "e3".
std::string hex(const platform::Sha256Digest &digest) {
    static const char *const digits = "0123456789abcdef";
    std::string out;
    for (const std::uint8_t byte : digest) {
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

// The running value starts at 0 and a result goes straight back in as the next call's start. That
// is why the CRC of no bytes is 0 and why two chained calls must equal one.
TEST(Crc32, KnownValuesAndPieces) {
    struct Case {
        const char *text;
        std::uint32_t crc;
    };
    for (const Case &c : {Case{"", 0}, Case{"a", 0xE8B7BE43u}, Case{"123456789", 0xCBF43926u},
                          Case{"The quick brown fox jumps over the lazy dog", 0x414FA339u}}) {
        // The terminator is not counted, so the empty text passes zero bytes. The cuts below run
        // from 0 to size inclusive, which makes one of the two pieces empty at either end.
        const std::size_t size = std::strlen(c.text);
        EXPECT_EQ(crc32Update(0, c.text, size), c.crc) << c.text;
        // Continued in two pieces at every cut, the same.
        for (std::size_t cut = 0; cut <= size; ++cut)
            EXPECT_EQ(crc32Update(crc32Update(0, c.text, cut), c.text + cut, size - cut), c.crc)
                << c.text << " cut at " << cut;
    }
}

// The table-driven CRC against the bit-at-a-time definition, over every
// length up to a few steps of eight bytes, at every alignment, and over a
// long buffer fed in uneven pieces.
TEST(Crc32, MatchesTheBitwiseDefinition) {
    // The reference takes bits low end first: the register starts as all ones and is inverted at
    // the end. For no bytes that gives ~0xFFFFFFFF = 0, in step with the starting value 0 of
    // crc32Update.
    const auto bitwise = [](const std::uint8_t *bytes, std::size_t size) {
        std::uint32_t crc = 0xFFFFFFFFu;
        for (std::size_t i = 0; i < size; ++i) {
            // The byte enters the low eight bits because this form shifts right. Each of the eight
            // steps moves one bit out and folds in the polynomial if that bit was 1.
            crc ^= bytes[i];
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1u) != 0 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        }
        return ~crc;
    };
    Bytes data(70000);
    // A fixed seed gives the same bytes on every run, so a failure can be repeated. The
    // multiplication wraps modulo 2^32, which is well defined for an unsigned type.
    std::uint32_t seed = 7;
    for (std::uint8_t &byte : data) {
        seed = seed * 1103515245u + 12345u;
        // Takes bits 23 to 30, since the low bits of such a generator repeat after short periods.
        byte = static_cast<std::uint8_t>(seed >> 23);
    }
    // Offsets 0 to 7 and sizes 0 to 40 make 328 pairs. The assertion stops at the first mismatch,
    // whose offset and size are printed.
    for (std::size_t offset = 0; offset < 8; ++offset)
        for (std::size_t size = 0; size <= 40; ++size)
            ASSERT_EQ(crc32Update(0, data.data() + offset, size),
                      bitwise(data.data() + offset, size))
                << "offset " << offset << " size " << size;
    std::uint32_t crc = 0;
    // The pieces grow as 1, 4, 13, 40 and so on up to 29524, which together reach 44281. The next
    // would be 88573 and is cut to the 25719 bytes left. The position moves on before the piece
    // grows, so the order of the two steps matters.
    for (std::size_t at = 0, piece = 1; at < data.size(); at += piece, piece = piece * 3 + 1) {
        piece = std::min(piece, data.size() - at);
        crc = crc32Update(crc, data.data() + at, piece);
    }
    EXPECT_EQ(crc, bitwise(data.data(), data.size()));
}

TEST(Sha256, KnownDigestsInAnyPieces) {
    struct Case {
        std::string text;
        const char *digest;
    };
    const std::string million(1000000, 'a');
    for (const Case &c :
         {Case{"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
          Case{"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
          Case{million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"}}) {
        // SHA-256 works in blocks of 64 bytes, so pieces of 63 keep crossing block borders and
        // leave a part block to be carried over. Pieces of 1000000 pass each text whole.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{63}, std::size_t{1000000}}) {
            // Feeding the long text byte by byte would take a million calls, so that pairing is
            // left out.
            if (piece == 1 && c.text.size() > 1000)
                continue;
            platform::Sha256 hash;
            // For the empty text this loop makes no call at all, and finish must still give the
            // digest of no bytes.
            for (std::size_t at = 0; at < c.text.size(); at += piece)
                hash.update(c.text.data() + at, std::min(piece, c.text.size() - at));
            platform::Sha256Digest digest{};
            ASSERT_TRUE(hash.finish(digest));
            EXPECT_EQ(hex(digest), c.digest) << c.text.size() << " bytes in pieces of " << piece;
        }
    }
}

// Three volumes and four row CRCs, all with differing values, so that entries swapped or read from
// the wrong place show up in a comparison.
IntegrityRecord sampleRecord() {
    IntegrityRecord record;
    for (std::uint32_t n = 1; n <= 3; ++n) {
        VolumeDigest volume;
        // Lengths of 500000, 1000000 and 1500000.
        volume.length = 500000u * n;
        // The digests begin at 31, 62 and 93 and count up by one. The largest byte is 93 + 31 =
        // 124, so nothing is cut off by the cast.
        for (std::size_t i = 0; i < volume.sha256.size(); ++i)
            volume.sha256[i] = static_cast<std::uint8_t>(n * 31 + i);
        record.volumes.push_back(volume);
    }
    // 0 and 0xFFFFFFFF are ordinary CRC values here and have to come back unchanged, not be taken
    // for a missing entry.
    record.rowCrcs = {0xCBF43926u, 0, 0xFFFFFFFFu, 0x12345678u};
    return record;
}

// What a file holds before its block: some stub bytes, then the record.
Bytes beforeBlock(const Bytes &record) {
    // Eleven bytes put the record at an odd offset, so its 32-bit fields do not lie on four-byte
    // boundaries in the buffer.
    const std::uint8_t stub[] = {'M', 'Z', 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Sized once and filled: GCC 12's -O2 array-bounds check misreads an
    // insert behind a short initializer list.
    Bytes bytes(sizeof stub + record.size());
    std::copy(std::begin(stub), std::end(stub), bytes.begin());
    std::copy(record.begin(), record.end(), bytes.begin() + sizeof stub);
    return bytes;
}

// Stores the low byte first whatever the host's own order: 2 becomes 02 00 00 00. It overwrites
// and does not grow the vector, so at + 4 must not pass the end.
void putU32(Bytes &bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The footer's checksum made right again after a change to the body.
void resealBody(Bytes &record) {
    // The checksum is the footer's first four bytes and covers everything before the footer. The
    // footer's length field is left as it was, so this suits changes that keep the body's size.
    const std::size_t body = record.size() - INTEGRITY_FOOTER_SIZE;
    putU32(record, body, crc32Update(0, record.data(), body));
}

TEST(IntegrityRecord, RoundTripsAndHasItsStatedSize) {
    const IntegrityRecord record = sampleRecord();
    const Bytes encoded = encodeIntegrityRecord(record);
    EXPECT_EQ(encoded.size(), integrityRecordSize(3, 4));
    // Added up by hand as a check on integrityRecordSize: a 16-byte header, 36 per volume for a
    // 4-byte length and a 32-byte digest, 4 per row CRC and a 16-byte footer, 156 in all.
    EXPECT_EQ(encoded.size(), 16u + 3 * 36 + 4 * 4 + 16);
    // The magic closes the record, so a reader that knows where the block begins can look for it
    // in the eight bytes just before.
    EXPECT_EQ(std::string(encoded.end() - 8, encoded.end()), "ORVCHECK");
    EXPECT_EQ(std::string(encoded.begin(), encoded.begin() + 4), "ORVR");

    const Bytes file = beforeBlock(encoded);
    const IntegrityRecord decoded = decodeIntegrityRecord(file.data(), file.size());
    ASSERT_EQ(decoded.state, RecordState::Present);
    EXPECT_EQ(decoded.version, INTEGRITY_RECORD_VERSION);
    // Has to hold before the loop, which indexes the decoded volumes.
    ASSERT_EQ(decoded.volumes.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(decoded.volumes[i].length, record.volumes[i].length);
        EXPECT_EQ(decoded.volumes[i].sha256, record.volumes[i].sha256);
    }
    EXPECT_EQ(decoded.rowCrcs, record.rowCrcs);

    // The same through a file whose block begins right after the record.
    test::TempDir dir;
    // Three more bytes stand for the block. The file reader must take the record's end from the
    // offset it is given, not from the end of the file.
    Bytes package = file;
    package.insert(package.end(), {0xAA, 0xBB, 0xCC});
    test::writeWholeFile(dir.file("SETUP.EXE"), package);
    platform::FileHandle handle = platform::INVALID_FILE;
    ASSERT_EQ(platform::openFile(dir.file("SETUP.EXE"), platform::Access::Read,
                                 platform::Share::Read, platform::Disposition::OpenExisting,
                                 handle),
              0u);
    IntegrityRecord read;
    // The offset at which the block begins, here 11 + 156 = 167.
    readIntegrityRecord(handle, static_cast<std::uint32_t>(file.size()), read);
    platform::closeFile(handle);
    EXPECT_EQ(read.state, RecordState::Present);
    EXPECT_EQ(read.rowCrcs, record.rowCrcs);
}

// The checksum is not made right again, so even a flip in the version field must read as damage
// and not as another version. Of the 156 bytes the first 148 give Damaged and the last eight
// Absent.
TEST(IntegrityRecord, AnyFlippedByteIsSeen) {
    const Bytes encoded = encodeIntegrityRecord(sampleRecord());
    const std::size_t magicAt = encoded.size() - 8;
    for (std::size_t at = 0; at < encoded.size(); ++at) {
        Bytes damaged = beforeBlock(encoded);
        // The record fills the end of the buffer, so the size difference is where it starts and at
        // counts from there.
        damaged[damaged.size() - encoded.size() + at] ^= 0x01;
        const IntegrityRecord decoded = decodeIntegrityRecord(damaged.data(), damaged.size());
        // Without its magic the footer is not found: the gap holds no record.
        const RecordState expected = at >= magicAt ? RecordState::Absent : RecordState::Damaged;
        EXPECT_EQ(decoded.state, expected) << "byte " << at;
    }
}

TEST(IntegrityRecord, FootersThatLeadNowhereAndOtherVersions) {
    struct Case {
        const char *name;
        std::function<void(Bytes &)> change; // on the record alone
        RecordState expected;
        // A part of the problem text. An empty string is found in any text, so the newer version's
        // row sets no condition on it.
        const char *problem;
    };
    const Bytes encoded = encodeIntegrityRecord(sampleRecord());
    // Byte 140 of 156. It can be worked out once because no change below alters the record's size.
    const std::size_t footer = encoded.size() - INTEGRITY_FOOTER_SIZE;
    const Case cases[] = {
        {"version 2",
         [](Bytes &r) {
             // Bytes 4 to 7 hold the version. With the checksum right again, it is the version
             // that decides the outcome.
             putU32(r, 4, 2);
             resealBody(r);
         },
         RecordState::NewerVersion, ""},
        {"version 0",
         [](Bytes &r) {
             // Zero lies below the one known version, so it is damage and not a newer record.
             putU32(r, 4, 0);
             resealBody(r);
         },
         RecordState::Damaged, "header"},
        {"one volume more than it holds",
         [](Bytes &r) {
             // Bytes 8 to 11 hold the number of volumes. Four of them would need a body of 16 + 4
             // * 36 + 4 * 4 = 176 bytes, but it has 140.
             putU32(r, 8, 4);
             resealBody(r);
         },
         RecordState::Damaged, "counts"},
        {"no body magic",
         [](Bytes &r) {
             r[0] = 'X';
             resealBody(r);
         },
         RecordState::Damaged, "magic"},
        {"length beyond the file", [footer](Bytes &r) { putU32(r, footer + 4, 0x100000); },
         RecordState::Damaged, "before the start"},
        {"checksum", [footer](Bytes &r) { r[footer] ^= 0x80; }, RecordState::Damaged, "checksum"},
    };
    for (const Case &c : cases) {
        Bytes record = encoded;
        c.change(record);
        // The stub goes on after the change, so the offsets in the table count from the record's
        // own start.
        const Bytes file = beforeBlock(record);
        const IntegrityRecord decoded = decodeIntegrityRecord(file.data(), file.size());
        EXPECT_EQ(decoded.state, c.expected) << c.name;
        EXPECT_NE(std::string(decoded.problem).find(c.problem), std::string::npos)
            << c.name << ": " << decoded.problem;
        if (c.expected == RecordState::NewerVersion) {
            EXPECT_EQ(decoded.version, 2u);
        }
    }
    // Fewer bytes before the block than a footer: nothing to find.
    const Bytes tiny = {'M', 'Z'};
    EXPECT_EQ(decodeIntegrityRecord(tiny.data(), tiny.size()).state, RecordState::Absent);
}

TEST(IntegrityRecord, VolumeCheckComparesLengthThenContentAndRewinds) {
    test::TempDir dir;
    Bytes content(3u << 20, 0);
    // i * 7 alone repeats every 256 bytes; adding i >> 12 shifts the pattern every 4096 bytes, so
    // neighbouring stretches differ.
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<std::uint8_t>(i * 7 + (i >> 12));
    VolumeDigest digest;
    digest.length = static_cast<std::uint32_t>(content.size());
    platform::Sha256 hash;
    hash.update(content.data(), content.size());
    ASSERT_TRUE(hash.finish(digest.sha256));

    struct Case {
        const char *name;
        std::function<void(Bytes &)> change;
        VolumeCheck expected;
    };
    const Case cases[] = {
        {"as recorded", [](Bytes &) {}, VolumeCheck::Matches},
        {"one byte flipped past the first MiB", [](Bytes &b) { b[(1u << 20) + 5] ^= 1; },
         VolumeCheck::WrongContent},
        {"one byte short", [](Bytes &b) { b.pop_back(); }, VolumeCheck::WrongLength},
        {"empty", [](Bytes &b) { b.clear(); }, VolumeCheck::WrongLength},
    };
    for (const Case &c : cases) {
        Bytes volume = content;
        c.change(volume);
        test::writeWholeFile(dir.file("DISK1.CMP"), volume);
        platform::FileHandle handle = platform::INVALID_FILE;
        ASSERT_EQ(platform::openFile(dir.file("DISK1.CMP"), platform::Access::Read,
                                     platform::Share::None, platform::Disposition::OpenExisting,
                                     handle),
                  0u);
        std::uint64_t length = 0;
        EXPECT_EQ(checkVolume(handle, digest, length), c.expected) << c.name;
        // The length found is reported in the failing cases too, so a caller can tell how far off
        // the volume is.
        EXPECT_EQ(length, volume.size()) << c.name;
        // Both other results come from hashing the content, which moves the file position. The
        // empty volume would not have four bytes to read anyway.
        if (c.expected != VolumeCheck::WrongLength) {
            // Read from its start again, as the reader expects.
            std::uint8_t first[4] = {};
            std::uint32_t got = 0;
            ASSERT_EQ(platform::readFile(handle, first, 4, got), 0u);
            EXPECT_EQ(got, 4u);
            EXPECT_EQ(std::memcmp(first, volume.data(), 4), 0) << c.name;
        }
        // Closed before the next case writes the same file again; on Windows a handle opened
        // without sharing would block that.
        platform::closeFile(handle);
    }
}

} // namespace
} // namespace orvanta
