// The uninstall record: its bytes, its place before the integrity record,
// every way it can be damaged, and the id rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "format/crc32.h"
#include "format/integrity_record.h"
#include "format/uninstall_record.h"

namespace orvanta {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Fills the texts in index order with strings of different lengths. The list has to grow along
// with UNINSTALL_TEXT_COUNT: an index without a string would hold a null pointer, which must not
// be assigned to a std::string.
UninstallRecord sample() {
    UninstallRecord record;
    const char *const texts[UNINSTALL_TEXT_COUNT] = {
        "OrvantaHello",  "Hello 1.2", "Example Ltd", "1.2.0",
        "Remove Hello?", "Done.",     "Kept:",       "Nothing was removed:"};
    for (int which = 0; which < UNINSTALL_TEXT_COUNT; ++which)
        record.texts[which] = texts[which];
    return record;
}

// Encodes an integrity record with one default volume and the given number of rows. The row
// checksums are filler, since these tests need only a record that can follow the uninstall record.
Bytes integrityFor(std::size_t rows) {
    IntegrityRecord integrity;
    integrity.volumes.resize(1);
    integrity.rowCrcs.assign(rows, 0x12345678u);
    return encodeIntegrityRecord(integrity);
}

// stub bytes, then the record, then (optionally) an integrity record.
Bytes layout(const Bytes &record, bool withIntegrity) {
    // The 37 stub bytes put the record at an offset that is no multiple of four, so its 32-bit
    // fields lie unaligned in the file. The buffer is first filled with stub bytes and the two
    // records are then copied over its tail.
    const Bytes integrity = withIntegrity ? integrityFor(3) : Bytes{};
    Bytes out(37 + record.size() + integrity.size(), 'M');
    std::copy(record.begin(), record.end(), out.begin() + 37);
    std::copy(integrity.begin(), integrity.end(),
              out.begin() + 37 + static_cast<std::ptrdiff_t>(record.size()));
    return out;
}

// Writes the value with its lowest byte first, so 7 becomes 07 00 00 00. It overwrites four bytes
// in place and checks no bounds; the caller must pass an offset with four bytes behind it.
void putU32(Bytes &bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Sets the footer's CRC to the body's again after an edit of the body.
void reseal(Bytes &record) {
    // The checksum covers the bytes before the footer and is stored in the footer's first four, so
    // the length and magic after it stay as they were. The record must be at least as long as the
    // footer.
    const std::size_t body = record.size() - UNINSTALL_FOOTER_SIZE;
    putU32(record, body, crc32Update(0, record.data(), body));
}

// Reads the encoded bytes at fixed offsets without the decoder, so an error made alike in encoder
// and decoder would still show. The body is a 12-byte header and the strings; the footer is a CRC,
// a length and a magic.
TEST(UninstallRecord, BytesAsDocumented) {
    const Bytes record = encodeUninstallRecord(sample());
    // Stops the test early, since the lines below index into the header and the footer.
    ASSERT_GE(record.size(), 12u + UNINSTALL_FOOTER_SIZE);
    EXPECT_EQ(std::string(record.begin(), record.begin() + 4), "ORVU");
    EXPECT_EQ(record[4], 1);                    // version
    EXPECT_EQ(record[8], UNINSTALL_TEXT_COUNT); // strings
    // A string is one length byte followed by its characters, so the 12 here puts the id at bytes
    // 13 to 24.
    EXPECT_EQ(record[12], 12);                  // "OrvantaHello"
    EXPECT_EQ(std::string(record.begin() + 13, record.begin() + 25), "OrvantaHello");
    const std::size_t body = record.size() - UNINSTALL_FOOTER_SIZE;
    EXPECT_EQ(std::string(record.end() - 8, record.end()), "ORVUNINS");
    // Compares only the low two bytes of the length, which is enough while the sample's body stays
    // below 65536 bytes.
    EXPECT_EQ(record[body + 4] | record[body + 5] << 8, static_cast<int>(body));
    // The top byte is made unsigned before the shift, as a value of 128 or more shifted by 24
    // would not fit a signed int.
    EXPECT_EQ(record[body] | record[body + 1] << 8 | record[body + 2] << 16 |
                  static_cast<std::uint32_t>(record[body + 3]) << 24,
              crc32Update(0, record.data(), body));
}

TEST(UninstallRecord, RoundTripWithAndWithoutIntegrityRecord) {
    // The footer is found either at the end of the file or just before an integrity record, so
    // both places are tried.
    for (const bool withIntegrity : {true, false}) {
        SCOPED_TRACE(withIntegrity);
        UninstallRecord given = sample();
        given.texts[UNINSTALL_PUBLISHER] = ""; // optional strings may be empty
        // 255 is the most a single length byte can hold, and the byte E9 shows that characters
        // above 127 survive.
        given.texts[UNINSTALL_QUESTION] = std::string(255, '\xE9');
        const Bytes file = layout(encodeUninstallRecord(given), withIntegrity);
        const UninstallRecord read = decodeUninstallRecord(file.data(), file.size());
        ASSERT_EQ(read.state, UninstallRecordState::Present) << read.problem;
        EXPECT_EQ(read.version, 1u);
        for (int which = 0; which < UNINSTALL_TEXT_COUNT; ++which)
            EXPECT_EQ(read.text(which), given.text(which)) << uninstallTextKey(which);
    }
}

TEST(UninstallRecord, AbsentWhereNoFooterIs) {
    const Bytes stubOnly(100, 'M');
    // An empty record puts the integrity record straight after the stub, so the decoder steps back
    // over it and must find no footer there.
    const Bytes integrityOnly = layout({}, true);
    for (const Bytes *file : {&stubOnly, &integrityOnly}) {
        EXPECT_EQ(decodeUninstallRecord(file->data(), file->size()).state,
                  UninstallRecordState::Absent);
    }
    // A null pointer with size 0 is accepted and counts as absent, not as damage.
    EXPECT_EQ(decodeUninstallRecord(nullptr, 0).state, UninstallRecordState::Absent);
}

// Edits a sound record in one way per row and expects the problem text that belongs to it, with
// and without an integrity record behind.
TEST(UninstallRecord, DamageIsNamed) {
    struct Case {
        const char *what;
        void (*edit)(Bytes &record);
        bool reseal;
        const char *problem;
    };
    // Rows with reseal get a matching checksum again, as otherwise the checksum would be reported
    // before the check they aim at. The flipped byte keeps its stale checksum on purpose. The last
    // row edits the footer, outside the checksummed body, and its length must be refused before
    // any body can be located. An id length of 11 leaves the final o to be read as the next
    // length, 111, which is more than what remains.
    const Case cases[] = {
        {"a flipped byte", [](Bytes &r) { r[14] ^= 1; }, false, "its checksum differs"},
        {"another magic", [](Bytes &r) { r[0] = 'X'; }, true, "it does not begin with its magic"},
        {"version 0", [](Bytes &r) { putU32(r, 4, 0); }, true, "its header is not valid"},
        {"seven strings", [](Bytes &r) { putU32(r, 8, 7); }, true, "its header is not valid"},
        {"a string past the end", [](Bytes &r) { r[12] = 250; }, true,
         "its strings do not fit its length"},
        {"a string short of the end", [](Bytes &r) { r[12] = 11; }, true,
         "its strings do not fit its length"},
        {"an id with a backslash", [](Bytes &r) { r[13] = '\\'; }, true,
         "its id cannot name a registry key"},
        {"a length before the file",
         [](Bytes &r) { putU32(r, r.size() - UNINSTALL_FOOTER_SIZE + 4, 0x7FFF0000u); }, false,
         "its length points before the start of the file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Encoded afresh for each row, so edits do not pile up; resealing has to follow the edit.
        Bytes record = encodeUninstallRecord(sample());
        c.edit(record);
        if (c.reseal)
            reseal(record);
        for (const bool withIntegrity : {true, false}) {
            const Bytes file = layout(record, withIntegrity);
            const UninstallRecord read = decodeUninstallRecord(file.data(), file.size());
            EXPECT_EQ(read.state, UninstallRecordState::Damaged);
            EXPECT_STREQ(read.problem, c.problem);
        }
    }
}

// A version above 1 is reported as newer and not as damaged, unlike version 0. The string count of
// 99 would be invalid in version 1, so the version has to be judged before the count.
TEST(UninstallRecord, LaterVersionIsRecognisedAndLeftAlone) {
    Bytes record = encodeUninstallRecord(sample());
    putU32(record, 4, 2);
    putU32(record, 8, 99); // what follows is the later version's business
    reseal(record);
    const Bytes file = layout(record, true);
    const UninstallRecord read = decodeUninstallRecord(file.data(), file.size());
    EXPECT_EQ(read.state, UninstallRecordState::NewerVersion);
    EXPECT_EQ(read.version, 2u);
}

// Checks two functions that must agree: one judges a given id, the other derives an id from a
// program's name by dropping the characters an id may not hold.
TEST(UninstallRecord, IdRules) {
    struct Case {
        const char *id;
        bool fits;
    };
    for (const Case &c : {Case{"OrvantaHello", true}, Case{"a.b_c-1", true}, Case{"", false},
                          Case{"Hello World", false}, Case{"a\\b", false}, Case{"caf\xE9", false},
                          Case{"x/y", false}}) {
        EXPECT_EQ(uninstallIdProblem(c.id).empty(), c.fits) << c.id;
    }
    // 64 characters is the longest id that fits; 65 is refused.
    EXPECT_TRUE(uninstallIdProblem(std::string(64, 'a')).empty());
    EXPECT_FALSE(uninstallIdProblem(std::string(65, 'a')).empty());

    struct Made {
        const char *name;
        const char *id;
    };
    // A name with nothing usable, such as !!!, gives an empty id, which the rules above refuse, so
    // a caller has to handle that result.
    for (const Made &m : {Made{"Hello World 1.2", "HelloWorld1.2"}, Made{"Caf\xE9 & Co", "CafCo"},
                          Made{"!!!", ""}}) {
        EXPECT_EQ(uninstallIdFromName(m.name), m.id) << m.name;
    }
    // A long name is cut to the 64 characters an id may have, not refused.
    EXPECT_EQ(uninstallIdFromName(std::string(80, 'x')), std::string(64, 'x'));
}

} // namespace
} // namespace orvanta
