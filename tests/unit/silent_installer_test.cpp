/*
 * Packs two small files into a two-volume package, spoils it or the target folder as a table row
 * asks, and runs the installer through a UI that records its shell calls. Each row then checks
 * four results against each other: the setup status, the recorded calls, the installed files and
 * the log text. The package has to be built first, because the damage step, the run and the
 * content checks use what it leaves in the fixture. Two further tests exercise the log class
 * alone, without a package.
 */
#include "extract/silent_installer_ui.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "extract/setup_status.h"
#include "pack/manifest.h"
#include "pack/package_writer.h"
#include "platform/paths.h"
#include "test_support.h"

namespace orvanta {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The silent installer with the shell's part written down instead of done.
class RecordingSilentUi : public SilentInstallerUi {
public:
    using SilentInstallerUi::SilentInstallerUi;
    // Kept in call order and compared as a whole vector, so an extra, missing or reordered call
    // fails the row.
    std::vector<std::string> shellCalls;
    // Both overrides read state_ at the moment of the call, so the record holds the values the
    // installer had settled on by then.
    void createProgramFolder() override { shellCalls.push_back("folder " + state_.programFolder); }
    void launchMainProgram() override { shellCalls.push_back("launch " + state_.mainProgramPath); }
};

// Each value other than None stands for one change made after packing and before the run.
enum class Damage { None, MissingSecondVolume, ChangedFirstVolume, FileInTheWay };

struct SilentCase {
    const char *name;
    Damage damage;
    bool folderRefused;
    const char *presetFolder;
    bool run;
    SetupStatus status;
    std::vector<std::string> shellCalls; // "<install>" stands for the folder
    // Substrings looked for anywhere in the log, in no particular order; "<pkg>" stands for the
    // package folder with its trailing backslash.
    std::vector<std::string> logHas;
};

class SilentInstallerTest : public ::testing::TestWithParam<SilentCase> {
protected:
    // Two files of random bytes over two volumes, with the integrity record.
    void makePackage() {
        Manifest manifest;
        manifest.shownPath = "test.toml";
        manifest.packageName = "Silent Test";
        manifest.texts = defaultTexts("Silent Test");
        manifest.texts[TEXT_DEFAULT_FOLDER] = "Silent Apps";
        manifest.mainProgram = "APP.EXE";
        // Two files of 5000 random bytes hardly compress, so about 10000 bytes overflow one volume
        // of 6000 and need a second.
        manifest.volumeSize = 6000;
        const char *names[] = {"APP.EXE", "DATA.BIN"};
        for (int i = 0; i < 2; ++i) {
            const std::string path = dir_.file(std::string("src") + names[i]);
            // Index 0 is APP.EXE and index 1 is DATA.BIN; the content checks after the run rely on
            // this order.
            contents_.push_back(test::randomBytes(5000, 11 + i));
            test::writeWholeFile(path, contents_.back());
            ManifestFile file;
            file.source = std::filesystem::u8path(platform::toNativePath(path));
            file.sourceShown = path;
            file.name = names[i];
            file.size = contents_.back().size();
            manifest.files.push_back(file);
        }
        const std::string stub = dir_.file("stub.exe");
        test::writeWholeFile(stub, test::stubImage());
        PackOptions options;
        options.outputDir = dir_.file("pkg");
        options.stubPath = stub;
        const PackResult result = writePackage(manifest, options);
        // The damage cases name DISK1.CMP and DISK2.CMP, so any other volume count would make them
        // meaningless.
        ASSERT_EQ(result.volumeCount, 2u);
        setupPath_ = result.setupPath;
    }

    test::TempDir dir_;
    std::vector<Bytes> contents_;
    std::string setupPath_;
};

TEST_P(SilentInstallerTest, EndsWithTheTablesStatusAndSaysWhyInTheLog) {
    const SilentCase &c = GetParam();
    makePackage();
    // Two levels deep on purpose: the installer has to create both, and FileInTheWay can block the
    // upper one with a plain file.
    const std::string installDir = dir_.file("Some Folder\\App");
    const std::string pkg = dir_.file("pkg");
    switch (c.damage) {
    case Damage::None:
        break;
    case Damage::MissingSecondVolume:
        ASSERT_TRUE(platform::deleteFile(joinPath(pkg, "DISK2.CMP")) == 0);
        break;
    case Damage::ChangedFirstVolume: {
        Bytes volume = test::readWholeFile(joinPath(pkg, "DISK1.CMP"));
        // XOR with a nonzero value is sure to change the byte while the length stays the same, so
        // only a check of the content can notice it.
        volume[volume.size() / 2] ^= 0x5A;
        test::writeWholeFile(joinPath(pkg, "DISK1.CMP"), volume);
        break;
    }
    case Damage::FileInTheWay:
        test::writeWholeFile(dir_.file("Some Folder"), "a file, not a folder");
        break;
    }

    SetupLog log;
    ASSERT_TRUE(log.open(dir_.file("setup.log")));
    InstallState state;
    SetupData data;
    state.installDir = installDir;
    state.folderRefused = c.folderRefused;
    state.presetFolder = c.presetFolder;
    state.runWithoutAsking = c.run;
    RecordingSilentUi ui(state, setupPath_, &log);
    InstallerRun run;
    run.log = &log;
    // The return value is 0 in failing rows too; how the run ended is read from run.end and the
    // extraction report.
    EXPECT_EQ(runInstaller(state, data, ui, &run), 0);
    EXPECT_EQ(setupStatus(run.end, ui.extractionReport(), true), c.status);

    std::vector<std::string> wantCalls;
    // Taken by value because the placeholder is replaced in the copy. The 9 is the length of
    // "<install>": "launch <install>\APP.EXE" becomes "launch ", the installation folder and
    // "\APP.EXE".
    for (std::string call : c.shellCalls) {
        const std::size_t at = call.find("<install>");
        if (at != std::string::npos)
            call.replace(at, 9, installDir);
        wantCalls.push_back(call);
    }
    EXPECT_EQ(ui.shellCalls, wantCalls);

    const bool installed = c.status == SetupStatus::Installed;
    EXPECT_EQ(test::pathExists(joinPath(installDir, "APP.EXE")), installed);
    if (installed) {
        EXPECT_EQ(test::readWholeFile(joinPath(installDir, "APP.EXE")), contents_[0]);
        EXPECT_EQ(test::readWholeFile(joinPath(installDir, "DATA.BIN")), contents_[1]);
    }
    // Has effect only in rows that do not install: there DATA.BIN must be absent as well. In
    // installed rows the condition is false whatever the disk holds.
    EXPECT_FALSE(test::pathExists(joinPath(installDir, "DATA.BIN")) && !installed);

    const Bytes logBytes = test::readWholeFile(log.path());
    const std::string text(logBytes.begin(), logBytes.end());
    for (std::string want : c.logHas) {
        // The 5 is the length of "<pkg>". Only the first occurrence in each string is replaced, so
        // a row can use it once per string.
        const std::size_t at = want.find("<pkg>");
        if (at != std::string::npos)
            want.replace(at, 5, pkg + "\\");
        EXPECT_NE(text.find(want), std::string::npos) << want << "\nin:\n" << text;
    }
}

// An empty presetFolder falls back to the manifest's "Silent Apps", while "Other" overrides it.
// Rows that fail expect no shell calls; FolderNotMade also asks for a launch, to show that a
// failed installation starts nothing. A missing volume ends as Failed, a changed one as Damaged.
const SilentCase CASES[] = {
    {"Complete",
     Damage::None,
     false,
     "",
     false,
     SetupStatus::Installed,
     {"folder Silent Apps"},
     {"package \"Silent Test\"", "volumes DISK1.CMP, DISK2.CMP in <pkg>",
      "volume DISK1.CMP opened in <pkg> (length and SHA-256 match the record)",
      "volume DISK2.CMP opened in <pkg> (length and SHA-256 match the record)",
      "installation folder ", "written ", "APP.EXE", "DATA.BIN", "files installed in "}},
    {"NamedFolderAndRun",
     Damage::None,
     false,
     "Other",
     true,
     SetupStatus::Installed,
     {"folder Other", "launch <install>\\APP.EXE"},
     {"starting "}},
    {"NoFolder",
     Damage::None,
     true,
     "",
     false,
     SetupStatus::Installed,
     {},
     {"no program folder: /NOGROUP"}},
    {"MissingVolume",
     Damage::MissingSecondVolume,
     false,
     "",
     false,
     SetupStatus::Failed,
     {},
     {"volume DISK2.CMP not found in <pkg>", "message: "}},
    {"DamagedVolume",
     Damage::ChangedFirstVolume,
     false,
     "",
     false,
     SetupStatus::Damaged,
     {},
     {"volume DISK1.CMP in <pkg> differs from the package's record"}},
    {"FolderNotMade",
     Damage::FileInTheWay,
     false,
     "",
     true,
     SetupStatus::Failed,
     {},
     {": cannot create the folder"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, SilentInstallerTest, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<SilentCase> &param) {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // names must be unique within the suite.
                             return std::string(param.param.name);
                         });

// The parent folder does not exist, so open fails; a later write must then be harmless and must
// not open the log.
TEST(SetupLogTest, ALogThatCannotBeOpenedIsDroppedQuietly) {
    test::TempDir dir;
    SetupLog log;
    EXPECT_FALSE(log.open(dir.file("no such folder\\setup.log")));
    log.write("nothing happens");
    EXPECT_FALSE(log.isOpen());
}

// The log is still open when the file is read back, so the text cannot have been waiting for a
// close. The CR and the LF inside an event each turn into a space, which keeps one event on one
// line.
TEST(SetupLogTest, EachLineIsOnDiskAsSoonAsItIsWritten) {
    test::TempDir dir;
    SetupLog log;
    ASSERT_TRUE(log.open(dir.file("setup.log")));
    log.write("first");
    log.write("two\r\nlines");
    const Bytes bytes = test::readWholeFile(dir.file("setup.log"));
    const std::string text(bytes.begin(), bytes.end());
    // "YYYY-MM-DD hh:mm:ss " before each event.
    ASSERT_EQ(text.size(), 2 * 20 + std::string("first\r\ntwo  lines\r\n").size());
    // The first line takes 20 + 7 = 27 characters and the second stamp 20 more, so the second text
    // starts at 47.
    EXPECT_EQ(text.substr(20, 7), "first\r\n");
    EXPECT_EQ(text.substr(47), "two  lines\r\n");
    EXPECT_EQ(text[4], '-');
    EXPECT_EQ(text[13], ':');
}

} // namespace
} // namespace orvanta
