/*
 * Checks how a staging file name of the form "<number>.$$$" is chosen and how the file is then
 * created. A number is passed over when something on disk holds the name or when a row of the
 * package's file table would write it. The tests build that table by hand as a linked list, put
 * files or folders in a temporary directory, and compare the resulting path. Choosing yields only
 * a name, while creating also opens the file and may move on to a later number.
 */
#include "install/staging_choice.h"

#include <gtest/gtest.h>

#include <cctype>

#include <memory>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/platform.h"
#include "test_support.h"

namespace orvanta {
namespace {

// One file table entry; an empty subdir means the installation folder itself, where the staging
// file also goes.
struct Row {
    const char *subdir;
    const char *name;
};

struct Case {
    const char *what;
    std::vector<Row> rows;
    std::vector<const char *> existing; // files already in the folder
    const char *expected;               // file name of the staging file
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
void PrintTo(const Case &c, std::ostream *os) {
    *os << c.what;
}

class StagingNameFor : public testing::TestWithParam<Case> {};

TEST_P(StagingNameFor, SkipsNamesTakenOnDiskAndNamesThePackageWrites) {
    const Case &c = GetParam();
    test::TempDir dir;
    for (const char *name : c.existing)
        test::writeWholeFile(dir.file(name), std::string("x"));
    SetupData data;
    for (const Row &row : c.rows) {
        auto rec = std::make_unique<LibRec>();
        rec->subdir = row.subdir;
        rec->name = row.name;
        // The old head moves into next before the new record becomes the head. The list therefore
        // ends up in reverse: rows 1 and 2 are stored as 2, then 1.
        rec->next = std::move(data.fileTable);
        data.fileTable = std::move(rec);
    }
    EXPECT_EQ(stagingNameFor(dir.path(), data), joinPath(dir.path(), c.expected));
}

// In "a row and a file" the table takes 1 and the disk takes 2, which leaves 3. "DOCS\1.$$$" in
// the name field counts as 1.$$$, because only the part after the backslash is used.
INSTANTIATE_TEST_SUITE_P(
    Rows, StagingNameFor,
    testing::Values(
        Case{"no rows", {}, {}, "1.$$$"},
        Case{"a name already on disk", {{"", "A.TXT"}}, {"1.$$$"}, "2.$$$"},
        Case{"a row of that name", {{"", "1.$$$"}}, {}, "2.$$$"},
        Case{"a row and a file", {{"", "1.$$$"}}, {"2.$$$"}, "3.$$$"},
        Case{"a row keeping only its file-name part", {{"", "DOCS\\1.$$$"}}, {}, "2.$$$"},
        Case{"two rows of those names", {{"", "1.$$$"}, {"", "2.$$$"}}, {}, "3.$$$"},
        // The installer refuses these rows, so they never write the name.
        Case{"a row under dot levels is refused", {{".\\.", "1.$$$"}}, {}, "1.$$$"},
        Case{"a row ending in dots and spaces is refused", {{"", "1.$$$. "}}, {}, "1.$$$"},
        Case{"a row in a subfolder writes elsewhere", {{"SUB", "1.$$$"}}, {}, "1.$$$"},
        Case{"a name that only starts the same", {{"", "1.$$$X"}}, {}, "1.$$$"}),
    [](const testing::TestParamInfo<Case> &param) {
        // Test names allow only letters, digits and underscores, so "no rows" becomes "no_rows".
        // The cast matters because isalnum is undefined for negative char values.
        std::string name;
        for (const char *p = param.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(StagingNameFor, EmptyWhenEveryNumberIsTaken) {
    test::TempDir dir;
    SetupData data;
    // Counting down while adding at the front leaves 1.$$$ at the head. The folder itself is
    // empty, so the rows alone use up the numbers.
    for (int n = STAGING_NAME_LAST; n >= 1; --n) {
        auto rec = std::make_unique<LibRec>();
        rec->name = std::to_string(n) + ".$$$";
        rec->next = std::move(data.fileTable);
        data.fileTable = std::move(rec);
    }
    EXPECT_EQ(stagingNameFor(dir.path(), data), "");
}

// Another run may take the chosen name before the file is made: the staging
// file is created as a new file only, so it moves on past whatever holds a
// name, and past the names the package writes, leaving both alone.
TEST(CreateStagingFile, MovesOnPastTakenNamesAndLeavesThemAlone) {
    test::TempDir dir;
    test::writeWholeFile(dir.file("1.$$$"), std::string("another run's"));
    ASSERT_TRUE(ensureDirectory(dir.file("2.$$$")));
    SetupData data;
    auto rec = std::make_unique<LibRec>();
    rec->name = "3.$$$";
    data.fileTable = std::move(rec);

    // The path goes in as the name chosen earlier and comes back as the one created: 1 is a file,
    // 2 a folder and 3 a package row, so 4 is the first free.
    std::string path = dir.file("1.$$$");
    platform::FileHandle handle = platform::INVALID_FILE;
    ASSERT_EQ(createStagingFile(path, data, handle), 0u);
    EXPECT_EQ(path, dir.file("4.$$$"));
    std::uint32_t written = 0;
    EXPECT_EQ(platform::writeFile(handle, "staged", 6, written), 0u);
    EXPECT_EQ(platform::closeFile(handle), 0u);
    // 13 is the length of "another run's", so the other file was neither truncated nor written to.
    EXPECT_EQ(test::readWholeFile(dir.file("1.$$$")).size(), 13u);
    EXPECT_EQ(test::readWholeFile(path).size(), 6u);
}

TEST(CreateStagingFile, FailsWithoutTouchingAnythingWhenEveryNumberIsTaken) {
    test::TempDir dir;
    test::writeWholeFile(dir.file("1.$$$"), std::string("x"));
    SetupData data;
    // Stops at 2 because the file on disk already holds 1; together they cover the whole range.
    for (int n = STAGING_NAME_LAST; n >= 2; --n) {
        auto rec = std::make_unique<LibRec>();
        rec->name = std::to_string(n) + ".$$$";
        rec->next = std::move(data.fileTable);
        data.fileTable = std::move(rec);
    }
    std::string path = dir.file("1.$$$");
    platform::FileHandle handle = platform::INVALID_FILE;
    EXPECT_EQ(createStagingFile(path, data, handle), platform::ERR_FILE_EXISTS);
    // On failure the caller gets no open handle, so there is nothing to close.
    EXPECT_EQ(handle, platform::INVALID_FILE);
    EXPECT_EQ(test::readWholeFile(dir.file("1.$$$")).size(), 1u);
}

} // namespace
} // namespace orvanta
