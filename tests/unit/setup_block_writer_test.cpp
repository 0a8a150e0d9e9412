/*
 * Checks that a setup block is written in the layout the loader expects. One test compares the
 * bytes with a hand-written layout, one appends block and trailer to a stub file and loads it
 * back, and one feeds strings that do not fit and expects an EPackError naming the field. The last
 * two share one sample block with edge values, and the round trip relies on the trailer giving the
 * block's position in the finished file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/setup_data.h"
#include "pack/pack_error.h"
#include "pack/setup_block_writer.h"
#include "test_support.h"

namespace orvanta {
namespace {

// The rows lie end to end: 0 + 100, then 100 + 200 = 300, which is also totalSize. The empty third
// file therefore starts at the very end of the data.
SetupBlock sampleBlock() {
    SetupBlock block;
    block.gradientTop = 0x00FF0000;
    block.gradientBottom = 0x00000080;
    block.titleColor = 0x00FFFFFF;
    block.totalSize = 300;
    block.volumeCount = 3;
    block.mainProgram = "HELLO.EXE";
    for (int slot = 0; slot < TEXT_SLOT_COUNT; ++slot)
        block.texts[static_cast<std::size_t>(slot)] = "text " + std::to_string(slot);
    block.texts[TEXT_FOOTER] = "";                              // empty string
    block.texts[TEXT_DIRECTORY_PROMPT] = std::string(255, 'p'); // longest string
    block.texts[TEXT_DEFAULT_DIRECTORY] = "C:\\Caf\xE9";        // a 1252 byte
    block.rows = {
        {"", "HELLO.EXE", 0, 100, true},
        {"DOCS", "README.TXT", 100, 200, false},
        {"DOCS\\EMPTY", "NOTHING", 300, 0, true},
    };
    return block;
}

std::vector<std::uint8_t> bytes(const std::string &text) {
    return {text.begin(), text.end()};
}

// Numbers are 32 bits with the low byte first, so 0x11223344 becomes 44 33 22 11. A string is one
// length byte and its characters with no terminator, which limits it to 255 bytes.
TEST(SetupBlockWriter, WritesTheLayoutByteForByte) {
    SetupBlock block;
    block.gradientTop = 0x11223344;
    block.gradientBottom = 1;
    block.titleColor = 0x00FFFFFF;
    block.totalSize = 7;
    block.volumeCount = 2;
    block.mainProgram = "A";
    block.texts[TEXT_TITLE] = "T";
    block.texts[TEXT_PROGRESS_CAPTION] = "P";
    block.rows = {{"D", "N", 0x01020304, 7, true}};

    std::vector<std::uint8_t> expected = {
        0x44, 0x33, 0x22, 0x11, // gradientTop
        1,    0,    0,    0,    // gradientBottom
        0xFF, 0xFF, 0xFF, 0,    // titleColor
        7,    0,    0,    0,    // totalSize
        2,    0,    0,    0,    // volumeCount
        1,    'A',              // mainProgram
        1,    'T',              // slot 0
    };
    // An empty string is a single zero length byte, so fifteen empty slots take fifteen bytes.
    expected.insert(expected.end(), 15, 0); // slots 1 to 15, empty
    const std::vector<std::uint8_t> tail = {
        1, 'P',                     // slot 16
        1, 'D', 1, 'N',             // subdir, name
        4, 3,   2, 1,   7, 0, 0, 0, // offset, size
        1,                          // overwrite
    };
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(serializeSetupBlock(block), expected);

    std::vector<std::uint8_t> withTrailer = expected;
    withTrailer.insert(withTrailer.end(), {0x78, 0x56, 0x34, 0x12});
    // The trailer follows the block directly, four bytes with the low byte first.
    EXPECT_EQ(packageTail(block, 0x12345678), withTrailer);
}

TEST(SetupBlockWriter, LoaderReadsBackWhatWasWritten) {
    const test::TempDir dir;
    const SetupBlock block = sampleBlock();
    std::vector<std::uint8_t> file = bytes("MZ stub bytes of any length");
    // The offset must be the size before the tail is appended, since that is where the block
    // begins: 27 for this stub.
    const std::vector<std::uint8_t> tail =
        packageTail(block, static_cast<std::uint32_t>(file.size()));
    file.insert(file.end(), tail.begin(), tail.end());
    const std::string path = dir.file("SETUP.EXE");
    test::writeWholeFile(path, file);

    SetupData data;
    ASSERT_EQ(loadSetupDataFrom(path, data), 0);
    EXPECT_EQ(data.gradientTop, block.gradientTop);
    EXPECT_EQ(data.gradientBottom, block.gradientBottom);
    EXPECT_EQ(data.titleColor, block.titleColor);
    EXPECT_EQ(data.totalSize, block.totalSize);
    EXPECT_EQ(data.volumeCount, block.volumeCount);
    EXPECT_EQ(data.mainProgram, block.mainProgram);
    EXPECT_EQ(data.texts, block.texts);
    ASSERT_EQ(data.entryCount, 3);
    // The list holds the rows reversed: its head is the block's last row.
    const LibRec *row = data.fileTable.get();
    for (auto expected = block.rows.rbegin(); expected != block.rows.rend(); ++expected) {
        // Fatal, so a list that is too short stops here instead of being dereferenced.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->subdir, expected->subdir);
        EXPECT_EQ(row->name, expected->name);
        EXPECT_EQ(row->offset, expected->offset);
        EXPECT_EQ(row->size, expected->size);
        EXPECT_EQ(row->overwrite, expected->overwrite);
        row = row->next.get();
    }
    // The list must end with the block's first row; an extra entry would show here.
    EXPECT_EQ(row, nullptr);
}

// 256 bytes is one more than a length byte can state. The embedded zero needs the explicit length
// 3, as the literal would otherwise end after "a". Files are numbered from 1 in the message, so
// rows[1] is reported as file 2.
TEST(SetupBlockWriter, RefusesStringsTheBlockCannotHoldNamingTheField) {
    struct Case {
        void (*spoil)(SetupBlock &);
        const char *field;
    };
    const Case cases[] = {
        {[](SetupBlock &b) { b.mainProgram = std::string(256, 'm'); }, "mainProgram: 256 bytes"},
        {[](SetupBlock &b) { b.texts[TEXT_DISK_PROMPT] = std::string(300, 'd'); },
         "texts.diskPrompt: 300 bytes"},
        {[](SetupBlock &b) { b.texts[TEXT_TITLE] = std::string("a\0b", 3); },
         "texts.title: holds a zero byte"},
        {[](SetupBlock &b) { b.rows[1].subdir = std::string(256, 's'); },
         "file 2 (README.TXT) subdir: 256 bytes"},
        {[](SetupBlock &b) { b.rows[2].name = std::string(256, 'n'); }, "name: 256 bytes"},
    };
    for (const Case &c : cases) {
        SetupBlock block = sampleBlock();
        c.spoil(block);
        try {
            serializeSetupBlock(block);
            ADD_FAILURE() << "accepted: " << c.field;
        } catch (const EPackError &e) {
            // Looks for the field within the message, so the wording around it may change freely.
            EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
        }
    }
}

} // namespace
} // namespace orvanta
