// What an installation leaves for its removal: the log, the copy of the
// installer and the entry, in that order, only for a package with the
// record, joined with an earlier installation's log of the same id.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "format/crc32.h"
#include "install/removal_plan.h"
#include "install/system_files.h"
#include "install/uninstaller_setup.h"
#include "platform/paths.h"
#include "engine_package.h"
#include "test_support.h"

namespace orvanta {
namespace {

using test::TempDir;

// Stands in for the parts of the setup that reach outside the test's folder: the programs folder,
// the registry write and the date. The log and the copy of the installer are still made by the
// base class on real files, and the tests read them back from disk.
class RecordingSetup final : public UninstallerSetup {
public:
    RecordingSetup(const std::string &source, std::string programs, std::uint32_t entryResult = 0)
        : UninstallerSetup(source, nullptr), programs_(std::move(programs)),
          entryResult_(entryResult) {}

    // Collects a key for each write, while values holds only the latest one's, so an empty list
    // means that no entry was asked for.
    std::vector<std::string> entryKeys;
    std::vector<RegistryValue> values;

protected:
    std::string programsDir() override { return programs_; }
    // Keeps what would go to the registry and returns the result chosen at construction; the
    // default of 0 counts as success.
    std::uint32_t writeEntry(const std::string &keyPath,
                             const std::vector<RegistryValue> &written) override {
        entryKeys.push_back(keyPath);
        values = written;
        return entryResult_;
    }
    // A fixed date makes InstallDate predictable: 20260304.
    void today(int &year, int &month, int &day) override {
        year = 2026;
        month = 3;
        day = 4;
    }

private:
    std::string programs_;
    std::uint32_t entryResult_;
};

// Marks the package as having a record and sets only the id and display name; the other texts stay
// as they were. A test that wants another state must set it after this call.
void withRecord(SetupData &data, const char *id) {
    data.uninstall.state = UninstallRecordState::Present;
    data.uninstall.version = 1;
    data.uninstall.texts[UNINSTALL_ID] = id;
    data.uninstall.texts[UNINSTALL_DISPLAY_NAME] = "Hello";
}

std::string textOf(const std::string &path) {
    const std::vector<std::uint8_t> bytes = test::readWholeFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// A file entry of content equal to its path, as Installation::run writes.
std::string fileLine(const std::string &path) {
    static const char *const HEX = "0123456789ABCDEF";
    // Size and checksum are taken from the path itself, which is right only because the files hold
    // their own relative path as content.
    const std::uint32_t crc = crc32Update(0, path.data(), path.size());
    std::string hex;
    // Goes from the highest four bits to the lowest, so the result has eight digits, leading zeros
    // included, as the log's format demands.
    for (int shift = 28; shift >= 0; shift -= 4)
        hex += HEX[(crc >> shift) & 15];
    return "file\t" + path + "\t" + std::to_string(path.size()) + "\t" + hex + "\r\n";
}

// A missing value gives (none), which sets it apart from a value that is there but empty.
std::string valueOf(const std::vector<RegistryValue> &values, const std::string &name) {
    for (const RegistryValue &value : values)
        if (value.name == name)
            return value.isDword ? std::to_string(value.number) : value.text;
    return "(none)";
}

struct Installation {
    TempDir root;
    std::string source = root.file("SETUP.EXE");
    std::string installDir = root.file("App");
    InstallState state;

    Installation() {
        test::writeWholeFile(source, std::string(3000, 'S'));
        platform::createDirectory(installDir);
        state.installDir = installDir;
    }

    // One run: the survey, the files written as the rows say, the end.
    void run(UninstallerSetup &setup, const SetupData &data,
             const std::vector<std::string> &written) {
        // The setup sees the folder once before the files arrive and once after, so files must be
        // written between the two calls and not before the first.
        setup.beforeFiles(state, data);
        for (const std::string &file : written) {
            const std::string path = joinPath(installDir, file);
            // Starts behind the install folder and its separator, so only folders below it are
            // made, parents first: for DATA\DEEP\BLOB.BIN that is DATA and then DATA\DEEP.
            for (std::size_t at = path.find('\\', installDir.size() + 1); at != std::string::npos;
                 at = path.find('\\', at + 1))
                if (!test::pathExists(path.substr(0, at)))
                    platform::createDirectory(path.substr(0, at));
            // The content is the row's relative path, which fileLine counts on for its size and
            // checksum.
            test::writeWholeFile(path, file);
        }
        setup.installed(state, data);
    }
};

TEST(UninstallerSetup, WritesTheLogTheCopyAndThenTheEntry) {
    Installation install;
    // A file that was there before the installation and belongs to no row of the package; the log
    // must not claim it, or a removal could take it.
    test::writeWholeFile(joinPath(install.installDir, "OLD.TXT"), "the user's");
    SetupData data;
    withRecord(data, "OrvantaHello");
    test::addEntry(data, "", "HELLO.EXE", 0, 0);
    test::addEntry(data, "DATA", "BLOB.BIN", 0, 0);
    install.state.mainProgramPath = joinPath(install.installDir, "HELLO.EXE");
    RecordingSetup setup(install.source, "");
    install.run(setup, data, {"HELLO.EXE", "DATA\\BLOB.BIN"});

    EXPECT_EQ(setup.problem(), "");
    EXPECT_TRUE(setup.registered());
    const std::string log = textOf(joinPath(install.installDir, UNINSTALL_LOG_NAME));
    // The folder DATA is recorded before the files, although the package names it only through its
    // second file.
    EXPECT_EQ(log, "Orvanta uninstall log 1\r\nid\tOrvantaHello\r\nfolder\tDATA\r\n" +
                       fileLine("HELLO.EXE") + fileLine("DATA\\BLOB.BIN"));
    EXPECT_EQ(log.find("OLD.TXT"), std::string::npos);
    // The uninstaller is a byte-for-byte copy of the installer that ran.
    EXPECT_EQ(test::readWholeFile(joinPath(install.installDir, UNINSTALLER_NAME)),
              test::readWholeFile(install.source));
    // Must hold before the first key is read below.
    ASSERT_EQ(setup.entryKeys.size(), 1u);
    EXPECT_EQ(setup.entryKeys[0], std::string(UNINSTALL_KEY_PARENT) + "\\OrvantaHello");
    EXPECT_EQ(valueOf(setup.values, "InstallLocation"), install.installDir);
    EXPECT_EQ(valueOf(setup.values, "DisplayIcon"), install.state.mainProgramPath);
    // 9 + 13 bytes of files and 3000 of the uninstaller, in KiB rounded up.
    EXPECT_EQ(valueOf(setup.values, "EstimatedSize"), "3");
    EXPECT_EQ(valueOf(setup.values, "InstallDate"), "20260304");
}

// Installs twice into one folder with a separate setup object each time, so the log on disk is all
// the second run can learn about the first. Entries are carried over only when both ids are equal.
TEST(UninstallerSetup, AnUpgradeKeepsTheEarlierEntriesOfTheSameIdOnly) {
    struct Case {
        const char *earlierId;
        bool joined;
    };
    for (const Case &c : {Case{"OrvantaHello", true}, Case{"SomethingElse", false}}) {
        SCOPED_TRACE(c.earlierId);
        Installation install;
        SetupData first;
        withRecord(first, c.earlierId);
        test::addEntry(first, "", "ONE.TXT", 0, 0);
        RecordingSetup firstSetup(install.source, "");
        // Leaves a log under the earlier id, naming ONE.TXT, for the second run to find.
        install.run(firstSetup, first, {"ONE.TXT"});

        SetupData second;
        withRecord(second, "OrvantaHello");
        test::addEntry(second, "", "TWO.TXT", 0, 0);
        RecordingSetup secondSetup(install.source, "");
        install.run(secondSetup, second, {"TWO.TXT"});
        const std::string log = textOf(joinPath(install.installDir, UNINSTALL_LOG_NAME));
        EXPECT_NE(log.find("file\tTWO.TXT"), std::string::npos);
        // The second package does not list ONE.TXT, so its line can come only from the earlier
        // log.
        EXPECT_EQ(log.find("file\tONE.TXT") != std::string::npos, c.joined) << log;
    }
}

// Covers two ways to stop short: a package without a usable record leaves nothing and reports no
// problem, while an installer that cannot be read leaves the log alone and does report one.
TEST(UninstallerSetup, NothingWithoutARecordAndNoEntryWithoutTheUninstaller) {
    struct Case {
        const char *what;
        UninstallRecordState state;
        bool sourceThere;
        bool logWritten, copyWritten, entryAsked;
    };
    for (const Case &c : {
             Case{"no record", UninstallRecordState::Absent, true, false, false, false},
             Case{"a later record", UninstallRecordState::NewerVersion, true, false, false, false},
             Case{"the installer cannot be read", UninstallRecordState::Present, false, true, false,
                  false},
         }) {
        SCOPED_TRACE(c.what);
        Installation install;
        // Has to come after the Installation is built, as its constructor writes this file.
        if (!c.sourceThere)
            platform::deleteFile(install.source);
        SetupData data;
        withRecord(data, "OrvantaHello");
        // Overrides the Present set just before but leaves the id and name filled in, so the state
        // alone decides that nothing is written.
        data.uninstall.state = c.state;
        test::addEntry(data, "", "HELLO.EXE", 0, 0);
        RecordingSetup setup(install.source, "");
        install.run(setup, data, {"HELLO.EXE"});
        EXPECT_EQ(test::pathExists(joinPath(install.installDir, UNINSTALL_LOG_NAME)), c.logWritten);
        EXPECT_EQ(test::pathExists(joinPath(install.installDir, UNINSTALLER_NAME)), c.copyWritten);
        // An entry without the copy would show a program whose uninstall command points to a
        // missing file.
        EXPECT_EQ(!setup.entryKeys.empty(), c.entryAsked);
        EXPECT_EQ(setup.problem().empty(), c.state != UninstallRecordState::Present);
        EXPECT_FALSE(setup.registered());
    }
}

// The log read back and removed on this system's files: what was written
// goes, an edited file and an added one stay and are named.
TEST(UninstallerSetup, TheLogRemovesWhatItRecordsOnThisSystem) {
    struct Case {
        const char *what;
        bool userFiles;
    };
    for (const Case &c : {Case{"untouched", false}, Case{"edited and added", true}}) {
        SCOPED_TRACE(c.what);
        Installation install;
        SetupData data;
        withRecord(data, "OrvantaHello");
        test::addEntry(data, "", "HELLO.EXE", 0, 0);
        // Two folder levels that the installation makes itself, so the removal has to take DEEP
        // before DATA can go.
        test::addEntry(data, "DATA\\DEEP", "BLOB.BIN", 0, 0);
        RecordingSetup setup(install.source, "");
        install.run(setup, data, {"HELLO.EXE", "DATA\\DEEP\\BLOB.BIN"});
        // The changes come after the log is written. HELLO.EXE shrinks from 9 bytes to 6 and no
        // longer matches its entry, and MINE.TXT has no entry at all.
        if (c.userFiles) {
            test::writeWholeFile(joinPath(install.installDir, "HELLO.EXE"), "edited");
            test::writeWholeFile(joinPath(install.installDir, "DATA\\MINE.TXT"), "mine");
        }

        UninstallLog log;
        std::string problem;
        ASSERT_TRUE(parseUninstallLog(textOf(joinPath(install.installDir, UNINSTALL_LOG_NAME)), log,
                                      problem))
            << problem;
        // The uninstaller and the log are not among the log's own entries, so they have to be
        // named here to be removed as well.
        RemovalRoots roots{install.installDir, "", {UNINSTALLER_NAME, UNINSTALL_LOG_NAME}};
        SystemRemovalHost host;
        // The two steps share one outcome and run in this order; the result and the kept items are
        // read only after the second.
        RemovalOutcome outcome = runRemoval(log, roots, host);
        finishRemoval(log, roots, host, outcome);

        std::vector<std::string> kept;
        for (const KeptItem &item : outcome.kept)
            kept.push_back(keptItemText(item));
        if (!c.userFiles) {
            EXPECT_EQ(outcome.result, RemovalOutcome::Result::Removed);
            EXPECT_TRUE(kept.empty());
            // Once nothing is kept, the install folder itself goes too.
            EXPECT_FALSE(test::pathExists(install.installDir));
        } else {
            EXPECT_EQ(outcome.result, RemovalOutcome::Result::Kept);
            // The order matters here: the changed file comes first, then the file the log does not
            // know.
            EXPECT_EQ(kept,
                      (std::vector<std::string>{joinPath(install.installDir, "HELLO.EXE") +
                                                    " (changed since it was installed)",
                                                joinPath(install.installDir, "DATA\\MINE.TXT") +
                                                    " (not installed by this program)"}));
            // Keeping MINE.TXT holds DATA in place but not the emptied folder below it, and the
            // uninstaller goes even when files are kept.
            EXPECT_FALSE(test::pathExists(joinPath(install.installDir, "DATA\\DEEP")));
            EXPECT_FALSE(test::pathExists(joinPath(install.installDir, UNINSTALLER_NAME)));
        }
    }
}

} // namespace
} // namespace orvanta
