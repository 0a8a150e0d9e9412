// The setup data block loader on packages built byte by byte here: an image
// of filler bytes, the block, and the 4-byte trailer with the block's offset.

#include "format/setup_data.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "test_support.h"

namespace orvanta {
namespace {

using test::TempDir;
using test::writeWholeFile;

using Bytes = std::vector<std::uint8_t>;

// Builds a block field by field in the order the loader reads it. Each call appends to the same
// buffer and returns the writer, so calls chain. Field order is not checked, which lets tests
// build cut or malformed blocks on purpose.
class BlockWriter {
public:
    // Appends four bytes, lowest first, so 0x0120 is written as 20 01 00 00.
    BlockWriter &u32(std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes_.push_back(static_cast<std::uint8_t>(value >> shift));
        return *this;
    }
    // The length byte is the text's length; the text may hold zero bytes.
    BlockWriter &str(const std::string &text) {
        // The cast keeps only the low eight bits of the size, so a text may have at most 255
        // bytes. One of 256 would store a length of 0 and still append all its bytes, shifting
        // every field after it.
        bytes_.push_back(static_cast<std::uint8_t>(text.size()));
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }
    BlockWriter &byte(std::uint8_t value) {
        bytes_.push_back(value);
        return *this;
    }
    // Writes a complete header: three colours, the total size, the volume count, the main program
    // and one string per text slot. Slot n holds "text n", so a slot read from the wrong place
    // shows up in a comparison.
    BlockWriter &header(std::uint32_t volumeCount = 2, const std::string &mainProgram = "APP.EXE") {
        u32(0x00112233).u32(0x00445566).u32(0x00778899).u32(12345).u32(volumeCount);
        str(mainProgram);
        for (int slot = 0; slot < TEXT_SLOT_COUNT; ++slot)
            str("text " + std::to_string(slot));
        return *this;
    }
    // One file row: two strings, two 4-byte numbers and the flag byte. With empty strings that
    // makes 1 + 1 + 4 + 4 + 1 = 11 bytes.
    BlockWriter &row(const std::string &subdir, const std::string &name, std::uint32_t offset,
                     std::uint32_t size, std::uint8_t flag) {
        return str(subdir).str(name).u32(offset).u32(size).byte(flag);
    }
    const Bytes &bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

// Also the block's offset, and therefore the default trailer, stored as 20 01 00 00.
// RowEndingInsideTheTrailerIsReadWhole expects exactly these bytes, so a new value here changes
// its numbers too.
constexpr std::uint32_t IMAGE_SIZE = 0x0120;

// Image, block, trailer. trailer defaults to the block's offset.
Bytes package(const BlockWriter &block, std::int64_t trailer = -1) {
    BlockWriter file;
    for (std::uint32_t i = 0; i < IMAGE_SIZE; ++i)
        file.byte(0xCC);
    for (std::uint8_t b : block.bytes())
        file.byte(b);
    // The parameter is 64 bits wide so that -1 can mean "use the real offset" while 0x80000000 and
    // 0xFFFFFFFF still pass as trailer values of their own.
    file.u32(trailer < 0 ? IMAGE_SIZE : static_cast<std::uint32_t>(trailer));
    return file.bytes();
}

// A row's values without the link to the next row, so that expected tables can be written as plain
// lists.
struct RowValues {
    std::string subdir, name;
    std::uint32_t offset, size;
    bool overwrite;
};

// Copies the rows from the head onwards, which puts the row stored last in the file first.
std::vector<RowValues> tableOf(const SetupData &data) {
    std::vector<RowValues> rows;
    for (const LibRec *row = data.fileTable.get(); row; row = row->next.get())
        rows.push_back({row->subdir, row->name, row->offset, row->size, row->overwrite});
    return rows;
}

// Compares the table in head-first order and checks entryCount against the same number of rows.
// The ASSERT on the sizes must come before the loop, which indexes both lists; when it fails it
// leaves this helper only, and the calling test goes on.
void expectRows(const SetupData &data, const std::vector<RowValues> &expected) {
    const std::vector<RowValues> rows = tableOf(data);
    ASSERT_EQ(rows.size(), expected.size());
    EXPECT_EQ(data.entryCount, static_cast<std::int32_t>(expected.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].subdir, expected[i].subdir) << i;
        EXPECT_EQ(rows[i].name, expected[i].name) << i;
        EXPECT_EQ(rows[i].offset, expected[i].offset) << i;
        EXPECT_EQ(rows[i].size, expected[i].size) << i;
        EXPECT_EQ(rows[i].overwrite, expected[i].overwrite) << i;
    }
}

// GoogleTest makes a new fixture for each test, so data_ starts out fresh and the directory is not
// shared between tests.
class SetupDataLoad : public ::testing::Test {
protected:
    // Loads into the fixture's data_. Tests that load several packages in a loop use a SetupData
    // of their own per round, so nothing is left over from the round before.
    std::int32_t load(const Bytes &file) {
        writeWholeFile(path_, file);
        return loadSetupDataFrom(path_, data_);
    }

    // Must stay declared before path_, whose initialiser calls dir_.file(); members are
    // initialised in order of declaration.
    TempDir dir_;
    std::string path_ = dir_.file("SETUP.EXE");
    SetupData data_;
};

TEST_F(SetupDataLoad, RowsUpToTheTrailerLoadInReverseOrder) {
    BlockWriter block;
    block.header(3, "MAIN.EXE")
        .row("", "MAIN.EXE", 0, 100, 1)
        .row("DATA", "A.DAT", 100, 20, 0)
        .row("DATA\\SUB", "B.DAT", 120, 0, 1);
    ASSERT_EQ(load(package(block)), 0);

    EXPECT_EQ(data_.gradientTop, 0x00112233u);
    EXPECT_EQ(data_.gradientBottom, 0x00445566u);
    EXPECT_EQ(data_.titleColor, 0x00778899u);
    EXPECT_EQ(data_.totalSize, 12345u);
    EXPECT_EQ(data_.volumeCount, 3);
    EXPECT_EQ(data_.mainProgram, "MAIN.EXE");
    for (int slot = 0; slot < TEXT_SLOT_COUNT; ++slot)
        EXPECT_EQ(data_.text(slot), "text " + std::to_string(slot));
    // The file stores MAIN.EXE, A.DAT, B.DAT; the table's head is B.DAT, the last one stored.
    expectRows(data_, {{"DATA\\SUB", "B.DAT", 120, 0, true},
                       {"DATA", "A.DAT", 100, 20, false},
                       {"", "MAIN.EXE", 0, 100, true}});

    // Releasing the table drops only the rows: the count stays at 3 and the texts stay readable.
    releaseFileTable(data_);
    EXPECT_EQ(data_.fileTable, nullptr);
    EXPECT_EQ(data_.entryCount, 3);
    EXPECT_EQ(data_.text(TEXT_TITLE), "text 0");
}

// The block ends right after its last text, where the trailer begins. The loader has to stop there
// and not take the trailer for a row.
TEST_F(SetupDataLoad, NoRows) {
    BlockWriter block;
    block.header();
    ASSERT_EQ(load(package(block)), 0);
    EXPECT_EQ(data_.fileTable, nullptr);
    EXPECT_EQ(data_.entryCount, 0);
    EXPECT_EQ(data_.text(TEXT_PROGRESS_CAPTION), "text 16");
}

TEST_F(SetupDataLoad, StringsTakeTheirLengthAndStopAtAZeroByte) {
    const std::string longest(255, 'L');
    struct Case {
        std::string stored, value;
    };
    // Texts with a zero byte are built with an explicit length, because a plain literal would end
    // at the zero. "AB\0CD" is stored with length 5 and loads as "AB", yet the reading must move
    // on by all five bytes. 255 is the longest text the length byte can express.
    const Case cases[] = {
        {"", ""},
        {"X", "X"},
        {longest, longest},
        {std::string("AB\0CD", 5), "AB"},
        {std::string("\0BCD", 4), ""},
        {std::string("ABC\0", 4), "ABC"},
        {std::string(254, 'z') + std::string(1, '\0'), std::string(254, 'z')},
    };
    for (const Case &c : cases) {
        SetupData data;
        BlockWriter block;
        // The same string as mainProgram, a text slot and both row strings,
        // each followed by a field that shows where the reading went on.
        block.u32(1).u32(2).u32(3).u32(4).u32(5).str(c.stored);
        for (int slot = 0; slot < TEXT_SLOT_COUNT; ++slot)
            block.str(slot == 4 ? c.stored : "t" + std::to_string(slot));
        block.row(c.stored, c.stored, 7, 8, 1);
        writeWholeFile(path_, package(block));
        ASSERT_EQ(loadSetupDataFrom(path_, data), 0) << c.value;
        EXPECT_EQ(data.mainProgram, c.value);
        EXPECT_EQ(data.text(3), "t3");
        EXPECT_EQ(data.text(4), c.value);
        EXPECT_EQ(data.text(5), "t5");
        expectRows(data, {{c.value, c.value, 7, 8, true}});
    }
}

TEST_F(SetupDataLoad, OnlyFlagOneIsTrueAndOnlyTheLowByteCountsVolumes) {
    struct Case {
        std::uint32_t storedVolumes;
        std::uint8_t volumes;
        std::uint8_t flag;
        bool overwrite;
    };
    // Volumes are the stored number modulo 256: 256 gives 0, 257 gives 1 and 0x12345678 gives
    // 0x78. Flags 2, 255 and 0x81 are nonzero but load as false, so neither a test for nonzero nor
    // one of the lowest bit would pass.
    const Case cases[] = {
        {1, 1, 1, true},      {0, 0, 0, false},    {256, 0, 2, false},
        {257, 1, 255, false}, {255, 255, 1, true}, {0x12345678, 0x78, 0x81, false},
    };
    for (const Case &c : cases) {
        SetupData data;
        BlockWriter block;
        block.header(c.storedVolumes).row("", "F", 0, 1, c.flag);
        writeWholeFile(path_, package(block));
        ASSERT_EQ(loadSetupDataFrom(path_, data), 0);
        EXPECT_EQ(data.volumeCount, c.volumes) << c.storedVolumes;
        expectRows(data, {{"", "F", 0, 1, c.overwrite}});
    }
}

TEST_F(SetupDataLoad, TrailerPastTheEndIsAShortRead) {
    BlockWriter block;
    block.header();
    // Built only for its size, which is the same whatever the trailer says. The second package
    // then points ten bytes past its own end.
    const Bytes file = package(block, 0);
    ASSERT_EQ(load(package(block, static_cast<std::int64_t>(file.size()) + 10)), SHORT_READ);
    EXPECT_EQ(data_.mainProgram, "");
    EXPECT_EQ(data_.text(TEXT_TITLE), "");
    EXPECT_EQ(data_.entryCount, 0);
}

TEST_F(SetupDataLoad, LastRowPastTheEndKeepsTheRowsBefore) {
    BlockWriter block;
    block.header().row("", "ONE", 0, 1, 1).row("", "TWO", 1, 2, 0);
    // A name that claims 200 bytes where only the trailer's four remain.
    block.str("SUB").byte(200).byte('N');
    ASSERT_EQ(load(package(block)), SHORT_READ);
    // The third row's subdirectory could be read, but its name could not, so the row is neither in
    // the table nor counted.
    expectRows(data_, {{"", "TWO", 1, 2, false}, {"", "ONE", 0, 1, true}});
}

TEST_F(SetupDataLoad, BlockCutShortInTheHeaderKeepsWhatWasRead) {
    BlockWriter block;
    // After the two colours the strings are read as numbers: three fields take up 08 "MAIN.EXE" 05
    // "ti", twelve bytes less the first "t" counted in them. The following "t" then serves as the
    // length of the main program, 116 bytes, where only "le" and the trailer's four bytes are
    // left.
    block.u32(0xAA).u32(0xBB).str("MAIN.EXE").str("title");
    // The trailer's bytes are read as the second half of the header.
    ASSERT_EQ(load(package(block)), SHORT_READ);
    EXPECT_EQ(data_.gradientTop, 0xAAu);
    EXPECT_EQ(data_.gradientBottom, 0xBBu);
    EXPECT_EQ(data_.entryCount, 0);
}

TEST_F(SetupDataLoad, RowEndingInsideTheTrailerIsReadWhole) {
    BlockWriter block;
    block.header().row("", "FIRST", 5, 6, 1);
    // The last row lacks its size's two high bytes and its flag: they are
    // the trailer's first three bytes, 20 01 00.
    block.str("D").str("LAST").u32(9).byte(0x44).byte(0x33);
    // The size's bytes are 44 33 20 01, hence 0x01203344, and the flag is the 00 after them. The
    // load succeeds because the row began before the trailer; the one byte left over starts no
    // further row.
    ASSERT_EQ(load(package(block)), 0);
    expectRows(data_, {{"D", "LAST", 9, 0x01203344, false}, {"", "FIRST", 5, 6, true}});
}

TEST_F(SetupDataLoad, FailuresBeforeTheBlockIsRead) {
    BlockWriter block;
    block.header().row("", "F", 0, 1, 1);
    struct Case {
        const char *what;
        Bytes file;
        std::int32_t result;
    };
    // Read as signed 32-bit numbers, 2^31 and 2^32 - 1 are negative, and four bytes before the end
    // of an empty or three-byte file lies before its start. All four give 131. A lone trailer of
    // zeros points at itself: the header's first number can be read, then the file ends.
    const Case cases[] = {
        {"trailer of 2^31", package(block, 0x80000000LL), 131},
        {"trailer of 2^32 - 1", package(block, 0xFFFFFFFFLL), 131},
        {"empty file", Bytes{}, 131},
        {"three bytes", Bytes{1, 2, 3}, 131},
        {"trailer alone", Bytes{0, 0, 0, 0}, SHORT_READ},
    };
    for (const Case &c : cases) {
        SetupData data;
        writeWholeFile(path_, c.file);
        EXPECT_EQ(loadSetupDataFrom(path_, data), c.result) << c.what;
        EXPECT_EQ(data.entryCount, 0) << c.what;
        EXPECT_EQ(data.mainProgram, "") << c.what;
    }
    // A missing file gives 2 and a missing directory gives 3. With no file to ask, the date is -1.
    SetupData missing;
    EXPECT_EQ(loadSetupDataFrom(dir_.file("MISSING.EXE"), missing), 2);
    EXPECT_EQ(missing.setupFileDate, -1);
    EXPECT_EQ(loadSetupDataFrom(dir_.file("NODIR\\SETUP.EXE"), missing), 3);
}

// Returns 0 once the stamp is set, -2 when the file cannot be opened, and otherwise the code from
// setting the time. The handle is closed before returning, so the load that follows opens the file
// afresh.
std::int32_t setDate(const std::string &path, std::int32_t dosDateTime) {
    platform::FileHandle h = platform::INVALID_FILE;
    if (platform::openFile(path, platform::Access::ReadWrite, platform::Share::ReadWrite,
                           platform::Disposition::OpenExisting, h) != 0)
        return -2;
    const std::uint32_t code = platform::setFileDosDateTime(h, dosDateTime);
    platform::closeFile(h);
    return static_cast<std::int32_t>(code);
}

TEST_F(SetupDataLoad, SetupFileDateIsTheLocalDosDateTimeOfTheFile) {
    BlockWriter block;
    block.header();
    writeWholeFile(path_, package(block));
    // 1999-06-15 14:30:20 and 2030-01-02 03:04:06.
    const std::int32_t stamps[] = {
        (((1999 - 1980) << 9 | 6 << 5 | 15) << 16) | (14 << 11 | 30 << 5 | 10),
        (((2030 - 1980) << 9 | 1 << 5 | 2) << 16) | (3 << 11 | 4 << 5 | 3)};
    // The date is in the high 16 bits and the time in the low ones. Seconds are stored halved, 20
    // as 10 and 6 as 3, so only even seconds can come back unchanged.
    for (std::int32_t stamp : stamps) {
        ASSERT_EQ(setDate(path_, stamp), 0);
        SetupData data;
        ASSERT_EQ(loadSetupDataFrom(path_, data), 0);
        EXPECT_EQ(data.setupFileDate, stamp);
    }

    // A time no DOS date-time can hold gives -1, and the load still succeeds.
    namespace fs = std::filesystem;
    const fs::path native(platform::toNativePath(path_));
    // The file still carries the 2030 stamp. Going back 60 times 365 days lands in January 1970,
    // before 1980, where DOS dates begin.
    fs::last_write_time(native, fs::last_write_time(native) - std::chrono::hours(24 * 365 * 60));
    SetupData old;
    ASSERT_EQ(loadSetupDataFrom(path_, old), 0);
    EXPECT_EQ(old.setupFileDate, -1);
}

TEST_F(SetupDataLoad, LargeTableLoadsAndIsFreedWithoutRecursion) {
    // Deep enough that freeing the rows by recursion would overflow the
    // stack, natively and under Wine.
    constexpr std::uint32_t ROWS = 1000000;
    BlockWriter block;
    block.header();
    for (std::uint32_t i = 0; i < ROWS; ++i)
        block.row("", "", i, 1, static_cast<std::uint8_t>(i & 1));
    writeWholeFile(path_, package(block));
    // Held by pointer so that the table can be destroyed at a chosen point inside the test.
    auto data = std::make_unique<SetupData>();
    ASSERT_EQ(loadSetupDataFrom(path_, *data), 0);
    ASSERT_EQ(data->entryCount, static_cast<std::int32_t>(ROWS));
    // Counts down along the table: the head must hold offset 999999 with its flag set, the last
    // row offset 0 with its flag clear. FAIL leaves the test at the first wrong row instead of
    // reporting up to a million.
    std::uint32_t expected = ROWS;
    for (const LibRec *row = data->fileTable.get(); row; row = row->next.get()) {
        --expected;
        if (row->offset != expected || row->overwrite != ((expected & 1) != 0))
            FAIL() << "row " << expected << " holds offset " << row->offset;
    }
    EXPECT_EQ(expected, 0u);
    // The million rows are freed here; a recursive release would crash the test at this line.
    data.reset();
}

TEST(SetupDataModule, LoadsTheRunningExecutable) {
    // Whatever this test program's last four bytes say, both ways of loading
    // it read the same file.
    SetupData own;
    // The result is not compared with a fixed code, since the program's last bytes are not known
    // in advance. Both loads must agree, and the file's date must be set even if reading a block
    // fails.
    SetupData named;
    const std::int32_t result = loadSetupData(own);
    EXPECT_EQ(loadSetupDataFrom(platform::moduleFileName(), named), result);
    EXPECT_EQ(own.entryCount, named.entryCount);
    EXPECT_EQ(own.setupFileDate, named.setupFileDate);
    EXPECT_NE(own.setupFileDate, -1);
}

} // namespace
} // namespace orvanta
