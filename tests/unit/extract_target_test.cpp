// `orvanta extract` against a target folder that others share or have
// prepared: two extracts into one folder at once, links planted at the
// staging name, at a temporary name and at a folder level, names too long
// for this system, read-only files, rows that write one file many times, and
// package text that would drive the terminal. Nothing may be written outside
// the target, nothing cut, and no file under its final name may be anything
// but one whole file of one package.

#include <gtest/gtest.h>

#ifndef _WIN32

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "extract/extraction_run.h"
#include "format/setup_data.h"
#include "hostile_package.h"
#include "install/install_state.h"
#include "install/installer_sequence.h"
#include "install/staging_choice.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "scripted_host.h"
#include "test_support.h"

// POSIX leaves it to the program to declare environ. The declaration stands outside the namespace
// so that it names the C library's variable, which spawnTool hands on to give the child this
// process's environment.
extern char **environ;

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::PackageImage;

// Calls to std::filesystem, chmod and the command lines of child processes need this form. The
// test helpers that read and write whole files take the project's own form with backslashes, so a
// path has to be converted at each crossing between the two.
std::string native(const std::string &path) {
    return platform::toNativePath(path);
}

// Callers build the path with std::filesystem, while readWholeFile expects the project's form,
// hence the conversion back.
Bytes fileBytes(const fs::path &path) {
    return test::readWholeFile(platform::fromNativePath(path.string()));
}

// Every entry below a folder, links included, as relative paths.
std::vector<std::string> entriesBelow(const std::string &dir) {
    // A recursive_directory_iterator does not descend into linked folders by default, so a link to
    // a folder is one entry here and nothing behind it is listed.
    std::vector<std::string> names;
    for (const auto &entry : fs::recursive_directory_iterator(native(dir)))
        names.push_back(fs::relative(entry.path(), native(dir)).generic_string());
    // Directory order is unspecified; sorting lets two lists be compared directly. A list of
    // expected names written by hand must therefore be sorted too.
    std::sort(names.begin(), names.end());
    return names;
}

test::ChildResult extract(const std::vector<std::string> &arguments, const std::string &scratch) {
    std::vector<std::string> argv = {ORVANTA_EXE, "extract"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return test::runChild(argv, native(scratch));
}

// Starts the tool without waiting, its output into files beside out.
pid_t spawnTool(const std::vector<std::string> &arguments, const std::string &outPrefix) {
    // The actions are carried out in the child before the tool starts. Standard input is
    // /dev/null, so a read sees end of file instead of waiting for someone at the terminal.
    // O_TRUNC drops the output of an earlier run with the same prefix, which must be a native
    // path.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (outPrefix + ".out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (outPrefix + ".err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> argv = {ORVANTA_EXE};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // args only points into the strings of argv, so argv must not grow or go away between this
    // loop and the spawn. The list has to end with a null pointer.
    std::vector<char *> args;
    for (std::string &arg : argv)
        args.push_back(arg.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn returns an error number and leaves the pid unspecified when it fails, so the pid
    // is set back to -1, which callers can tell from a real process.
    if (posix_spawn(&pid, ORVANTA_EXE, &actions, nullptr, args.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The exit status, or -1 after a signal or when it outlived the deadline.
int waitFor(pid_t pid, std::chrono::steady_clock::time_point deadline) {
    int status = 0;
    // With WNOHANG, waitpid returns 0 as long as the child still runs, so the loop can watch the
    // deadline between polls, which a blocking wait could not.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            // The second waitpid may block, since SIGKILL ends the child for certain; it collects
            // the exit status so that no zombie process stays behind.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // An exit status lies between 0 and 255, so -1 cannot be mistaken for one.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ExtractTargetTest, TwoExtractsIntoOneFolderNeverMixTheirFiles) {
    // The same names with other content in each package; small, so that a
    // hundred rounds stay short.
    test::TempDir work;
    const PackageImage first =
        test::makePackage({{"", "A.BIN", 6000}, {"", "B.BIN", 9000}, {"SUB", "C.BIN", 3000}}, 0);
    // The rows come in the reverse order of the first package and each size differs, for example
    // 6000 against 4000 bytes for A.BIN. A file begun by one run and finished, cut or overwritten
    // by the other therefore equals neither version.
    const PackageImage second =
        test::makePackage({{"SUB", "C.BIN", 5000}, {"", "B.BIN", 7000}, {"", "A.BIN", 4000}}, 0);
    first.writeTo(work.file("first"));
    second.writeTo(work.file("second"));
    const std::map<std::string, Bytes> *versions[] = {&first.files, &second.files};

    const std::string shared = work.file("shared");
    // One deadline covers all hundred rounds together, not each round by itself.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(240); // a hang guard only
    for (int round = 0; round < 100; ++round) {
        // Starting from an empty folder means that whatever is found after the round was written
        // in that round.
        fs::remove_all(native(shared));
        fs::create_directory(native(shared));
        pid_t pids[2];
        // Both processes are started before either is waited for; otherwise they would run one
        // after the other and never compete for the folder.
        for (int i = 0; i < 2; ++i)
            pids[i] =
                spawnTool({"extract", native(work.file(i == 0 ? "first" : "second")) + "/SETUP.EXE",
                           "-d", native(shared)},
                          native(work.file("run" + std::to_string(i))));
        for (int i = 0; i < 2; ++i) {
            ASSERT_GT(pids[i], 0);
            const int status = waitFor(pids[i], deadline);
            const std::string err =
                test::slurp(native(work.file("run" + std::to_string(i))) + ".err");
            ASSERT_NE(status, -1) << "round " << round << ": killed or out of time";
            // A failure is one clear line; success says nothing on stderr.
            if (status != 0) {
                // Losing the race is allowed, as long as the loser says so in a single line that
                // carries the tool's prefix.
                EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
                // A search with rfind from position 0 can match only at the start, so this tests
                // for a prefix.
                EXPECT_EQ(err.rfind("orvanta: ", 0), 0u) << err;
            }
        }
        // The loop judges the files that are there and does not demand that all are, since a run
        // that gave up may leave fewer. Both packages use the same names, so the keys of the first
        // serve for both, and a leftover staging or temporary file fails the lookup.
        for (const std::string &name : entriesBelow(shared)) {
            if (name == "SUB")
                continue;
            ASSERT_TRUE(first.files.count(name) != 0) << "round " << round << ": " << name;
            const Bytes content = fileBytes(fs::path(native(shared)) / name);
            bool whole = false;
            for (const auto *version : versions)
                whole = whole || version->at(name) == content;
            ASSERT_TRUE(whole) << "round " << round << ": " << name << " mixes the packages";
        }
    }
}

// Each test gets a package with one file at the top and one in DOCS, an empty target "t", and
// beside the target a folder "outside" with a file that links can point to. Tests plant links, run
// the tool and then check both sides: what arrived in the target and what happened outside it.
class PlantedLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        image_ = test::makePackage({{"", "TOP.TXT", 3000}, {"DOCS", "F.TXT", 2000}}, 0);
        image_.writeTo(work_.file("pkg"));
        fs::create_directories(native(work_.file("outside")));
        test::writeWholeFile(work_.file("outside\\victim"), std::string("keep me"));
        fs::create_directories(native(work_.file("t")));
    }

    std::string target() const { return work_.file("t"); }
    std::string setup() const { return native(work_.file("pkg")) + "/SETUP.EXE"; }
    // The link is named relative to the target and its destination relative to the work folder,
    // both in the project's form. The folder that is to hold the link must already exist, or
    // create_symlink throws.
    void plant(const std::string &link, const std::string &to) {
        fs::create_symlink(native(work_.file(to)), native(joinPath(target(), link)));
    }
    // The list of names shows a file created through a link, and the content shows a write into
    // the victim itself; neither check would notice the other case.
    void expectOutsideUntouched(const std::vector<std::string> &expected = {"victim"}) {
        EXPECT_EQ(entriesBelow(work_.file("outside")), expected);
        EXPECT_EQ(test::readWholeFile(work_.file("outside\\victim")),
                  Bytes({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
    }
    // Only the package's files are compared, so further entries such as a planted link do not fail
    // this check.
    void expectInstalled() {
        for (const auto &file : image_.files)
            EXPECT_EQ(fileBytes(fs::path(native(target())) / file.first), file.second)
                << file.first;
    }

    test::TempDir work_;
    PackageImage image_;
};

TEST_F(PlantedLinkTest, LinksAtNamesTheToolCreatesAreNeverFollowed) {
    struct Case {
        const char *where;
        const char *link; // planted below the target before the run
    };
    const Case cases[] = {
        {"the staging name", "1.$$$"},
        {"a further staging name", "2.$$$"},
        {"a temporary name", "TOP.TXT.orvanta-part"},
        {"a temporary name in a folder", "DOCS/F.TXT.orvanta-part"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        fs::remove_all(native(target()));
        // DOCS is made in advance because the last case plants its link inside it.
        fs::create_directories(native(target()) + "/DOCS");
        // The links in the table are spelled with "/", ready for the is_symlink check below, while
        // plant expects the project's form.
        plant(platform::fromNativePath(c.link), "outside\\victim");
        const test::ChildResult run = extract({setup(), "-d", native(target())}, work_.path());
        // Leaving the link alone is not enough: a taken name must make the tool move to another
        // one, so the run still succeeds and installs every file.
        EXPECT_EQ(run.status, 0) << run.err;
        expectOutsideUntouched();
        expectInstalled();
        // is_symlink looks at the entry itself and not at what it points to, so this fails if the
        // link was replaced by a file or removed.
        EXPECT_TRUE(fs::is_symlink(native(target()) + "/" + c.link)) << "the link is not ours";
    }
}

TEST_F(PlantedLinkTest, AFolderLevelThatIsALinkIsRefusedUnlessFollowed) {
    // With this link in place, the row DOCS\F.TXT would land in the folder "outside".
    plant("DOCS", "outside");
    test::ChildResult run = extract({setup(), "-d", native(target())}, work_.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(native(target()) + "/DOCS: is a symbolic link"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("--follow-links"), std::string::npos) << run.err;
    expectOutsideUntouched();

    run = extract({setup(), "-d", native(target()), "--follow-links"}, work_.path());
    EXPECT_EQ(run.status, 0) << run.err;
    // The same link is now accepted, so F.TXT arrives outside by the user's choice. The victim
    // next to it must still hold its old content.
    expectOutsideUntouched({"F.TXT", "victim"});
}

TEST_F(PlantedLinkTest, TheTargetFolderItselfMayBeALink) {
    // The refusal of links concerns the levels below the target. The target is the user's own
    // choice, so a link there is used without --follow-links, and expectInstalled reads the files
    // through it.
    fs::remove_all(native(target()));
    fs::create_directories(native(work_.file("real")));
    fs::create_symlink(native(work_.file("real")), native(target()));
    const test::ChildResult run = extract({setup(), "-d", native(target())}, work_.path());
    EXPECT_EQ(run.status, 0) << run.err;
    expectInstalled();
}

TEST(ExtractTargetTest, NamesTooLongForThisSystemAreRefusedNeverCut) {
    // Windows-1252 e-acute is two bytes in UTF-8: 128 of them and a letter
    // make 257 bytes, two bytes more than a file name may hold.
    const std::string longName = std::string(128, '\xE9');
    struct Case {
        const char *what;
        std::string subdir[2];
        std::string name[2];
    };
    // The two long file names differ only in their last letter, so cutting them to 255 bytes would
    // turn both into the same name and one file would replace the other. In the second case only
    // the first row is too long, at its second folder level; the row for G.TXT could be written
    // but must not be.
    const Case cases[] = {
        {"file names", {"", ""}, {longName + "A", longName + "B"}},
        {"a folder level", {"X\\" + longName + "D", ""}, {"F.TXT", "G.TXT"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir work;
        PackageImage image = test::makePackage({{"", "P.TXT", 500}, {"", "Q.TXT", 700}}, 0);
        // The package is built with short names first, and only its block of rows is changed
        // afterwards. image.files keeps the old names as keys, so it cannot be used to look up the
        // renamed rows.
        SetupBlock block = image.block;
        for (int i = 0; i < 2; ++i) {
            block.rows[static_cast<std::size_t>(i)].subdir = c.subdir[i];
            block.rows[static_cast<std::size_t>(i)].name = c.name[i];
        }
        image.rewrite(block);
        image.writeTo(work.file("pkg"));
        const std::string setup = native(work.file("pkg")) + "/SETUP.EXE";

        const test::ChildResult checked =
            test::runChild({ORVANTA_EXE, "test", setup}, native(work.path()));
        // The test command treats the length as a warning, because the package itself is intact
        // and only this kind of system cannot hold the name. The extract command further down must
        // refuse the same package.
        EXPECT_EQ(checked.status, 0) << checked.err;
        EXPECT_NE(checked.out.find("warning: "), std::string::npos) << checked.out;
        EXPECT_NE(checked.out.find("name too long for a Linux system (257 bytes"),
                  std::string::npos)
            << checked.out;

        const test::ChildResult run = extract({setup, "-d", native(work.file("t"))}, work.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("name too long for this system (257 bytes"), std::string::npos)
            << run.err;
        // The target did not exist before the run, so its absence shows that the names were
        // checked before even the folder was created.
        EXPECT_FALSE(test::pathExists(work.file("t"))) << "nothing is written";
    }
}

TEST(ExtractTargetTest, AReadOnlyFileIsReplacedOnlyWithForce) {
    test::TempDir work;
    const PackageImage image = test::makePackage({{"", "RO.TXT", 1000}}, 0);
    image.writeTo(work.file("pkg"));
    const std::string setup = native(work.file("pkg")) + "/SETUP.EXE";
    const std::string kept = native(work.file("t")) + "/RO.TXT";
    fs::create_directories(native(work.file("t")));
    test::writeWholeFile(platform::fromNativePath(kept), std::string("old"));
    // Mode 0444 takes the write permission from everybody, the owner included, which is what makes
    // the file read-only for the tool.
    ASSERT_EQ(chmod(kept.c_str(), 0444), 0);

    test::ChildResult run = extract({setup, "-d", native(work.file("t"))}, work.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(kept + ": is read-only; not replaced (--force replaces it)"),
              std::string::npos)
        << run.err;
    // After the refusal the old three bytes must still be there, not an emptied or half-written
    // file.
    EXPECT_EQ(fileBytes(kept), Bytes({'o', 'l', 'd'}));

    run = extract({setup, "-d", native(work.file("t")), "--force"}, work.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(fileBytes(kept), image.files.at("RO.TXT"));
}

// The installer's engine, every row in turn, from the package in pkgDir into
// installDir.
void runEngine(const std::string &pkgDir, const std::string &installDir) {
    // An ASSERT that fails here leaves only this helper, and the test that called it goes on; the
    // comparison of the folders afterwards then shows the difference.
    SetupData data;
    ASSERT_EQ(loadSetupDataFrom(joinPath(pkgDir, "SETUP.EXE"), data), 0);
    InstallState state;
    prepareInstallState(state, data, pkgDir + "\\");
    // The folder is set after prepareInstallState has filled the state and before the staging file
    // is chosen, so that the choice is made for the folder that is really used.
    state.installDir = installDir;
    chooseStagingFile(state, data);
    // The engine runs only while this is nonzero; clearing it is how a cancel is signalled.
    state.keepGoing = 1;
    test::ScriptedHost host;
    ASSERT_EQ(runExtraction(state, data, host), 1);
    // The engine leaves its staging file to the caller. If it stayed, it would count as an extra
    // file when the folders are compared.
    removeStagingFile(state);
}

void expectSameFiles(const std::string &dir, const std::string &expected) {
    // Comparing the lists first catches missing and surplus entries alike; the loop then needs to
    // compare content only. Folders are compared by name alone.
    EXPECT_EQ(entriesBelow(dir), entriesBelow(expected));
    for (const std::string &name : entriesBelow(expected)) {
        if (fs::is_regular_file(fs::path(native(expected)) / name)) {
            EXPECT_EQ(fileBytes(fs::path(native(dir)) / name),
                      fileBytes(fs::path(native(expected)) / name))
                << name;
        }
    }
}

// Rows that write one file: extract leaves what the installer's engine, row
// after row, leaves, and test names the file.
TEST(ExtractTargetTest, RowsWritingOneFileLeaveWhatTheInstallerLeaves) {
    // Each case gives the overwrite flag of the three rows in order, and whether a file of that
    // name is there before the run. No expected content is listed, since the engine's result is
    // the reference.
    struct Case {
        const char *what;
        bool overwrite[3];
        bool existing;
    };
    const Case cases[] = {
        {"all replace", {true, true, true}, false},
        {"none replace", {false, false, false}, false},
        {"none replace, file there", {false, false, false}, true},
        {"middle replaces", {false, true, false}, false},
        {"middle replaces, file there", {false, true, false}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir work;
        PackageImage image =
            test::makePackage({{"", "A.TXT", 800}, {"", "B.TXT", 900}, {"", "C.TXT", 1000}}, 0);
        SetupBlock block = image.block;
        // The middle row differs only in case. The warning counts it as a third writer of the same
        // file, yet on this system it makes a file of its own, so both folders should hold two
        // files.
        const char *spellings[] = {"SAME.TXT", "same.txt", "SAME.TXT"};
        for (std::size_t i = 0; i < 3; ++i) {
            block.rows[i].name = spellings[i];
            block.rows[i].overwrite = c.overwrite[i];
        }
        image.rewrite(block);
        image.writeTo(work.file("pkg"));
        const std::string setup = native(work.file("pkg")) + "/SETUP.EXE";

        const test::ChildResult checked =
            test::runChild({ORVANTA_EXE, "test", setup}, native(work.path()));
        EXPECT_EQ(checked.status, 0) << checked.err;
        EXPECT_NE(checked.out.find("warning: SAME.TXT: written by 3 rows"), std::string::npos)
            << checked.out;

        const std::string byInstaller = work.file("installer");
        const std::string byTool = work.file("tool");
        // Both folders start out alike, with the same earlier file where the case asks for one, so
        // that a difference at the end can come only from the two ways of extracting.
        for (const std::string &dir : {byInstaller, byTool}) {
            ASSERT_TRUE(ensureDirectory(dir));
            if (c.existing)
                test::writeWholeFile(joinPath(dir, "SAME.TXT"), std::string("before"));
        }
        runEngine(work.file("pkg"), byInstaller);

        const test::ChildResult run = extract({setup, "-d", native(byTool)}, work.path());
        EXPECT_EQ(run.status, 0) << run.err;
        // Case matters on this system: "same.txt" is a file of its own.
        expectSameFiles(byTool, byInstaller);
    }
}

// Here a "/" of a folder name is part of the name ("a/b" is the folder
// "a\b"), so rows in "a/b" and "a\\b" write two files, and extract writes
// both, as the engine does.
TEST(ExtractTargetTest, ASlashInAFolderNameMakesAFileOfItsOwnHere) {
    test::TempDir work;
    PackageImage image = test::makePackage({{"", "A.TXT", 800}, {"", "B.TXT", 900}}, 0);
    SetupBlock block = image.block;
    block.rows[0].subdir = "a/b";
    block.rows[1].subdir = "a\\b";
    for (auto &row : block.rows) {
        row.name = "X.TXT";
        row.overwrite = true;
    }
    image.rewrite(block);
    image.writeTo(work.file("pkg"));
    const std::string byInstaller = work.file("installer");
    const std::string byTool = work.file("tool");
    // Only the engine's folder is prepared here; extract creates its target itself.
    ASSERT_TRUE(ensureDirectory(byInstaller));
    runEngine(work.file("pkg"), byInstaller);

    const test::ChildResult run =
        extract({native(work.file("pkg")) + "/SETUP.EXE", "-d", native(byTool)}, work.path());
    EXPECT_EQ(run.status, 0) << run.err;
    // The count guards against taking the two rows for one file, and the comparison below checks
    // that each landed under the name the engine gives it.
    EXPECT_NE(run.out.find("2 files written"), std::string::npos) << run.out;
    expectSameFiles(byTool, byInstaller);
}

TEST(ExtractTargetTest, PackageTextNeverDrivesTheTerminal) {
    test::TempDir work;
    PackageImage image = test::makePackage({{"", "A.TXT", 300}}, 0);
    SetupBlock block = image.block;
    // ESC ]0; up to the BEL sets the title of a terminal window, and ESC [2J clears its screen.
    // The line break in the file name below would let the rest of the name pass for a line printed
    // by the tool.
    block.texts[0] = "Title\x1b]0;owned\x07\x1b[2J";
    block.rows[0].name = "A.TXT\norvanta! forged line";
    image.rewrite(block);
    image.writeTo(work.file("pkg"));
    const std::string setup = native(work.file("pkg")) + "/SETUP.EXE";

    const test::ChildResult listed =
        test::runChild({ORVANTA_EXE, "list", setup}, native(work.path()));
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(listed.out.find('\x07'), std::string::npos);
    // A control byte comes out as printable text: ESC as the four characters \x1b, and the line
    // break as the two characters \n.
    EXPECT_NE(listed.out.find("Title\\x1b]0;owned\\x07\\x1b[2J"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("A.TXT\\norvanta! forged line"), std::string::npos) << listed.out;

    // A folder in the way of that name: the one error line shows it escaped.
    fs::create_directories(native(work.file("t")) + "/A.TXT\norvanta! forged line");
    const test::ChildResult run =
        extract({setup, "-d", native(work.file("t")), "--force"}, work.path());
    EXPECT_EQ(run.status, 1);
    // A raw line break from the name would make two lines of the message, so the count of exactly
    // one shows that it was escaped in errors as well.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find("A.TXT\\norvanta! forged line"), std::string::npos) << run.err;
}

} // namespace
} // namespace orvanta

#endif
