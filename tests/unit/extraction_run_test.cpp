/*
 * Runs the installer's extraction in process on small packages built in a temporary folder, and
 * checks the installed files, the report and what the host was asked and shown. A test describes
 * its files to makePackage, which encodes them as one stream and cuts it into volumes; run then
 * decodes that stream into a staging file and splits the staging file into the targets. The
 * scripted host stands in for the user: it records questions and progress and can act at a chosen
 * drain, which is how cancels and exceptions are placed at an exact byte. Tests that loop over
 * cases share one fixture, so they reset it and delete its folders themselves between cases.
 */
#include "extract/extraction_run.h"

#include <filesystem>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "codec/lzhuf_decoder.h"
#include "engine_package.h"
#include "extract/file_splitter.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "scripted_host.h"
#include "test_support.h"

namespace orvanta {
namespace {

using Outcome = ExtractionReport::Outcome;
using Question = test::ScriptedHost::Question;

// An empty subdir puts the file directly into the installation folder. Only the size is given, as
// the content is generated.
struct FileSpec {
    std::string subdir;
    std::string name;
    std::uint32_t size;
};

class ExtractionRunTest : public testing::Test {
protected:
    // Tests with several cases call this again for each one. It does not clear the rows already in
    // data, the host or the folders, so those tests have to do that as well, or the rows of
    // earlier cases would add up.
    void SetUp() override {
        test::setEngineTexts(data);
        // The setup folder carries a trailing backslash, and the installation folder does not.
        state.setupDir = dir.file("setup") + "\\";
        state.installDir = dir.file("inst");
        ASSERT_TRUE(ensureDirectory(state.setupDir));
        ASSERT_TRUE(ensureDirectory(state.installDir));
        // This is only the first choice of name. The run may move on to another and then updates
        // the path in state, so tests read it again afterwards.
        state.stagingPath = stagingName(state.installDir);
        state.keepGoing = 1;
    }

    // Lays the files end to end in block order, encodes them and cuts the
    // stream into volumes.
    void makePackage(const std::vector<FileSpec> &files,
                     const std::vector<std::size_t> &cuts = {}) {
        specs = files;
        contents.clear();
        std::vector<std::uint8_t> all;
        for (std::size_t i = 0; i < files.size(); ++i) {
            contents.push_back(test::sampleBytes(files[i].size, static_cast<std::uint32_t>(i + 1)));
            // The offset of a file is the size of all files before it. In SMALL_PACKAGE, APP.EXE
            // is at 0, empty.txt and docs\readme.txt are both at 5000, one.txt is at 8000,
            // tool.dll at 8001 and last.dat at 20001, which makes 20778 bytes in all.
            test::addEntry(data, files[i].subdir, files[i].name,
                           static_cast<std::uint32_t>(all.size()), files[i].size);
            all.insert(all.end(), contents.back().begin(), contents.back().end());
        }
        data.totalSize = static_cast<std::uint32_t>(all.size());
        stream = test::encode(all);
        // Cuts are offsets in the encoded stream, not in the files. Without any cut the whole
        // stream is one volume; three cuts make four.
        data.volumeCount =
            static_cast<std::uint8_t>(test::writeVolumes(state.setupDir, stream, cuts));
    }

    std::int32_t run() {
        // The report belongs to the fixture, so it can still be read after the run, also when the
        // run ended in an exception.
        options.report = &report;
        return runExtraction(state, data, host, options);
    }

    std::string target(std::size_t i) const {
        // Rebuilds the path a row should get from the test's own description, independently of
        // what the engine reports.
        const std::string directory = specs[i].subdir.empty()
                                          ? state.installDir
                                          : joinPath(state.installDir, specs[i].subdir);
        return joinPath(directory, fileNamePart(specs[i].name));
    }

    void expectInstalled() {
        for (std::size_t i = 0; i < specs.size(); ++i) {
            SCOPED_TRACE(target(i));
            ASSERT_TRUE(test::pathExists(target(i)));
            EXPECT_EQ(test::readWholeFile(target(i)), contents[i]);
        }
    }

    // Everything in the installation directory besides the staging file.
    std::set<std::string> installedPaths() const {
        namespace fs = std::filesystem;
        std::set<std::string> paths;
        const fs::path base(platform::toNativePath(state.installDir));
        for (const auto &item : fs::recursive_directory_iterator(base))
            paths.insert(fs::relative(item.path(), base).generic_string());
        // The name is taken from state because the run may have used a later number than planned.
        // Folders stay in the set, so an empty set means that not even a folder was created.
        paths.erase(fileNamePart(state.stagingPath));
        return paths;
    }

    test::TempDir dir;
    InstallState state;
    SetupData data;
    test::ScriptedHost host;
    ExtractionOptions options;
    ExtractionReport report;
    std::vector<FileSpec> specs;
    std::vector<std::vector<std::uint8_t>> contents;
    std::vector<std::uint8_t> stream;
};

// The sizes include the edges of splitting: an empty file that shares its offset with the next
// one, and a file of a single byte two folder levels down.
const std::vector<FileSpec> SMALL_PACKAGE = {
    {"", "APP.EXE", 5000},      {"", "empty.txt", 0},       {"docs", "readme.txt", 3000},
    {"docs\\en", "one.txt", 1}, {"bin", "tool.dll", 12000}, {"", "last.dat", 777},
};

TEST_F(ExtractionRunTest, APackageLandsByteExact) {
    // The spelling differs in case from the row APP.EXE; the program must still be found, with the
    // path in the row's spelling.
    data.mainProgram = "app.exe";
    // The cuts at 1000 and 1001 leave a second volume of one byte, so the decoder has to change
    // volumes twice in quick succession.
    makePackage(SMALL_PACKAGE, {1000, 1001, 4096});
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(report.outcome, Outcome::Complete);
    expectInstalled();
    EXPECT_EQ(state.mainProgramPath, target(0));
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(report.progress.done, report.progress.total);
    ASSERT_FALSE(host.shown.empty());
    EXPECT_EQ(host.shown.back().percent, 100);
    // The staging file stays for the caller to remove.
    EXPECT_EQ(test::readWholeFile(state.stagingPath).size(), data.totalSize);
}

TEST_F(ExtractionRunTest, ProgressUnitsSplitTheBarBetweenDecodeAndSplit) {
    // The figures fit a file unit of one third of the total size, divided by the number of files
    // and rounded down: 1000000 / 55 gives 18181, and 3000000 + 55 * 18181 gives 3999955. With 100
    // bytes and 50 files, 33 / 50 rounds to 0, so the decode alone fills the bar.
    const struct {
        std::uint32_t totalSize;
        std::size_t files;
        std::int32_t fileUnit, progressTotal;
    } cases[] = {
        {3000000, 55, 18181, 3999955},
        {100, 50, 0, 100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.totalSize);
        SetUp();
        data.fileTable.reset();
        data.entryCount = 0;
        host = test::ScriptedHost{};
        std::vector<FileSpec> files;
        for (std::size_t i = 0; i < c.files; ++i) {
            // The first file takes the remainder so that the sizes add up exactly: 3000000 / 55 is
            // 54545 with 25 left over, so file 0 has 54570 bytes.
            const auto size = static_cast<std::uint32_t>(c.totalSize / c.files +
                                                         (i == 0 ? c.totalSize % c.files : 0));
            files.push_back({"", "f" + std::to_string(i) + ".bin", size});
        }
        makePackage(files);
        ASSERT_EQ(data.totalSize, c.totalSize);
        EXPECT_EQ(run(), 1);
        EXPECT_EQ(report.progress.fileUnit, c.fileUnit);
        EXPECT_EQ(report.progress.total, c.progressTotal);
        // The split adds exactly files x fileUnit, so the decode counted totalSize.
        EXPECT_EQ(report.progress.done, c.progressTotal);
        for (const auto &shown : host.shown) {
            // Values below the total size belong to the decode. Its last, shorter block (1728
            // bytes for 3000000) brings the count to exactly the total size, so this condition
            // leaves it out.
            if (shown.done < static_cast<std::int32_t>(c.totalSize) && c.fileUnit != 0) {
                EXPECT_EQ(shown.done % 2048, 0) << "the decode moves in whole blocks";
            }
        }
        ASSERT_FALSE(host.shown.empty());
        EXPECT_EQ(host.shown.back().percent, 100);
        expectInstalled();
    }
}

TEST_F(ExtractionRunTest, CancelDuringTheDecodeWritesNoFile) {
    makePackage(SMALL_PACKAGE);
    // The callback runs at the 3000th drain and clears the flag in the middle of the decode, as a
    // user pressing cancel would.
    host.onDrain(3000, [this] { state.keepGoing = 0; });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(report.outcome, Outcome::Cancelled);
    // Files are split off only after the whole stream is decoded, so a cancel this early must
    // leave neither files nor folders.
    EXPECT_TRUE(installedPaths().empty());
    EXPECT_EQ(test::readWholeFile(state.stagingPath).size() % 2048, 0u);
    EXPECT_EQ(host.drains, 3000);
}

// A cancel lands in a drain, between two bytes the volume reader delivers.
// Wherever it lands, the decode ends with no further work that anyone could
// see or wait for: no byte read after it (so no drain, no read of the volume,
// no prompt for the next one), no progress shown after it, nothing split.
TEST_F(ExtractionRunTest, ACancelStopsTheDecodeWithinTheByte) {
    std::vector<FileSpec> files = SMALL_PACKAGE;
    // The large file makes the encoded stream reach well past the cut, which the assertion on
    // allDrains below confirms.
    files.push_back({"big", "big.bin", 150000});
    // Where DISK2.CMP begins: a whole number of blocks, so that DISK1.CMP is
    // served to its last byte before DISK2.CMP is looked for. (Otherwise its
    // short last block brings the prompt before that block is served.)
    const std::size_t cut = 10 * IO_BLOCK;

    // The drains an uncancelled run makes: one per byte of the stream it reads.
    makePackage(files, {cut});
    ASSERT_EQ(run(), 1);
    const std::int64_t allDrains = host.drains;
    ASSERT_GT(allDrains, static_cast<std::int64_t>(cut) + 100);
    // What the trial run installed must go, or it would show up in installedPaths for the first
    // case. SetUp creates both folders again.
    std::filesystem::remove_all(platform::toNativePath(state.installDir));
    std::filesystem::remove_all(platform::toNativePath(state.setupDir));

    const struct {
        const char *name;
        std::int64_t drain;
        bool withoutDisk2; // DISK2.CMP is missing, and must not be asked for
    } cases[] = {
        {"at the first byte", 1, false},
        {"early", 700, false},
        {"in the middle", allDrains / 2, false},
        {"near the end", allDrains - 3, false},
        {"at the last byte", allDrains, false},
        {"at the last byte of DISK1.CMP", static_cast<std::int64_t>(cut), true},
        {"at the first byte of DISK2.CMP", static_cast<std::int64_t>(cut) + 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        data.fileTable.reset();
        data.entryCount = 0;
        host = test::ScriptedHost{};
        makePackage(files, {cut});
        if (c.withoutDisk2) {
            // The cancel comes with the last byte of DISK1.CMP, the moment before the next volume
            // is needed. If the decode tried to go on, the missing volume would show up as a
            // question to the host.
            ASSERT_EQ(platform::deleteFile(volumePath(state.setupDir, 2)), 0u);
        }
        std::size_t shownAtCancel = 0;
        // The callback refers to shownAtCancel, which lives until the end of this iteration and so
        // outlasts the run that calls it.
        host.onDrain(c.drain, [&] {
            state.keepGoing = 0;
            shownAtCancel = host.shown.size();
        });
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(report.outcome, Outcome::Cancelled);
        EXPECT_EQ(host.drains, c.drain) << "bytes were read after the cancel";
        EXPECT_EQ(host.shown.size(), shownAtCancel) << "the progress moved after the cancel";
        EXPECT_TRUE(host.questions.empty());
        EXPECT_TRUE(installedPaths().empty());
        // The staging file holds whole blocks, and the progress counted them only.
        const auto staged = test::readWholeFile(state.stagingPath).size();
        EXPECT_EQ(staged % IO_BLOCK, 0u);
        EXPECT_EQ(static_cast<std::size_t>(report.progress.done), staged);
        // This holds even for a cancel at the very last byte: what is still waiting in an
        // unfinished block is not written out.
        EXPECT_LT(staged, static_cast<std::size_t>(data.totalSize));
        std::filesystem::remove_all(platform::toNativePath(state.installDir));
        std::filesystem::remove_all(platform::toNativePath(state.setupDir));
    }
}

TEST_F(ExtractionRunTest, MissingVolumesAreAskedFor) {
    const Question prompt1 = diskPrompt(1, false);
    const Question prompt2 = diskPrompt(2, false);
    const Question wrong = wrongDisk(2, false);
    const struct {
        const char *name;
        int missing;
        std::vector<bool> answers; // the last OK puts the volume back first
        // An OK while the volume is still missing brings the wrong-disk message, whose own answer
        // leads back to the prompt. One failed attempt therefore takes two answers, and the third
        // decides whether the run goes on.
        std::vector<Question> questions;
        std::int32_t result;
    } cases[] = {
        {"disk 1 refused", 1, {false}, {prompt1}, 0},
        {"disk 1 supplied", 1, {true}, {prompt1}, 1},
        {"disk 2 refused", 2, {false}, {prompt2}, 0},
        {"disk 2 after a wrong disk", 2, {true, true, true}, {prompt2, wrong, prompt2}, 1},
        {"disk 2 refused after a wrong disk", 2, {true, true, false}, {prompt2, wrong, prompt2}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        data.fileTable.reset();
        data.entryCount = 0;
        host = test::ScriptedHost{};
        // Two cuts make three volumes, so disk 2 has a volume on either side.
        makePackage(SMALL_PACKAGE, {2500, 4500});
        const std::string missing = volumePath(state.setupDir, c.missing);
        const auto missingBytes = test::readWholeFile(missing);
        ASSERT_EQ(platform::deleteFile(missing), 0u);
        for (std::size_t i = 0; i < c.answers.size(); ++i) {
            const bool last = i + 1 == c.answers.size();
            // The flags last and answer are captured by value, because the loop variables are gone
            // by the time the run calls this. The path and the bytes are captured by reference and
            // live until the end of the case.
            host.answer(c.answers[i], [&, last, answer = c.answers[i]] {
                if (last && answer)
                    test::writeWholeFile(missing, missingBytes);
            });
        }
        EXPECT_EQ(run(), c.result);
        EXPECT_EQ(host.questions, c.questions);
        if (c.result == 1) {
            EXPECT_EQ(report.outcome, Outcome::Complete);
            expectInstalled();
        } else {
            EXPECT_EQ(report.outcome, Outcome::Cancelled);
            EXPECT_TRUE(installedPaths().empty());
        }
        std::filesystem::remove_all(platform::toNativePath(state.installDir));
        std::filesystem::remove_all(platform::toNativePath(state.setupDir));
    }
}

// The installation folder is gone: no name can be created there.
TEST_F(ExtractionRunTest, AStagingFileThatCannotBeMadeStopsTheRun) {
    makePackage(SMALL_PACKAGE);
    const std::string planned = state.stagingPath;
    // removeDirectory can succeed because nothing has been put into the folder yet; makePackage
    // writes only to the setup folder.
    ASSERT_EQ(platform::removeDirectory(state.installDir), 0u);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(state.keepGoing, 0);
    EXPECT_EQ(report.outcome, Outcome::StagingFailed);
    EXPECT_NE(report.errorCode, 0u);
    // The report keeps the name that failed, since the path in state is cleared.
    EXPECT_EQ(report.path, planned);
    EXPECT_TRUE(state.stagingPath.empty()) << "the cleanup must remove nothing";
    EXPECT_EQ(host.drains, 0);
    EXPECT_TRUE(host.questions.empty());
}

// Whatever holds the staging name (a file, a folder, another run's staging
// file) is left as it is; the run takes the next free number that no row
// writes.
TEST_F(ExtractionRunTest, ATakenStagingNameIsLeftAloneAndTheNextIsUsed) {
    makePackage({{"", "2.$$$", 700}, {"SUB", "A.TXT", 900}});
    // At 3000 bytes the old file also differs in size from the 1600 bytes of this package's
    // staging file, so the two cannot be confused.
    const std::vector<std::uint8_t> old(3000, 0xEE);
    test::writeWholeFile(state.stagingPath, old);
    ASSERT_EQ(fileNamePart(state.stagingPath), "1.$$$");
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(report.outcome, Outcome::Complete);
    EXPECT_EQ(fileNamePart(state.stagingPath), "3.$$$") << "2.$$$ is a row's file";
    EXPECT_EQ(test::readWholeFile(joinPath(state.installDir, "1.$$$")), old);
    EXPECT_EQ(test::readWholeFile(state.stagingPath).size(), data.totalSize);
    EXPECT_EQ(platform::deleteFile(state.stagingPath), 0u);
    EXPECT_EQ(platform::deleteFile(joinPath(state.installDir, "1.$$$")), 0u);
    expectInstalled();
}

TEST_F(ExtractionRunTest, APackageWithoutEntriesExtractsNothing) {
    makePackage({});
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(report.outcome, Outcome::Complete);
    // Without files there is nothing to divide by, and the unit must come out as 0.
    EXPECT_EQ(report.progress.fileUnit, 0);
    EXPECT_EQ(report.progress.total, 0);
    EXPECT_TRUE(host.shown.empty());
    EXPECT_TRUE(installedPaths().empty());
}

TEST_F(ExtractionRunTest, TotalsBeyondSigned32BitsAreRefused) {
    // The first size is too large by itself. The second just fits, but not together with the share
    // for its file. The third is the smallest step over: 1610612736 plus a third of it, 536870912,
    // is 2147483648, one more than a signed 32-bit number can hold.
    const struct {
        std::uint32_t totalSize;
        std::int32_t entries;
    } cases[] = {{0x80000000u, 0}, {0x7FFFFFFFu, 1}, {1610612736u, 1}};
    makePackage({});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.totalSize);
        data.totalSize = c.totalSize;
        data.entryCount = c.entries;
        // A refused run clears the flag, so it has to be set again, or the next case would start
        // out cancelled.
        state.keepGoing = 1;
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(report.outcome, Outcome::StagingFailed);
        EXPECT_EQ(report.errorCode, 223u);
        EXPECT_FALSE(test::pathExists(state.stagingPath));
        EXPECT_EQ(host.drains, 0);
    }
}

TEST_F(ExtractionRunTest, AFailingEntryFailsTheRun) {
    makePackage({{"", "good.txt", 100}, {"..", "escape.txt", 100}, {"", "first.txt", 100}});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(report.outcome, Outcome::EntryUnsafe);
    // The rows are worked from last to first: first.txt is written, the row with ".." stops the
    // run, and good.txt is never reached although it comes first in the table.
    EXPECT_EQ(installedPaths(), std::set<std::string>{"first.txt"});
    EXPECT_FALSE(test::pathExists(dir.file("escape.txt")));
}

TEST_F(ExtractionRunTest, AnExceptionFromTheDecodeClosesBothFiles) {
    makePackage(SMALL_PACKAGE, {3000});
    // At the 100th byte both the staging file and the first volume are open, as the cut is only at
    // 3000. The exception has to pass through the run to the caller, with both files closed on the
    // way.
    host.onDrain(100, [] { throw ElzhException(LZH_NO_MEMORY); });
    EXPECT_THROW(run(), ElzhException);
    // Closed, so both can go at once (Windows refuses to delete open files).
    EXPECT_EQ(platform::deleteFile(state.stagingPath), 0u);
    EXPECT_EQ(platform::deleteFile(volumePath(state.setupDir, 1)), 0u);
}

} // namespace
} // namespace orvanta
