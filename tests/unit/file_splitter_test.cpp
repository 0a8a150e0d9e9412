/*
 * Checks the step that cuts one staging file into installed files, following table rows that give
 * a folder, a name, an offset and a size. The fixture writes known bytes as the staging file and
 * keeps a copy in memory, so a test can compare an installed file with the range its row names.
 * Tests add rows, run a pass through splitAll or checkTargets, then read back the files, the
 * report, the progress count and the main program path. Rows are handled from the last one added
 * to the first, and several expectations rest on that order. Loops over cases reuse one fixture,
 * so they empty the table before adding rows for the next case.
 */
#include "extract/file_splitter.h"

#include <filesystem>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "engine_package.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "scripted_host.h"
#include "test_support.h"

namespace orvanta {
namespace {

using Outcome = ExtractionReport::Outcome;

// 2001-02-03 04:05:06 and 1999-12-31 23:58:00 as DOS date-times.
constexpr std::int32_t SETUP_DATE = 0x2A4320A3;
// The high word is the date and the low word the time: 0x279F is year 1980 + 19, month 12, day 31,
// and 0xBF40 is 23:58:00. Seconds are stored halved, so only even seconds survive a round trip.
constexpr std::int32_t OLD_DATE = 0x279FBF40;

// Uses EXPECT because ASSERT needs a function returning void. After a failed open the function
// therefore still runs on to its return.
std::int32_t dosDateOf(const std::string &path) {
    platform::FileHandle handle = platform::INVALID_FILE;
    EXPECT_EQ(platform::openFile(path, platform::Access::Read, platform::Share::ReadWrite,
                                 platform::Disposition::OpenExisting, handle),
              0u)
        << path;
    // Starts at a value that no caller expects as a date, so a read that sets nothing does not
    // look like a match.
    std::int32_t date = -1;
    EXPECT_EQ(platform::getFileDosDateTime(handle, date), 0u);
    platform::closeFile(handle);
    return date;
}

// A failing ASSERT here leaves only this helper; the calling test goes on, marked as failed.
void setDosDate(const std::string &path, std::int32_t date) {
    platform::FileHandle handle = platform::INVALID_FILE;
    ASSERT_EQ(platform::openFile(path, platform::Access::Write, platform::Share::ReadWrite,
                                 platform::Disposition::OpenExisting, handle),
              0u);
    EXPECT_EQ(platform::setFileDosDateTime(handle, date), 0u);
    platform::closeFile(handle);
}

// GoogleTest builds a new fixture for each test, so nothing carries over between tests. Within one
// test the state, counters, table and report persist from pass to pass until the test resets them.
class FileSplitterTest : public testing::Test {
protected:
    void SetUp() override {
        staging = test::sampleBytes(20000, 11);
        // The splitter finds its input through this path, so the file has to exist before a pass
        // starts.
        state.stagingPath = dir.file("1.$$$");
        test::writeWholeFile(state.stagingPath, staging);
        state.installDir = dir.file("root\\inst");
        ASSERT_TRUE(ensureDirectory(state.installDir));
        // One file unit is 10, so a pass over six rows is expected to move the done counter by 60.
        progress.fileUnit = 10;
        progress.total = 1000;
        data.setupFileDate = SETUP_DATE;
        // The splitter reports through this pointer. Resetting the report by assignment keeps the
        // same object, so the pointer stays valid.
        options.report = &report;
    }
    // Builds a new splitter for each pass, so changes a test makes to the options, table or state
    // beforehand take effect. Results come back through the fixture's own objects.
    bool splitAll() {
        FileSplitter splitter(state, data, host, progress, options);
        return splitter.splitAll();
    }
    // A table of one row, 100 bytes of the staging file, split afresh.
    bool splitOneRow(const std::string &subdir, const std::string &name) {
        // The list and its count are cleared together; otherwise the new row would join the rows
        // of the previous call.
        data.fileTable.reset();
        data.entryCount = 0;
        report = {};
        test::addEntry(data, subdir, name, 0, 100);
        return splitAll();
    }
    // Requires offset + size to stay within the 20000 staging bytes, as nothing is checked here. A
    // size of 0 gives an empty vector, which is what an empty installed file reads as.
    std::vector<std::uint8_t> slice(std::uint32_t offset, std::uint32_t size) const {
        return std::vector<std::uint8_t>(staging.begin() + offset, staging.begin() + offset + size);
    }
    std::string installed(const std::string &relative) const {
        return joinPath(state.installDir, relative);
    }
    // Every path under the scratch directory, relative to it.
    std::set<std::string> tree() const {
        namespace fs = std::filesystem;
        std::set<std::string> paths;
        // The standard library needs the system's own path form, while the fixture's paths use the
        // installer's form with backslashes.
        const fs::path base(platform::toNativePath(dir.path()));
        for (const auto &item : fs::recursive_directory_iterator(base))
            paths.insert(fs::relative(item.path(), base).generic_string());
        // Holds folders as well as files, with "/" between levels on every system. Comparing two
        // such sets shows anything created or removed, but not changed content.
        return paths;
    }

    test::TempDir dir;
    std::vector<std::uint8_t> staging;
    InstallState state;
    ProgressCounters progress;
    SetupData data;
    test::ScriptedHost host;
    ExtractionReport report;
    ExtractionOptions options;
};

// Rows are compared by target, not by name: a folder part inside the name is dropped, while the
// subdir is created level by level. The "..a" row shows that a level merely beginning with two
// dots is an ordinary folder.
TEST_F(FileSplitterTest, WritesEveryEntryDatedAtItsTarget) {
    const struct {
        const char *subdir;
        const char *name;
        std::uint32_t offset, size;
        const char *target;
    } rows[] = {
        {"", "big.bin", 100, 5000, "big.bin"},
        {"", "empty.txt", 19999, 0, "empty.txt"},
        {"", "docs\\readme.txt", 7000, 300, "readme.txt"},  // only the file-name part counts
        {"a\\b", "deep.dat", 9000, 2049, "a\\b\\deep.dat"}, // both levels created
        {"a\\c", "x.txt", 0, 10, "a\\c\\x.txt"},
        {"..a", "up\\y.txt", 12000, 7, "..a\\y.txt"},
    };
    for (const auto &row : rows)
        test::addEntry(data, row.subdir, row.name, row.offset, row.size);
    // Both passes write to the same folder, so the second meets the files of the first.
    for (const bool viaTemporaryName : {false, true}) {
        SCOPED_TRACE(viaTemporaryName ? "via a temporary name" : "directly");
        options.viaTemporaryName = viaTemporaryName;
        // The counter adds up across passes, so it must restart for the total below to describe
        // one pass.
        progress.done = 0;
        ASSERT_TRUE(splitAll());
        for (const auto &row : rows) {
            SCOPED_TRACE(row.target);
            EXPECT_EQ(test::readWholeFile(installed(row.target)), slice(row.offset, row.size));
            EXPECT_EQ(dosDateOf(installed(row.target)), SETUP_DATE);
        }
        // The folder part of "docs\readme.txt" must not leave a folder behind.
        EXPECT_FALSE(test::pathExists(installed("docs")));
        // The zero-byte entry counts as a full unit too: 6 * 10 = 60.
        EXPECT_EQ(progress.done, 6 * progress.fileUnit);
        for (const auto &path : tree())
            EXPECT_EQ(path.find(".orvanta-part"), std::string::npos) << path;
    }
}

TEST_F(FileSplitterTest, WithoutASetupDateFilesKeepTheTimeOfWriting) {
    // The value -1 means that the package gives no date, so it must not be stamped on the file as
    // if it were one.
    data.setupFileDate = -1;
    test::addEntry(data, "", "plain.txt", 0, 100);
    ASSERT_TRUE(splitAll());
    EXPECT_EQ(test::readWholeFile(installed("plain.txt")), slice(0, 100));
    EXPECT_NE(dosDateOf(installed("plain.txt")), SETUP_DATE);
    EXPECT_NE(dosDateOf(installed("plain.txt")), -1);
}

// Either permission is enough to replace the file: the row's own overwrite flag or the forced
// option. Without both, the old content and the old date must stay, whichever way the file would
// have been written.
TEST_F(FileSplitterTest, AnExistingFileIsReplacedOnlyWhenAllowed) {
    const struct {
        bool overwrite, force, viaTemporaryName;
        bool replaced;
    } cases[] = {
        {false, false, false, false}, {true, false, false, true}, {false, true, false, true},
        {false, false, true, false},  {true, false, true, true},
    };
    data.mainProgram = "app.exe";
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "overwrite " << c.overwrite << ", force " << c.force
                                        << ", via temporary name " << c.viaTemporaryName);
        data.fileTable.reset();
        data.entryCount = 0;
        test::addEntry(data, "", "APP.EXE", 500, 1000, c.overwrite);
        options.forceOverwrite = c.force;
        options.viaTemporaryName = c.viaTemporaryName;
        // Cleared so that a path left by the previous case cannot satisfy the check at the end of
        // this one.
        state.mainProgramPath.clear();
        const std::string target = installed("APP.EXE");
        test::writeWholeFile(target, "old content");
        // The date is set after the content, since writing renews a file's time. Both are restored
        // in each case because an earlier one may have replaced the file.
        setDosDate(target, OLD_DATE);

        ASSERT_TRUE(splitAll());
        if (c.replaced) {
            EXPECT_EQ(test::readWholeFile(target), slice(500, 1000));
            EXPECT_EQ(dosDateOf(target), SETUP_DATE);
        } else {
            EXPECT_EQ(
                test::readWholeFile(target),
                std::vector<std::uint8_t>({'o', 'l', 'd', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't'}));
            EXPECT_EQ(dosDateOf(target), OLD_DATE);
        }
        EXPECT_EQ(state.mainProgramPath, target) << "set for a skipped entry too";
        // The counter runs on through the cases, so only whole units are checked: a skipped entry
        // must not leave a fraction of one.
        EXPECT_EQ(progress.done % progress.fileUnit, 0);
    }
}

// The comparison takes the row's name with its folder part, though the target drops that part. So
// "readme.txt" does not match "docs\readme.txt", while "DOCS\README.TXT" does and yields the
// target "readme.txt" in the row's own spelling.
TEST_F(FileSplitterTest, TheMainProgramMatchesTheWholeNameInAnyCase) {
    const struct {
        const char *mainProgram;
        std::vector<const char *> names; // in block order
        const char *expected;            // relative target, or empty
    } cases[] = {
        {"setup.EXE", {"SETUP.exe"}, "SETUP.exe"},
        {"readme.txt", {"docs\\readme.txt"}, ""},
        {"DOCS\\README.TXT", {"docs\\readme.txt"}, "readme.txt"},
        {"", {"a.exe"}, ""},
        // Handled in reverse block order: the row nearest the start wins.
        {"app.exe", {"App.exe", "other.txt", "APP.EXE"}, "App.exe"},
    };
    // With three rows, "APP.EXE" is handled first and sets the path, "other.txt" leaves it alone,
    // and "App.exe" comes last and replaces it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mainProgram);
        data.fileTable.reset();
        data.entryCount = 0;
        data.mainProgram = c.mainProgram;
        state.mainProgramPath.clear();
        for (const char *name : c.names)
            test::addEntry(data, "", name, 0, 10);
        ASSERT_TRUE(splitAll());
        // An empty expectation means no path at all, which differs from the installation folder
        // joined with an empty name.
        EXPECT_EQ(state.mainProgramPath, *c.expected == 0 ? "" : installed(c.expected));
    }
}

TEST_F(FileSplitterTest, TwoEntriesForOneTargetEndWithTheOneNearestTheTableStart) {
    test::addEntry(data, "sub", "same.txt", 0, 50);   // block order: first
    test::addEntry(data, "sub", "SAME.TXT", 100, 60); // handled first, overwritten later
    ASSERT_TRUE(splitAll());
    // The 60 bytes written first must give way to exactly 50, so the later write may not leave the
    // old tail of 10 bytes behind.
    EXPECT_EQ(test::readWholeFile(installed("sub\\same.txt")), slice(0, 50));
}

// Each case puts a failing row between two good ones, which shows both that earlier work stays and
// that later rows are not reached. With 20000 staging bytes, an entry at 19000 of size 2000 runs
// out halfway, and one at 25000 has nothing to read.
TEST_F(FileSplitterTest, AFailingEntryEndsThePassAndLeavesNoPartialFile) {
    const struct {
        const char *name;
        bool viaTemporaryName;
        bool targetExists;
        const char *subdir;
        std::uint32_t offset, size;
        Outcome outcome;
        std::uint32_t code; // the system's own code for the failing step
        const char *reportedPath;
    } cases[] = {
        // The staging file ends 1000 bytes into the entry.
        {"short staging, directly", false, false, "", 19000, 2000, Outcome::EntryFailed,
         platform::ERR_HANDLE_EOF, "late.bin"},
        {"short staging, existing target kept", true, true, "", 19000, 2000, Outcome::EntryFailed,
         platform::ERR_HANDLE_EOF, "late.bin"},
        {"offset beyond the staging file", false, false, "", 25000, 1, Outcome::EntryFailed,
         platform::ERR_HANDLE_EOF, "late.bin"},
        {"directory blocked by a file", false, false, "blocker\\sub", 0, 10,
         Outcome::DirectoryFailed, platform::ERR_PATH_NOT_FOUND, "blocker\\sub"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        data.fileTable.reset();
        data.entryCount = 0;
        progress.done = 0;
        report = {};
        // Starts each case from an empty folder: a before.bin left by the last case would be in
        // the first snapshot but erased from the second, and the two would differ.
        std::filesystem::remove_all(platform::toNativePath(state.installDir));
        ASSERT_TRUE(ensureDirectory(state.installDir));
        test::writeWholeFile(installed("blocker"), "a file");
        const std::string target =
            joinPath(c.subdir[0] ? installed(c.subdir) : state.installDir, "late.bin");
        if (c.targetExists)
            test::writeWholeFile(target, "keep me");
        options.viaTemporaryName = c.viaTemporaryName;
        // Block order: after, failing, before; handled from the table's end.
        test::addEntry(data, "", "after.bin", 0, 10);
        test::addEntry(data, c.subdir, "late.bin", c.offset, c.size);
        test::addEntry(data, "", "before.bin", 0, 10);
        // Taken once the blocker and any existing target are in place, so that both belong to the
        // expected tree.
        const auto treeBefore = tree();

        EXPECT_FALSE(splitAll());
        EXPECT_TRUE(test::pathExists(installed("before.bin")));
        EXPECT_FALSE(test::pathExists(installed("after.bin")));
        if (c.targetExists)
            EXPECT_EQ(test::readWholeFile(target),
                      std::vector<std::uint8_t>({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
        else
            EXPECT_FALSE(test::pathExists(target));
        auto treeAfter = tree();
        // The one legitimate addition is taken out; a leftover temporary file or a half-made
        // folder would then show up as a difference.
        treeAfter.erase("root/inst/before.bin");
        EXPECT_EQ(treeAfter, treeBefore) << "nothing else left behind";
        // Two units, 20, although just one file was completed: the failing entry counts as well,
        // the unreached after.bin does not.
        EXPECT_EQ(progress.done, 2 * progress.fileUnit) << "no advance after the failure";
        EXPECT_EQ(report.outcome, c.outcome);
        EXPECT_EQ(report.errorCode, c.code);
        // For a blocked directory the reported path is the folder that could not be made; in the
        // other cases it is the target file.
        EXPECT_EQ(report.path, installed(c.reportedPath));
    }
}

// A ".." level is refused even where the path would still end inside the folder, as in "a\..\b".
// The name is judged with its folder part too, so "..\..\x.txt" fails although a harmless folder
// part would just be dropped.
TEST_F(FileSplitterTest, UnsafeTargetsAreRefusedBeforeAnythingIsCreated) {
    const struct {
        const char *subdir;
        const char *name;
    } cases[] = {
        {"\\abs", "x.txt"},
        {"/abs", "x.txt"},
        {"C:x", "x.txt"},
        {"C:\\x", "x.txt"},
        {"..", "x.txt"},
        {"a\\..\\b", "x.txt"},
        {"a/../b", "x.txt"},
        {"a\\..", "x.txt"},
        {"new\\..", "x.txt"},
        {"", ".."},
        {"", "."},
        {"", "x\\"},
        {"", "a:"},
        {"", "a/../../x.txt"},
        {"sub\\..\\..", "x.txt"},
        // Device names: Windows opens the device, not a file in the folder.
        {"", "CON"},
        {"", "nul.txt"},
        {"", "docs\\LPT9.log"},
        {"", "Aux  .dat"},
        {"", "conout$"},
        {"", "LPT0.LOG"},
        {"", "COM\xB2.txt"}, // COM with a superscript two in Windows-1252
        {"com1", "x.txt"},
        {"a\\Prn.d\\b", "x.txt"},
        // Windows drops a level's trailing dots and spaces: ".. " opens "..".
        {".. ", "x.txt"},
        {"...", "x.txt"},
        {"a\\b.", "x.txt"},
        {".", "x.txt"},
        {"", "x.txt."},
        {"", "x.txt "},
        {"", "..\\..\\x.txt"},
    };
    const auto treeBefore = tree();
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "subdir \"" << c.subdir << "\", name \"" << c.name << "\"");
        EXPECT_FALSE(entryTargetSafe(c.subdir, c.name));
        // Makes the row match as the main program, so the empty path below shows that the refusal
        // comes before the match is recorded.
        data.mainProgram = c.name;
        EXPECT_FALSE(splitOneRow(c.subdir, c.name));
        EXPECT_EQ(report.outcome, Outcome::EntryUnsafe);
        // The refusal is a decision of the splitter and not a failed system call, so there is no
        // system code to report.
        EXPECT_EQ(report.errorCode, 0u);
        EXPECT_TRUE(state.mainProgramPath.empty());
        EXPECT_EQ(tree(), treeBefore);
    }
}

// A device name counts only as the whole part before the first dot: "a.con" and ".nul" pass,
// whereas "nul.txt" is refused. The number after COM or LPT is a single digit, so "COM10" passes
// too.
TEST_F(FileSplitterTest, NamesThatOnlyResembleDevicesAreWritten) {
    const struct {
        const char *subdir;
        const char *name;
    } cases[] = {
        {"", "CONSOLE.TXT"}, {"", "COM10"},     {"", "LPT10.LOG"},  {"", "NULL"},
        {"", "COM.TXT"},     {"", "xcon"},      {"", "AUX_.DAT"},   {"", ".nul"},
        {"CONFIG", "a.txt"}, {"comm", "b.txt"}, {"a.con", "c.txt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "subdir \"" << c.subdir << "\", name \"" << c.name << "\"");
        EXPECT_TRUE(entryTargetSafe(c.subdir, c.name));
        EXPECT_TRUE(splitOneRow(c.subdir, c.name));
        EXPECT_TRUE(test::pathExists(c.subdir[0] ? joinPath(installed(c.subdir), c.name)
                                                 : installed(c.name)));
    }
}

// The check before the decode finds the first row that cannot be written,
// also when rows before it went through the same folders, and changes
// nothing. A tree of "sub\\" (folder), "sub\\plain" (file), "sub\\dir\\" and
// "sub\\dir\\ro.txt" (read-only) is there beforehand.
TEST_F(FileSplitterTest, TheCheckFindsTheFirstRowInTheWayWhereverItsFolderWasSeen) {
    using Row = std::pair<const char *, const char *>; // subdir, name
    // The path names the obstacle, not the row's target: for a row in "sub\plain\x" it is the file
    // "sub\plain".
    const struct {
        const char *name;
        std::vector<Row> rows;
        Outcome outcome;
        const char *path; // relative to the installation folder
    } cases[] = {
        {"all new or writable",
         {{"sub", "a.txt"}, {"sub\\dir", "b.txt"}, {"new", "c.txt"}, {"new\\deep", "d.txt"}},
         Outcome::Complete,
         ""},
        {"a file as a level, after rows in its parent",
         {{"sub", "a.txt"}, {"sub\\dir", "b.txt"}, {"sub\\plain\\x", "c.txt"}},
         Outcome::FileInTheWay,
         "sub\\plain"},
        {"a file as the last level, after rows in the same folders",
         {{"sub\\dir", "b.txt"}, {"sub", "a.txt"}, {"sub\\plain", "c.txt"}},
         Outcome::FileInTheWay,
         "sub\\plain"},
        {"a folder where a file goes, in a folder seen before",
         {{"sub", "a.txt"}, {"sub\\dir", "b.txt"}, {"", "sub"}},
         Outcome::FolderInTheWay,
         "sub"},
        {"a read-only file, in a folder seen before",
         {{"sub\\dir", "b.txt"}, {"sub", "a.txt"}, {"sub\\dir", "ro.txt"}},
         Outcome::ReadOnlyKept,
         "sub\\dir\\ro.txt"},
        {"below a folder that is not there, nothing is in the way",
         {{"new", "a.txt"}, {"new\\plain", "b.txt"}, {"new\\sub\\plain", "c.txt"}},
         Outcome::Complete,
         ""},
    };
    ASSERT_TRUE(ensureDirectory(installed("sub\\dir")));
    test::writeWholeFile(installed("sub\\plain"), "p");
    test::writeWholeFile(installed("sub\\dir\\ro.txt"), "r");
    ASSERT_EQ(platform::setReadOnly(installed("sub\\dir\\ro.txt"), true), 0u);
    options.viaTemporaryName = true;
    const auto before = tree();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        data.fileTable.reset();
        data.entryCount = 0;
        report = {};
        for (const Row &row : c.rows)
            test::addEntry(data, row.first, row.second, 0, 10);
        // A new splitter per case keeps anything it learned about folders in one case from
        // affecting the next.
        EXPECT_EQ(FileSplitter(state, data, host, progress, options).checkTargets(), c.outcome);
        if (c.outcome != Outcome::Complete) {
            EXPECT_EQ(report.outcome, c.outcome);
            EXPECT_EQ(report.path, installed(c.path));
        }
        // Rows for "new" and "new\deep" pass the check, yet those folders must still be absent
        // afterwards.
        EXPECT_EQ(tree(), before);
    }
    // Windows refuses to delete a read-only file, so the mark would hinder removal of the scratch
    // folder.
    ASSERT_EQ(platform::setReadOnly(installed("sub\\dir\\ro.txt"), false), 0u);
}

TEST_F(FileSplitterTest, AMissingStagingFileSplitsNothing) {
    test::addEntry(data, "", "a.txt", 0, 10);
    // SetUp has already written the staging file, so it is removed here to make the opening step
    // fail.
    ASSERT_EQ(platform::deleteFile(state.stagingPath), 0u);
    EXPECT_FALSE(splitAll());
    EXPECT_EQ(progress.done, 0);
    EXPECT_FALSE(test::pathExists(installed("a.txt")));
    // This outcome concerns the whole pass and not an entry, so the path reported is the staging
    // file's and no progress is counted.
    EXPECT_EQ(report.outcome, Outcome::SplitFailed);
    EXPECT_EQ(report.errorCode, platform::ERR_FILE_NOT_FOUND);
    EXPECT_EQ(report.path, state.stagingPath);
}

} // namespace
} // namespace orvanta
