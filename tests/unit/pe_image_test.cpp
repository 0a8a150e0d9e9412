/*
 * Checks how a program image is measured and how a setup package behind it is found, on images
 * built in memory. shapeWith describes an image, test::peImage builds it, and layoutOf hands the
 * bytes to readPeLayout, which tells whether they are an image and where it ends. For the loader
 * tests, packageWith puts a setup block and trailer behind a stub and can add a certificate table.
 * Both halves meet in one rule: such a table marks the end of the package only when it reaches the
 * last byte of the file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/pe_image.h"
#include "format/setup_data.h"
#include "pack/setup_block_writer.h"
#include "test_support.h"

namespace orvanta {
namespace {

using Bytes = std::vector<std::uint8_t>;

PeLayout layoutOf(const Bytes &file) {
    PeMemorySource source(file.data(), file.size());
    return readPeLayout(source, file.size());
}

// Writes value in little-endian order, as PE headers store it: 0xFFFFFFF0 becomes F0 FF FF FF.
// Nothing is bounds-checked, so at + 4 must not exceed the size of the file.
void putU32(Bytes &file, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The default string table size of 4 is an empty table, because a COFF string table counts its own
// four-byte length field.
test::PeShape shapeWith(std::vector<std::uint32_t> sections, std::uint32_t symbols = 0,
                        std::uint32_t strings = 4, bool plus = false) {
    test::PeShape shape;
    shape.plus = plus;
    shape.sectionSizes = std::move(sections);
    shape.symbolCount = symbols;
    shape.stringTableSize = strings;
    return shape;
}

struct LayoutCase {
    const char *name;
    test::PeShape shape;
    std::size_t keep;        // bytes of the image kept; 0: all
    void (*damage)(Bytes &); // applied after cutting, may be null
    bool isPe;
    std::uint64_t imageEnd;
};

// The headers of these images fill 0x200 bytes, so one section of 0x200 ends at 0x400. A symbol
// record takes 18 bytes: 3 symbols and a 20-byte string table add 74. Where the string table
// claims 4000 bytes but only 8 are kept, just its 4-byte length field counts.
const LayoutCase LAYOUT_CASES[] = {
    {"one_section", shapeWith({0x200}), 0, nullptr, true, 0x400},
    {"two_sections_pe32_plus", shapeWith({0x200, 0x600}, 0, 4, true), 0, nullptr, true, 0xA00},
    {"empty_section_ignored", shapeWith({0x200, 0}), 0, nullptr, true, 0x400},
    // A stripped MinGW program keeps its symbol and string tables for
    // .gnu_debuglink behind the last section: part of the image.
    {"symbol_table_after_sections", shapeWith({0x200}, 3, 20), 0, nullptr, true,
     0x400 + 3 * 18 + 20},
    {"string_table_longer_than_file", shapeWith({0x200}, 2, 4000), 0x400 + 2 * 18 + 8,
     [](Bytes &) {}, true, 0x400 + 2 * 18 + 4},
    {"section_cut_off", shapeWith({0x200, 0x200}), 0x500, nullptr, false, 0},
    {"headers_cut_off", shapeWith({0x200}), 0x100, nullptr, false, 0},
    {"no_mz", shapeWith({0x200}), 0, [](Bytes &f) { f[0] = 'X'; }, false, 0},
    {"no_pe_signature", shapeWith({0x200}), 0, [](Bytes &f) { f[0x41] = 'X'; }, false, 0},
    {"pe_offset_outside", shapeWith({0x200}), 0, [](Bytes &f) { putU32(f, 0x3C, 0xFFFFFFF0u); },
     false, 0},
    {"unknown_optional_magic", shapeWith({0x200}), 0, [](Bytes &f) { f[0x58] = 0x07; }, false, 0},
    {"no_sections", shapeWith({}), 0, nullptr, false, 0},
};

TEST(PeImage, LayoutTable) {
    for (const LayoutCase &c : LAYOUT_CASES) {
        SCOPED_TRACE(c.name);
        Bytes file = test::peImage(c.shape);
        if (c.keep != 0)
            file.resize(c.keep);
        if (c.damage)
            c.damage(file);
        const PeLayout layout = layoutOf(file);
        EXPECT_EQ(layout.isPe, c.isPe);
        if (c.isPe) {
            EXPECT_EQ(layout.imageEnd, c.imageEnd);
        }
    }
}

// 63 zero bytes are one short of the 64-byte DOS header, and "MZ" alone has the signature but no
// header behind it.
TEST(PeImage, NotPeForShortOrEmptyInput) {
    for (const Bytes &file : {Bytes{}, Bytes{'M', 'Z'}, Bytes(63, 0)}) {
        PeMemorySource source(file.data(), file.size());
        EXPECT_FALSE(readPeLayout(source, file.size()).isPe);
    }
}

// The data directories start 96 bytes into a PE32 optional header but 112 into a PE32+ one, so
// each width needs its own offset. The values lie outside the 0x400-byte image and still come back
// unchanged: readPeLayout reports the entry, and certificateTableEndsFile judges it.
TEST(PeImage, ReadsTheSecurityDirectoryOfBothWidths) {
    for (const bool plus : {false, true}) {
        test::PeShape shape = shapeWith({0x200}, 0, 4, plus);
        shape.certificateOffset = 0x1234;
        shape.certificateSize = 0x568;
        const PeLayout layout = layoutOf(test::peImage(shape));
        ASSERT_TRUE(layout.isPe) << plus;
        EXPECT_EQ(layout.certificateOffset, 0x1234u) << plus;
        EXPECT_EQ(layout.certificateSize, 0x568u) << plus;
    }
}

TEST(PeImage, CertificateTableEndsFileOnlyWhenItReachesTheEnd) {
    PeLayout layout;
    layout.isPe = true;
    layout.certificateOffset = 1000;
    layout.certificateSize = 24;
    EXPECT_TRUE(certificateTableEndsFile(layout, 1024));
    EXPECT_EQ(packageEnd(layout, 1024), 1000u);
    EXPECT_FALSE(certificateTableEndsFile(layout, 1025)); // bytes after the table
    EXPECT_EQ(packageEnd(layout, 1025), 1025u);
    // 1000 + 0 equals the file size of 1000, so the sum alone would match; an empty table must
    // still not count.
    layout.certificateSize = 0;
    EXPECT_FALSE(certificateTableEndsFile(layout, 1000));
    layout.certificateSize = 24;
    layout.isPe = false;
    EXPECT_FALSE(certificateTableEndsFile(layout, 1024));
}

TEST(PeImage, PaddingMakesThePackageAMultipleOfEight) {
    for (std::uint64_t stub : {0u, 1u, 7u, 8u, 202269u, 1024u})
        for (std::uint64_t tail : {0u, 4u, 5u, 123u, 4096u}) {
            // Stub 1 and tail 4 make 5, so 3 bytes are added; a sum already divisible by 8, as
            // with 8 and 0, gets none. The limit below 8 rules out a needless extra 8 bytes.
            const std::uint32_t pad = padForSigning(stub, tail);
            EXPECT_LT(pad, 8u);
            EXPECT_EQ((stub + pad + tail) % 8, 0u) << stub << " " << tail;
        }
}

// A package: stub, block, trailer, and optionally a certificate table that a
// signer appended, with the security directory pointing at it.
struct PackageFile {
    Bytes bytes;
    std::uint32_t blockOffset = 0;
};

PackageFile packageWith(std::uint32_t certificateBytes, std::uint32_t bytesAfterTable) {
    SetupBlock block;
    block.totalSize = 5;
    block.volumeCount = 1;
    block.mainProgram = "A.EXE";
    block.texts[TEXT_TITLE] = "signed";
    block.rows = {{"", "A.EXE", 0, 5, true}};
    PackageFile package;
    package.bytes = test::stubImage();
    package.blockOffset = static_cast<std::uint32_t>(package.bytes.size());
    const Bytes tail = packageTail(block, package.blockOffset);
    package.bytes.insert(package.bytes.end(), tail.begin(), tail.end());
    if (certificateBytes != 0) {
        // Taken before the file grows, since the table starts where the trailer ends.
        const std::uint32_t tableAt = static_cast<std::uint32_t>(package.bytes.size());
        package.bytes.resize(package.bytes.size() + certificateBytes, 0xCE);
        package.bytes.resize(package.bytes.size() + bytesAfterTable, 0xAF);
        // The security directory of the stub's PE32 optional header.
        putU32(package.bytes, 0x58 + 96 + 32, tableAt);
        // A directory entry has 8 bytes, so entry 4 begins 32 bytes into the directories, with the
        // offset first and the size 4 bytes on. For this entry the first field is a file offset,
        // not a memory address.
        putU32(package.bytes, 0x58 + 96 + 36, certificateBytes);
    }
    return package;
}

TEST(PeImage, LoaderFindsTheTrailerBeforeACertificateTableThatEndsTheFile) {
    test::TempDir dir;
    const PackageFile signedPackage = packageWith(0x320, 0);
    test::writeWholeFile(dir.file("SETUP.EXE"), signedPackage.bytes);
    SetupData data;
    ASSERT_EQ(loadSetupDataFrom(dir.file("SETUP.EXE"), data), 0);
    EXPECT_EQ(data.text(TEXT_TITLE), "signed");
    ASSERT_EQ(data.entryCount, 1);
    EXPECT_EQ(data.fileTable->name, "A.EXE");
    EXPECT_EQ(data.fileTable->size, 5u);
}

TEST(PeImage, LoaderReadsAnUnsignedPackageAsBefore) {
    test::TempDir dir;
    test::writeWholeFile(dir.file("SETUP.EXE"), packageWith(0, 0).bytes);
    SetupData data;
    ASSERT_EQ(loadSetupDataFrom(dir.file("SETUP.EXE"), data), 0);
    EXPECT_EQ(data.entryCount, 1);
    EXPECT_EQ(data.text(TEXT_TITLE), "signed");
}

TEST(PeImage, LoaderUsesTheLastFourBytesWhenTheTableDoesNotEndTheFile) {
    // The directory names a table with the package behind it: the file's
    // last four bytes stay the trailer.
    test::TempDir dir;
    PackageFile package = packageWith(0, 0);
    putU32(package.bytes, 0x58 + 96 + 32, 0x300);
    putU32(package.bytes, 0x58 + 96 + 36, 0x40);
    test::writeWholeFile(dir.file("SETUP.EXE"), package.bytes);
    SetupData data;
    ASSERT_EQ(loadSetupDataFrom(dir.file("SETUP.EXE"), data), 0);
    EXPECT_EQ(data.entryCount, 1);
    EXPECT_EQ(data.text(TEXT_TITLE), "signed");

    // Bytes after a table are not a signature: a trailer is looked for at the
    // very end, where there is none.
    package = packageWith(0x100, 8);
    test::writeWholeFile(dir.file("AFTER.EXE"), package.bytes);
    SetupData after;
    EXPECT_NE(loadSetupDataFrom(dir.file("AFTER.EXE"), after), 0);
}

} // namespace
} // namespace orvanta
