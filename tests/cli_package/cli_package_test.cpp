/*
 * Runs the command-line program as a child process through the shell and checks its exit status,
 * its two output streams and the files it leaves. SetUp fills a temporary folder with a stub,
 * payload files and a manifest; pack() turns them into a package, which the tests then list, test,
 * extract or damage. Paths are built with backslashes and pass through native() before the shell
 * or std::filesystem sees them. The statuses expected are 0 for success, 2 for a wrong or
 * incomplete command line, 4 for a package found damaged and 1 for other failures.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../unit/test_support.h"
#include "format/setup_data.h"
#include "pack/setup_block_writer.h"
#include "platform/platform.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// What one run gave back. The status stays -1 when the shell did not exit normally, a number that
// no test expects, so such a run fails its check.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// The platform and test helpers are given backslash paths, while the shell and std::filesystem
// need the form of the system the tests run on. A path that skips this step would be taken as one
// file name with backslashes in it.
std::string native(const std::string &path) {
    return platform::toNativePath(path);
}

// Makes one shell word of any text. Inside single quotes the shell expands nothing, so just the
// single quote itself needs care: it closes the word, adds an escaped quote and opens the word
// again. For example, it's becomes 'it'\''s'. An empty text becomes '' and still counts as an
// argument.
std::string quoted(const std::string &text) {
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A missing file reads as empty, the same as a file without content. A test that has to tell the
// two apart must ask pathExists as well.
std::string readText(const std::string &path) {
    if (!test::pathExists(path))
        return {};
    const Bytes bytes = test::readWholeFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// Every file below a folder, as "relative/path" sorted; empty for a missing folder.
std::vector<std::string> filesBelow(const std::string &dir) {
    std::vector<std::string> names;
    if (!test::pathExists(dir))
        return names;
    // Folders themselves are not listed, so a tree of empty folders gives an empty result too.
    // Where a test must show that not even a folder was left, it uses pathExists instead.
    // generic_string writes / between levels, which is why the expected lists use / and not a
    // backslash.
    for (const auto &entry : fs::recursive_directory_iterator(native(dir)))
        if (entry.is_regular_file())
            names.push_back(fs::relative(entry.path(), native(dir)).generic_string());
    // The directory iterator promises no order, so the names are sorted before they are compared
    // with a fixed list. The order is by bytes, with capitals before small letters.
    std::sort(names.begin(), names.end());
    return names;
}

// Deterministic filler that does not compress to almost nothing. The low byte of i * step repeats
// at least every 256 bytes; the xor with i >> 7 changes the pattern every 128 bytes. With step 7,
// i = 130 gives 910 ^ 1 = 911, stored as 143. Tests call it again with the same arguments to get
// the expected content, so a change here alters the compressed size and the number of volumes they
// rely on.
Bytes sample(std::size_t size, unsigned step) {
    Bytes out(size);
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<std::uint8_t>((i * step) ^ (i >> 7));
    return out;
}

// Each test runs on its own instance, so the files it damages or adds in dir_ do not reach another
// test. The members build on each other: pack() calls orvanta(), and both quote their paths with
// the helpers above.
class CliPackageTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::writeWholeFile(dir_.file("stub.exe"), test::stubImage());
        test::writeWholeFile(dir_.file("APP.EXE"), sample(30000, 7));
        test::writeWholeFile(dir_.file("readme.txt"), std::string(5000, 'r'));
        test::writeWholeFile(dir_.file("empty.dat"), Bytes{});
        // The rows cover three cases: a file that may be replaced, one that may not (overwrite =
        // false) and an empty one. Their order fixes the offsets the tests look for: APP.EXE at 0,
        // README.TXT at 30000 and empty.dat at 35000. The volume size is small enough for APP.EXE
        // to spread over several volumes, which the tests with DISK2.CMP and DISK3.CMP need. The
        // name has no directory beside it, so the default directory is made from it.
        test::writeWholeFile(dir_.file("package.toml"), std::string(R"(
name = "Cli Test"
mainProgram = "APP.EXE"
release = 2023-11-12T13:14:16
volumeSize = 4096
[[files]]
source = "APP.EXE"
[[files]]
source = "readme.txt"
name = "README.TXT"
subdir = "DOC"
overwrite = false
[[files]]
source = "empty.dat"
subdir = "DOC/EMPTY"
)"));
    }

    // Runs the program once and collects its status and output. The caller must quote the
    // arguments already, since they hold several words; the program path is quoted here. The
    // environment is a NAME=value assignment placed before the command, so it holds for this run
    // alone. Each run overwrites run.out and run.err, and the Outcome keeps copies, so earlier
    // results stay usable.
    Outcome orvanta(const std::string &arguments, const std::string &environment = "",
                    const std::string &program = ORVANTA_EXE) {
        const std::string out = dir_.file("run.out");
        const std::string err = dir_.file("run.err");
        // Standard input comes from /dev/null, so the program finds no terminal and gets end of
        // file at once. A prompt for a missing volume therefore cannot hang the test run.
        const std::string command = environment + " " + quoted(program) + " " + arguments + " >" +
                                    quoted(native(out)) + " 2>" + quoted(native(err)) +
                                    " </dev/null";
        const int raw = std::system(command.c_str());
        Outcome run;
        // std::system returns a wait status, not the exit code; WEXITSTATUS takes the code out of
        // it and is meaningful just when WIFEXITED holds.
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.out = readText(out);
        run.err = readText(err);
        return run;
    }

    // Packs the manifest into a folder and answers the path of its SETUP.EXE.
    std::string pack(const std::string &folder) {
        const Outcome run = orvanta("pack " + quoted(native(dir_.file("package.toml"))) + " -o " +
                                    quoted(native(dir_.file(folder))) + " --stub " +
                                    quoted(native(dir_.file("stub.exe"))));
        // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot stand in a
        // function that returns a string. After a failed pack the test goes on with a path that
        // may not exist, and the later checks fail as well.
        EXPECT_EQ(run.status, 0) << run.err;
        return dir_.file(folder + "\\SETUP.EXE");
    }

    std::string arg(const std::string &path) { return quoted(native(path)); }

    test::TempDir dir_;
};

// Follows one package through the commands in turn. The packed date at the end is built by hand in
// the DOS layout: the high word holds 2023 - 1980 = 43, month 11 and day 12, the low word hour 13,
// minute 14 and 16 / 2 = 8, as seconds are stored in steps of two. The release date in the
// manifest has an even second, so nothing is lost in that step.
TEST_F(CliPackageTest, PackListTestAndExtract) {
    const std::string setup = pack("pkg");
    // Shows that the data really spans volumes; with a single one, the reads below would never
    // cross from one volume to the next.
    EXPECT_TRUE(test::pathExists(dir_.file("pkg\\DISK2.CMP")));

    Outcome run = orvanta("list " + arg(setup));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("mainProgram     APP.EXE"), std::string::npos) << run.out;
    // The columns are offset, size, whether the file may be replaced, and path. The second row
    // starts at 30000 because offsets count uncompressed bytes, and APP.EXE has 30000 of them.
    EXPECT_NE(run.out.find("0      30000  yes        APP.EXE"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("30000       5000  no         DOC\\README.TXT"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("date            2023-11-12T13:14:16"), std::string::npos);

    run = orvanta("list --json " + arg(setup));
    EXPECT_EQ(run.status, 0) << run.err;
    // The four backslashes in this literal are two in the output, which is how JSON writes the
    // single one in DOC\EMPTY. The empty file still has a row: it starts at 30000 + 5000 = 35000,
    // where the data ends, and has size 0.
    EXPECT_NE(run.out.find("{\"subdir\": \"DOC\\\\EMPTY\", \"name\": \"empty.dat\", \"offset\": "
                           "35000, \"size\": 0, \"overwrite\": true}"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\"diskPrompt\": \"Please insert disk #\""), std::string::npos);

    run = orvanta("test " + arg(setup));
    EXPECT_EQ(run.status, 0) << run.err;
    // rfind with position 0 can match at the very start alone, so this asks whether the output
    // begins with OK, not whether it holds it somewhere.
    EXPECT_EQ(run.out.rfind("OK: ", 0), 0u) << run.out;

    // Neither level of this folder exists yet, and the second has a space in its name, so extract
    // has to create both and take the path as one argument.
    const std::string target = dir_.file("installed\\two levels");
    run = orvanta("extract " + arg(setup) + " -d " + arg(target));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(filesBelow(target),
              (std::vector<std::string>{"APP.EXE", "DOC/EMPTY/empty.dat", "DOC/README.TXT"}));
    EXPECT_EQ(test::readWholeFile(target + "\\APP.EXE"), test::readWholeFile(dir_.file("APP.EXE")));
    EXPECT_EQ(test::readWholeFile(target + "\\DOC\\README.TXT"),
              test::readWholeFile(dir_.file("readme.txt")));

    // Dated with SETUP.EXE's date, which the release date set.
    EXPECT_EQ(static_cast<std::uint32_t>(test::fileDosDateTime(target + "\\APP.EXE")),
              ((43u << 9 | 11u << 5 | 12u) << 16) | (13u << 11 | 14u << 5 | 8u));
}

// Three extracts into the same folder, with both files changed after the first. The second run
// puts APP.EXE back, whose row allows it, and keeps the changed README.TXT, whose row does not;
// the third overrides the row with --force. A kept file is no failure, so the status is 0 each
// time.
TEST_F(CliPackageTest, ExtractKeepsFilesTheRowMayNotReplaceUnlessForced) {
    const std::string setup = pack("pkg");
    const std::string target = dir_.file("inst");
    ASSERT_EQ(orvanta("extract " + arg(setup) + " -d " + arg(target)).status, 0);
    test::writeWholeFile(target + "\\APP.EXE", std::string("changed"));
    test::writeWholeFile(target + "\\DOC\\README.TXT", std::string("changed"));

    ASSERT_EQ(orvanta("extract " + arg(setup) + " -d " + arg(target)).status, 0);
    EXPECT_EQ(test::readWholeFile(target + "\\APP.EXE"), test::readWholeFile(dir_.file("APP.EXE")));
    EXPECT_EQ(readText(target + "\\DOC\\README.TXT"), "changed");

    ASSERT_EQ(orvanta("extract --force " + arg(setup) + " -d " + arg(target)).status, 0);
    EXPECT_EQ(test::readWholeFile(target + "\\DOC\\README.TXT"),
              test::readWholeFile(dir_.file("readme.txt")));
}

// Rewrites a package's SETUP.EXE.
void editSetup(const std::string &setup, const std::function<void(Bytes &)> &edit) {
    // The file is read whole and written back whole, so an edit may change its length as well as
    // its bytes.
    Bytes bytes = test::readWholeFile(setup);
    edit(bytes);
    test::writeWholeFile(setup, bytes);
}

// Overwrites the last four bytes with the offset, lowest byte first: 0x7FFFFFF0 becomes F0 FF FF
// 7F. The buffer must hold at least four bytes, because size() - 4 would wrap around for a shorter
// one.
void putTrailer(Bytes &bytes, std::uint32_t offset) {
    for (int i = 0; i < 4; ++i)
        bytes[bytes.size() - 4 + static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(offset >> (8 * i));
}

TEST_F(CliPackageTest, DamagedPackagesAreRefusedAndLeaveNothing) {
    const std::uint32_t stubLength = static_cast<std::uint32_t>(test::stubImage().size());
    // Each case damages a package of its own and names the text that must appear on stderr. The
    // two statuses differ in the first case alone: for test, a missing volume makes the package
    // damaged (4), while extract reports it as a file it could not get (1).
    const struct {
        const char *what;
        std::function<void(const std::string &folder)> damage;
        int testStatus;
        int extractStatus;
        const char *message;
    } cases[] = {
        {"second volume missing",
         [](const std::string &folder) { platform::deleteFile(folder + "\\DISK2.CMP"); }, 4, 1,
         "DISK2.CMP"},
        {"last volume truncated",
         [](const std::string &folder) {
             std::string last;
             // Counts up from DISK1.CMP until a number is missing and keeps the last one found,
             // since the number of volumes depends on how well the data compresses. Halving that
             // volume makes its size disagree with the one recorded in SETUP.EXE.
             for (int n = 1; test::pathExists(folder + "\\DISK" + std::to_string(n) + ".CMP"); ++n)
                 last = folder + "\\DISK" + std::to_string(n) + ".CMP";
             Bytes bytes = test::readWholeFile(last);
             bytes.resize(bytes.size() / 2);
             test::writeWholeFile(last, bytes);
         },
         4, 4, "bytes; the record says"},
        {"trailer beyond the file",
         [](const std::string &folder) {
             // An offset near 2 GB, far past the end of this small file. A reader that did not
             // compare it with the file's length would seek beyond the data.
             editSetup(folder + "\\SETUP.EXE", [](Bytes &b) { putTrailer(b, 0x7FFFFFF0u); });
         },
         4, 4, "the trailer points outside the file"},
        {"trailer into the stub",
         [&](const std::string &folder) {
             // Offset 3 lies inside the file, so a check against its length alone would let it
             // pass; it points into the stub, where no package data begins.
             editSetup(folder + "\\SETUP.EXE", [](Bytes &b) { putTrailer(b, 3); });
         },
         4, 4, "SETUP.EXE: "},
        {"last row cut short",
         [&](const std::string &folder) {
             editSetup(folder + "\\SETUP.EXE", [&](Bytes &b) {
                 // Takes three bytes out just before the trailer and leaves the trailer's value in
                 // the last four. The offset still leads to the start of the data, but the last
                 // row now ends three bytes too early, so the reader has to notice the end while
                 // it is inside a row.
                 const Bytes trailer(b.end() - 4, b.end());
                 b.erase(b.end() - 7, b.end() - 4);
                 std::copy(trailer.begin(), trailer.end(), b.end() - 4);
             });
         },
         4, 4, "is cut short by the trailer"},
        {"no trailer",
         [](const std::string &folder) {
             // Two bytes are too few to hold even the four-byte trailer, so this is answered as no
             // setup program at all, with status 1 and not 4.
             test::writeWholeFile(folder + "\\SETUP.EXE", std::string("MZ"));
         },
         1, 1, "not a setup program"},
        {"no SETUP.EXE",
         [](const std::string &folder) { platform::deleteFile(folder + "\\SETUP.EXE"); }, 1, 1,
         "cannot open"},
        {"row leaving the folder",
         [&](const std::string &folder) {
             // Builds a well-formed SETUP.EXE whose one fault is a row. The total size and volume
             // count are taken from the real package before it is overwritten, so they still agree
             // with the volumes beside it and the row is what gets refused.
             SetupData data;
             ASSERT_EQ(loadSetupDataFrom(folder + "\\SETUP.EXE", data), 0);
             SetupBlock block;
             block.totalSize = data.totalSize;
             block.volumeCount = data.volumeCount;
             // DOC\..\.. goes down one level and up two, so OUT.TXT would land beside the target
             // folder instead of in it. The first row is an ordinary one, to show that it is not
             // written before the second is refused.
             block.rows = {{"", "APP.EXE", 0, 10, true}, {"DOC\\..\\..", "OUT.TXT", 0, 10, true}};
             Bytes bytes = test::stubImage();
             // packageTail is given the stub's length because the tail is placed directly behind
             // the stub, in the same position here as in the file being built.
             const Bytes tail = packageTail(block, stubLength);
             bytes.insert(bytes.end(), tail.begin(), tail.end());
             test::writeWholeFile(folder + "\\SETUP.EXE", bytes);
         },
         4, 4, "holds \"..\""},
    };
    int number = 0;
    for (const auto &c : cases) {
        // A folder for each case, damaged0, damaged1 and so on, so damage done in one cannot
        // influence the next.
        const std::string folder = "damaged" + std::to_string(number++);
        const std::string setup = pack(folder);
        c.damage(dir_.file(folder));

        Outcome run = orvanta("test " + arg(setup));
        EXPECT_EQ(run.status, c.testStatus) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
        // One newline means one line of explanation: the user gets a single message and not a
        // chain of follow-up errors.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.what << run.err;

        const std::string target = dir_.file(folder + "-out");
        run = orvanta("extract " + arg(setup) + " -d " + arg(target));
        EXPECT_EQ(run.status, c.extractStatus) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
        // The folder is either missing or holds no files; filesBelow gives the same empty list for
        // both. Even in the cases where the first rows could have been written, none of them may
        // remain.
        EXPECT_EQ(filesBelow(target), std::vector<std::string>{}) << c.what;
    }
    // For the row that leaves its folder, target\DOC\..\.. is dir_ itself, so this is the place
    // where the file would have turned up. filesBelow(target) could not see it there.
    EXPECT_FALSE(test::pathExists(dir_.file("OUT.TXT")));
}

// A file that is no program, a program with nothing appended (a bare stub
// or any other program) and a damaged package are three different answers.
TEST_F(CliPackageTest, NonPackagesAreToldApartFromDamagedOnes) {
    const std::string setup = pack("kinds");
    // The text begins with MZ, the mark of a Windows executable, so the answer cannot rest on the
    // first two bytes alone.
    test::writeWholeFile(dir_.file("notes.txt"), std::string("MZ and some text, not a program"));
    Bytes damaged = test::readWholeFile(setup);
    // The file is intact apart from its trailer, which now points 100 bytes past the end. It is
    // written under another name, which also shows that the message uses the name of the file it
    // was given.
    putTrailer(damaged, static_cast<std::uint32_t>(damaged.size() + 100));
    test::writeWholeFile(dir_.file("kinds\\DAMAGED.EXE"), damaged);
    const struct {
        std::string file;
        int status;
        std::string message;
    } cases[] = {
        {dir_.file("notes.txt"), 1,
         native(dir_.file("notes.txt")) + ": not a setup program (not a Windows executable)"},
        {dir_.file("stub.exe"), 1,
         native(dir_.file("stub.exe")) + ": a setup program with no package appended"},
        {dir_.file("kinds\\DAMAGED.EXE"), 4, "DAMAGED.EXE: the trailer points outside the file"},
    };
    for (const auto &c : cases)
        for (const std::string command : {"list ", "test ", "extract "}) {
            // The runs share one output folder because none of them may write to it; a file left
            // by any of them would fail this check and those after it.
            const std::string target = dir_.file("kinds-out");
            const Outcome run = orvanta(command + arg(c.file) +
                                        (command == "extract " ? " -d " + arg(target) : ""));
            EXPECT_EQ(run.status, c.status) << command << c.file << ": " << run.err;
            EXPECT_NE(run.err.find(c.message), std::string::npos)
                << command << c.file << ": " << run.err;
            EXPECT_EQ(filesBelow(target), std::vector<std::string>{}) << command << c.file;
        }
}

// Asks the shell, which searches the same PATH that the later std::system calls use. The name is
// put into the command unquoted, so it must be a plain word.
bool onPath(const std::string &program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Signing end to end: a throw-away certificate, pack with --sign-command
// running osslsigncode, the signature verifies, and the signed package lists,
// tests and extracts like an unsigned one.
TEST_F(CliPackageTest, SignedPackageVerifiesListsTestsAndExtracts) {
    // These tools are optional on a test machine, so their absence skips the test and does not
    // fail it.
    if (!onPath("osslsigncode") || !onPath("openssl"))
        GTEST_SKIP() << "osslsigncode or openssl missing (scripts/install-deps.sh installs them)";
    const std::string key = arg(dir_.file("test.key"));
    const std::string certificate = arg(dir_.file("test.crt"));
    // The certificate signs itself, so the same file serves as signer here and as the authority
    // for the verify step below. -nodes leaves the key without a pass phrase, as nobody is there
    // to type one, and the code-signing usage is what a verifier expects of such a certificate.
    ASSERT_EQ(std::system(("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "
                           "'/CN=Orvanta Test Signer' -addext extendedKeyUsage=codeSigning "
                           "-keyout " +
                           key + " -out " + certificate + " >/dev/null 2>&1")
                              .c_str()),
              0);
    // Pack puts the path in place of each {}. The signer writes to a second file, which then
    // replaces the first under its name; the && keeps the unsigned file in place when signing
    // fails and passes the failure on to pack.
    const std::string sign = "osslsigncode sign -certs " + certificate + " -key " + key +
                             " -n Orvanta -h sha256 -in {} -out {}.signed >/dev/null && "
                             "mv {}.signed {}";
    Outcome run =
        orvanta("pack " + arg(dir_.file("package.toml")) + " -o " + arg(dir_.file("signed")) +
                " --stub " + arg(dir_.file("stub.exe")) + " --sign-command " + quoted(sign));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string setup = dir_.file("signed\\SETUP.EXE");
    std::string lastVolume;
    for (const std::string &name : filesBelow(dir_.file("signed"))) {
        // Accepts SETUP.EXE and names of the form DISK....CMP. Any temporary file of pack or of
        // the sign command that was not renamed or removed shows up here by name.
        EXPECT_TRUE(name == "SETUP.EXE" ||
                    (name.rfind("DISK", 0) == 0 && name.find(".CMP") == name.size() - 4))
            << "left behind: " << name;
        // Finds the volume with the highest number by comparing lengths before letters. Comparing
        // letters alone would put DISK10.CMP before DISK9.CMP; by length, 10 characters come after
        // 9.
        if (name != "SETUP.EXE")
            lastVolume = std::max(lastVolume, name, [](const std::string &a, const std::string &b) {
                return a.size() != b.size() ? a.size() < b.size() : a < b;
            });
    }
    ASSERT_NE(lastVolume, "DISK1.CMP") << "the package should span volumes";
    EXPECT_EQ(std::system(("osslsigncode verify -CAfile " + certificate + " -in " + arg(setup) +
                           " >/dev/null 2>&1")
                              .c_str()),
              0)
        << "osslsigncode verify";

    run = orvanta("list " + arg(setup));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("signature       yes"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("mainProgram     APP.EXE"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("date            2023-11-12T13:14:16"), std::string::npos)
        << "dated again after signing: " << run.out;
    run = orvanta("list --json " + arg(setup));
    EXPECT_NE(run.out.find("\"signed\": true"), std::string::npos) << run.out;
    run = orvanta("list " + arg(pack("unsigned")));
    // The counterpart: a package from the same manifest without the sign command must say none, so
    // the yes above cannot be a fixed text.
    EXPECT_NE(run.out.find("signature       none"), std::string::npos) << run.out;

    run = orvanta("test " + arg(setup));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("OK: "), std::string::npos) << run.out;
    run = orvanta("extract " + arg(setup) + " -d " + arg(dir_.file("signed-out")));
    EXPECT_EQ(run.status, 0) << run.err;
    // Compared with freshly generated content and not with the source file, which gives the same
    // bytes as SetUp wrote.
    EXPECT_EQ(test::readWholeFile(dir_.file("signed-out\\APP.EXE")), sample(30000, 7));
    EXPECT_EQ(readText(dir_.file("signed-out\\DOC\\README.TXT")), std::string(5000, 'r'));

    // A damaged volume of a signed package is caught. The signature covers
    // SETUP.EXE only; the volumes are vouched for by what SETUP.EXE says of
    // them, so a volume cut short must not pass.
    const std::string volumePath = dir_.file("signed\\" + lastVolume);
    Bytes volume = test::readWholeFile(volumePath);
    volume.resize(volume.size() / 2);
    test::writeWholeFile(volumePath, volume);
    run = orvanta("test " + arg(setup));
    EXPECT_EQ(run.status, 4) << run.out << run.err;
    EXPECT_NE(run.err.find(".CMP"), std::string::npos) << run.err;
}

// The sign command gets the path as one shell word, whatever it holds; a
// failing command fails the pack and leaves no package.
TEST_F(CliPackageTest, SignCommandQuotesThePathAndItsFailureLeavesNothing) {
    // The name holds a quote, spaces, a command substitution and a semicolon. Put into the command
    // without proper quoting, it would break the command apart or make the shell run the touch.
    const std::string folder = dir_.file("o'dd $(touch INJECTED) ;x");
    // The command uses {} twice, so both places must be filled. test -f succeeds just when the
    // path arrives as one word and the file already exists at that moment; printf then records
    // exactly what was received.
    Outcome run = orvanta("pack " + arg(dir_.file("package.toml")) + " -o " + arg(folder) +
                          " --stub " + arg(dir_.file("stub.exe")) + " --sign-command " +
                          quoted("test -f {} && printf '%s\\n' {} >" + arg(dir_.file("seen.txt"))));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(test::pathExists(dir_.file("INJECTED")));
    EXPECT_FALSE(test::pathExists(folder + "\\INJECTED"));
    // The command works on the file under its temporary name, with .orvanta-part at the end.
    // SETUP.EXE itself is there once pack has finished, so a failing command never leaves a file
    // under the final name that looks complete.
    EXPECT_EQ(readText(dir_.file("seen.txt")), native(folder + "\\SETUP.EXE.orvanta-part") + "\n");
    EXPECT_TRUE(test::pathExists(folder + "\\SETUP.EXE"));

    const std::string failed = dir_.file("failed");
    // A command that fails with a number of its own, which must come back in the message. Pack's
    // own status is still 1, whatever the command returned.
    run = orvanta("pack " + arg(dir_.file("package.toml")) + " -o " + arg(failed) + " --stub " +
                  arg(dir_.file("stub.exe")) + " --sign-command " + quoted("exit 3 {}"));
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("--sign-command failed on "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("(exit status 3); no package was left"), std::string::npos) << run.err;
    EXPECT_EQ(filesBelow(failed), std::vector<std::string>{});

    // Without {} the command could not know which file to sign. That is a mistake on the command
    // line and gives status 2, where the failed command above gave 1. The folder is the same, as
    // the failed run left no files in it.
    run = orvanta("pack " + arg(dir_.file("package.toml")) + " -o " + arg(failed) + " --stub " +
                  arg(dir_.file("stub.exe")) + " --sign-command true");
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("--sign-command: put {} where the path of SETUP.EXE goes"),
              std::string::npos)
        << run.err;
}

// Removes a volume from the middle of the package. As standard input is no terminal here, extract
// cannot ask for the disk and must end with a message that names the volume and the folder where
// it was looked for.
TEST_F(CliPackageTest, MissingVolumeWithoutATerminalNamesTheVolume) {
    const std::string setup = pack("pkg");
    platform::deleteFile(dir_.file("pkg\\DISK3.CMP"));
    const Outcome run = orvanta("extract " + arg(setup) + " -d " + arg(dir_.file("out")));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("volume DISK3.CMP is missing beside " + native(dir_.file("pkg"))),
              std::string::npos)
        << run.err;
}

TEST_F(CliPackageTest, CommandLineMistakesAreNamed) {
    // The status depends on what is wrong, not on where it was typed: a stub that does not exist
    // gives 2, a manifest that does not exist gives 1. An empty message is found in any output, so
    // for frobnicate the status alone is checked.
    const struct {
        std::string arguments;
        int status;
        std::string message;
    } cases[] = {
        {"pack", 2, "manifest is required"},
        {"extract", 2, "package is required"},
        {"frobnicate", 2, ""},
        {"pack " + arg(dir_.file("package.toml")) + " --define NOEQUALS --stub " +
             arg(dir_.file("stub.exe")),
         2, "--define NOEQUALS: give NAME=VALUE"},
        {"pack " + arg(dir_.file("package.toml")) + " --stub " + arg(dir_.file("nostub.exe")) +
             " -o " + arg(dir_.file("o")),
         2, "--stub " + native(dir_.file("nostub.exe")) + ": No such file or directory"},
        {"pack " + arg(dir_.file("missing.toml")) + " --stub " + arg(dir_.file("stub.exe")), 1,
         "missing.toml: cannot open the manifest"},
    };
    for (const auto &c : cases) {
        const Outcome run = orvanta(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments << ": " << run.err;
    }
}

TEST_F(CliPackageTest, StubComesFromTheOptionOrTheEnvironment) {
    const std::string manifest = arg(dir_.file("package.toml"));
    const std::string environment = "ORVANTA_STUB=" + arg(dir_.file("stub.exe"));
    // The variable names a usable stub while the option names none. The failure shows that the
    // option wins and that pack does not fall back to the variable when the option's file is
    // missing.
    Outcome run = orvanta("pack " + manifest + " -o " + arg(dir_.file("viaenv")) + " --stub " +
                              arg(dir_.file("no-such-stub")),
                          environment);
    EXPECT_EQ(run.status, 2) << "--stub comes first: " << run.err;
    EXPECT_NE(run.err.find("no-such-stub: No such file or directory"), std::string::npos);

    run = orvanta("pack " + manifest + " -o " + arg(dir_.file("viaenv")), environment);
    EXPECT_EQ(run.status, 0) << run.err;
    const Bytes stub = test::stubImage();
    const Bytes viaEnvironment = test::readWholeFile(dir_.file("viaenv\\SETUP.EXE"));
    // A package begins with the stub's bytes unchanged, so comparing the start of SETUP.EXE tells
    // which stub was used.
    EXPECT_TRUE(std::equal(stub.begin(), stub.end(), viaEnvironment.begin()));

    // No option, no variable, and no setup.exe beside the test build's tool.
    run = orvanta("pack " + manifest + " -o " + arg(dir_.file("nostub")), "ORVANTA_STUB=");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("no installer stub: give --stub PATH or set ORVANTA_STUB"),
              std::string::npos)
        << run.err;
    // The missing stub is noticed before the output folder is created.
    EXPECT_FALSE(test::pathExists(dir_.file("nostub")));

    // An installed tree: PREFIX/bin/orvanta finds PREFIX/share/orvanta/setup.exe.
    const std::string prefix = dir_.file("prefix");
    fs::create_directories(native(prefix + "\\bin"));
    fs::create_directories(native(prefix + "\\share\\orvanta"));
    // The program is copied and not linked, so that the place it runs from is really PREFIX/bin.
    // It looks for the stub relative to that place, and the build's own folder has none, as the
    // run above showed.
    fs::copy_file(ORVANTA_EXE, native(prefix + "\\bin\\orvanta"));
    test::PeShape installedShape;
    // This stub gets section sizes of its own, so that the comparison at the end speaks for the
    // file under share and not for the stub.exe used elsewhere in the test.
    installedShape.sectionSizes = {0x200, 0x400, 0x200};
    const Bytes installedStub = test::peImage(installedShape);
    test::writeWholeFile(prefix + "\\share\\orvanta\\setup.exe", installedStub);
    // The assignment replaces any ORVANTA_STUB the tests were started with; otherwise that stub
    // would be taken and the search beside the program would go untested.
    run = orvanta("pack " + manifest + " -o " + arg(dir_.file("installed")),
                  "ORVANTA_STUB=", native(prefix + "\\bin\\orvanta"));
    EXPECT_EQ(run.status, 0) << run.err;
    const Bytes installed = test::readWholeFile(dir_.file("installed\\SETUP.EXE"));
    EXPECT_TRUE(std::equal(installedStub.begin(), installedStub.end(), installed.begin()));
}

// --dry-run compresses, counts the volumes of the manifest's volumeSize and
// writes nothing; it needs no stub. Past 255 volumes it fails as pack would
// and names a volumeSize that fits.
TEST_F(CliPackageTest, DryRunCountsVolumesAndWritesNothing) {
    const std::string manifest = arg(dir_.file("package.toml"));
    // A real package supplies the numbers the dry run must report. Its volumes hold the compressed
    // data and nothing else, so the sum of their sizes is the compressed size.
    pack("real");
    const std::vector<std::string> volumes = filesBelow(dir_.file("real"));
    std::uintmax_t compressedSize = 0;
    for (const std::string &name : volumes)
        if (name != "SETUP.EXE")
            compressedSize += fs::file_size(native(dir_.file("real\\" + name)));
    const std::string compressed = std::to_string(compressedSize);
    const std::size_t volumeCount = volumes.size() - 1; // all but SETUP.EXE

    // The variable names a stub that does not exist. A real pack would stop at that, so success
    // shows that the dry run does not look for one.
    Outcome run = orvanta("pack " + manifest + " --dry-run -o " + arg(dir_.file("dry")),
                          "ORVANTA_STUB=" + arg(dir_.file("no-such-stub")));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(": 3 files, 35000 bytes, compressed to " + compressed +
                           " bytes: " + std::to_string(volumeCount) +
                           " volumes of 4096 bytes (nothing written)"),
              std::string::npos)
        << run.out;
    EXPECT_FALSE(test::pathExists(dir_.file("dry")));

    // 30 KB of varied bytes in volumes of 16 bytes: far more than 255.
    std::string text = readText(dir_.file("package.toml"));
    // 17 is the length of "volumeSize = 4096", so exactly that setting is replaced and the rest of
    // the manifest stays as it was.
    text.replace(text.find("volumeSize = 4096"), 17, "volumeSize = 16");
    test::writeWholeFile(dir_.file("tiny.toml"), text);
    run = orvanta("pack " + arg(dir_.file("tiny.toml")) + " -n -o " + arg(dir_.file("dry")));
    EXPECT_EQ(run.status, 1) << run.err;
    // Division rounded up: the smallest volume size with which 255 volumes hold everything. With
    // 25600 bytes it gives 25854 / 255 = 101, since 255 * 100 = 25500 falls short and 255 * 101 =
    // 25755 is enough.
    const std::uint64_t smallest = (std::stoull(compressed) + 254) / 255;
    EXPECT_NE(run.err.find("more than the 255 a package can have; a volumeSize of at least " +
                           std::to_string(smallest) + " bytes fits"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(test::pathExists(dir_.file("dry")));
}

// Without a release date in the manifest, SOURCE_DATE_EPOCH dates SETUP.EXE,
// every volume and so every installed file; the same value gives the same
// bytes. A value that is no number of seconds is refused before anything is
// written.
TEST_F(CliPackageTest, SourceDateEpochDatesAPackageWithoutRelease) {
    std::string text = readText(dir_.file("package.toml"));
    // Removes the whole line with its newline, so that the manifest has no release date and pack
    // must turn to the variable.
    text.erase(text.find("release = "), std::string("release = 2023-11-12T13:14:16\n").size());
    test::writeWholeFile(dir_.file("undated.toml"), text);
    const std::string manifest = arg(dir_.file("undated.toml"));
    const std::string stub = " --stub " + arg(dir_.file("stub.exe"));
    // An odd second on purpose: a DOS time counts in steps of two seconds, so 21 is stored as 10
    // and reads back as 20.
    const std::string epoch = "SOURCE_DATE_EPOCH=1700000001"; // 2023-11-14 22:13:21 UTC
    for (const char *folder : {"one", "two"}) {
        const Outcome run =
            orvanta("pack " + manifest + stub + " -o " + arg(dir_.file(folder)), epoch);
        ASSERT_EQ(run.status, 0) << run.err;
    }
    const std::vector<std::string> files = filesBelow(dir_.file("one"));
    ASSERT_EQ(files, filesBelow(dir_.file("two")));
    // High word: 2023 - 1980 = 43, month 11, day 14. Low word: hour 22, minute 13, and 21 / 2 = 10
    // for the seconds.
    const std::uint32_t expected =
        ((43u << 9 | 11u << 5 | 14u) << 16) | (22u << 11 | 13u << 5 | 10u);
    // Both the content and the date are compared for SETUP.EXE and for each volume. A time of day
    // or an unstable order that got into the package would make the two builds differ.
    for (const std::string &name : files) {
        EXPECT_EQ(test::readWholeFile(dir_.file("one\\" + name)),
                  test::readWholeFile(dir_.file("two\\" + name)))
            << name;
        EXPECT_EQ(static_cast<std::uint32_t>(test::fileDosDateTime(dir_.file("one\\" + name))),
                  expected)
            << name;
    }
    Outcome run = orvanta("list " + arg(dir_.file("one\\SETUP.EXE")));
    // The listing shows :20 for the given :21, because the date is read back from the two-second
    // steps.
    EXPECT_NE(run.out.find("date            2023-11-14T22:13:20"), std::string::npos) << run.out;

    run = orvanta("pack " + manifest + stub + " -o " + arg(dir_.file("bad")),
                  "SOURCE_DATE_EPOCH=yesterday");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("SOURCE_DATE_EPOCH: \"yesterday\" is not a number of seconds"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(test::pathExists(dir_.file("bad")));
}

TEST_F(CliPackageTest, ManifestErrorsNameFileLineAndKey) {
    // The bytes D0 96 are the UTF-8 form of U+0416, a Cyrillic letter that Windows-1252 does not
    // have. The text stands on the third line, in the table texts under the key title, which gives
    // the :3: and the texts.title in the message.
    test::writeWholeFile(dir_.file("bad.toml"),
                         std::string("name = \"X\"\n[texts]\ntitle = \"\xD0\x96\"\n"));
    const Outcome run = orvanta("pack " + arg(dir_.file("bad.toml")) + " --stub " +
                                arg(dir_.file("stub.exe")) + " -o " + arg(dir_.file("o")));
    EXPECT_EQ(run.status, 1);
    // The whole of stderr is compared, so a second message or a change in wording fails here as
    // well.
    EXPECT_EQ(run.err, "orvanta: " + native(dir_.file("bad.toml")) +
                           ":3: texts.title: the character U+0416 \"\xD0\x96\" cannot be stored "
                           "in Windows-1252\n");
    EXPECT_FALSE(test::pathExists(dir_.file("o")));
}

// A user's slips on the command line, in a manifest and with folders: the
// status, and the line, key or file the one line on stderr names.
TEST_F(CliPackageTest, UserMistakesNameTheLineKeyOrFile) {
    const std::string setup = pack("pkg");
    test::writeWholeFile(dir_.file("a-file"), std::string("not a folder"));
    fs::create_directories(native(dir_.file("a-folder")));
    fs::create_directories(native(dir_.file("looping\\inner")));
    // The link's target is relative to the folder it lies in: .. from looping/inner is looping.
    // Walking the tree would therefore go from looping to inner to back and into looping again
    // without end.
    fs::create_directory_symlink("..", native(dir_.file("looping\\inner\\back")));
    const std::string stub = " --stub " + arg(dir_.file("stub.exe"));
    const std::string manifest = dir_.file("mistake.toml");
    // A case either gives its arguments directly or gives a manifest, and then the loop builds the
    // pack command for it. The :N: in a message counts the lines of manifestText from 1, so adding
    // a line to one of these texts shifts the number expected.
    const struct {
        const char *what;
        std::string manifestText; // written to mistake.toml when not empty
        std::string arguments;
        int status;
        std::string message; // on stderr, or on stdout for status 0
    } cases[] = {
        {"misspelt command", "", "lsit " + arg(setup), 2,
         "orvanta: unknown command 'lsit'; did you mean 'list'? (see orvanta help)"},
        {"misspelt subcommand", "", "lzhuf decdoe x y", 2,
         "orvanta: unknown command 'decdoe'; did you mean 'decode'? (see orvanta help lzhuf)"},
        {"unknown option", "", "test --bogus " + arg(setup), 2, "orvanta: test: "},
        {"misspelt option of list", "", "list --jsno " + arg(setup), 2,
         "orvanta: list: unknown option '--jsno'; did you mean '--json'? (see orvanta help list)"},
        {"misspelt option of extract", "",
         "extract --froce " + arg(setup) + " -d " + arg(dir_.file("made")), 2,
         "orvanta: extract: unknown option '--froce'; did you mean '--force'?"},
        {"empty folder for extract", "", "extract " + arg(setup) + " -d ''", 2,
         "an empty folder name; leave -d out for the default folder"},
        {"quiet and verbose", "", "extract -q -v " + arg(setup) + " -d " + arg(dir_.file("made")),
         2, "orvanta: extract: "},
        {"help for a command", "", "help extract", 0, "Usage: orvanta extract"},
        {"help for no such command", "", "help frob", 2, "orvanta: unknown command 'frob'"},
        {"list of a folder", "", "list " + arg(dir_.file("a-folder")), 1,
         native(dir_.file("a-folder")) + ": cannot open (Is a directory)"},
        {"manifest is a folder", "", "pack " + arg(dir_.file("a-folder")) + " --dry-run", 1,
         native(dir_.file("a-folder")) + ": cannot open the manifest (Is a directory)"},
        {"misspelt key", "name = \"X\"\nvolumSize = 4096\n[[files]]\nsource = \"APP.EXE\"\n", "", 1,
         ":2: volumSize: unknown key; did you mean 'volumeSize'?"},
        {"folder names a file", "name = \"X\"\n[[files]]\nfolder = \"readme.txt\"\n", "", 1,
         ":3: files.folder: " + native(dir_.file("readme.txt")) +
             " is a file, not a folder; give it as source = \"readme.txt\""},
        {"source and folder",
         "name = \"X\"\n[[files]]\nsource = \"APP.EXE\"\nfolder = \"a-folder\"\n", "", 1,
         ":4: files.folder: this entry gives source too (line 3)"},
        {"backslash in source", "name = \"X\"\n[[files]]\nsource = \"sub\\\\APP.EXE\"\n", "", 1,
         ":3: files.source: cannot find " + native(dir_.path()) + "/sub\\APP.EXE" +
             " (No such file or directory); write / between folders, and give the folder it goes "
             "to in subdir"},
        {"backslash in a pattern",
         "name = \"X\"\n[[files]]\nfolder = \"a-folder\"\nexclude = [\"a\\\\b\"]\n", "", 1,
         ":4: files.exclude: \"a\\b\" holds a backslash; write / between levels"},
        {"link loop in a folder", "name = \"X\"\n[[files]]\nfolder = \"looping\"\n", "", 1,
         ":3: files.folder: symbolic-link loop: " + native(dir_.file("looping\\inner\\back")) +
             " leads back to " + native(dir_.file("looping")) +
             "; leave it out with exclude = [\"inner/back\"]"},
        {"quiet and verbose", "", "pack -q -v --dry-run " + arg(dir_.file("package.toml")), 2,
         "orvanta: pack: "},
        {"pack into a file", "",
         "pack " + arg(dir_.file("package.toml")) + stub + " -o " + arg(dir_.file("a-file")), 1,
         native(dir_.file("a-file")) + ": cannot create the folder (Not a directory)"},
        {"extract into a file", "", "extract " + arg(setup) + " -d " + arg(dir_.file("a-file")), 1,
         native(dir_.file("a-file")) + ": cannot create the folder (Not a directory)"},
        {"extract below a file", "",
         "extract " + arg(setup) + " -d " + arg(dir_.file("a-file\\sub")), 1,
         native(dir_.file("a-file\\sub")) + ": cannot create the folder (Not a directory)"},
        {"device name in name", "name = \"X\"\n\n[[files]]\nsource = \"APP.EXE\"\nname = \"NUL\"\n",
         "", 1, ":5: files.name: "},
        {"device name in subdir",
         "name = \"X\"\n[[files]]\nsource = \"APP.EXE\"\n\nsubdir = \"a/COM1\"\n", "", 1,
         ":5: files.subdir: "},
        {"default text too long", "name = \"" + std::string(250, 'n') + "\"\n", "", 1,
         ":1: name: too long for the text texts."},
        {"program folder leading outside",
         "name = \"X\"\n[texts]\ndefaultFolder = '..\\..\\..\\Startup'\n[[files]]\n"
         "source = \"APP.EXE\"\n",
         "", 1,
         ":3: texts.defaultFolder: \"..\\..\\..\\Startup\" leads outside the Start menu's "
         "Programs folder"},
        {"default directory with a colon", "name = \"X\"\n[texts]\ndefaultDirectory = 'C:\\a:b'\n",
         "", 1,
         ":3: texts.defaultDirectory: \"C:\\a:b\" holds \":\", which Windows allows in no name"},
        {"name making a directory with a colon", "name = \"Tools: v2\"\n", "", 1,
         ":1: name: makes texts.defaultDirectory \"C:\\Tools: v2\", which holds \":\", which "
         "Windows allows in no name; change the name or give texts.defaultDirectory"},
        {"device name as the name", "name = \"CON\"\n", "", 1,
         ":1: name: makes texts.defaultDirectory \"C:\\CON\", which has the level \"CON\", a "
         "device name on Windows"},
        {"parent folder as the name", "name = \"..\"\n", "", 1,
         ":1: name: makes texts.defaultDirectory \"C:\\..\", which has a level \"..\""},
        {"quoted date", "name = \"X\"\nrelease = \"2024-05-01\"\n[[files]]\nsource = \"APP.EXE\"\n",
         "", 1, ":2: release: \"2024-05-01\" is a string; a date is written without quotes"},
        {"no files", "name = \"X\"\n", "", 1, "mistake.toml: the package has no files"},
        {"volume size too small",
         "name = \"X\"\nvolumeSize = 16\n[[files]]\nsource = \"APP.EXE\"\n", "", 1,
         "volumes of 16 bytes are more than the 255 a package can have; a volumeSize of at "
         "least "},
    };
    for (const auto &c : cases) {
        std::string arguments = c.arguments;
        if (!c.manifestText.empty()) {
            test::writeWholeFile(manifest, c.manifestText);
            // The output folder has two levels that do not exist, so the check at the end of the
            // loop finds a parent folder left behind as well as the folder itself. The cases that
            // extract to "made" use the same check.
            arguments = "pack " + arg(manifest) + stub + " -o " + arg(dir_.file("made\\out"));
        }
        const Outcome run = orvanta(arguments);
        EXPECT_EQ(run.status, c.status) << c.what << ": " << run.err;
        // Help that was asked for goes to stdout with status 0; a complaint goes to stderr.
        const std::string &shown = c.status == 0 ? run.out : run.err;
        EXPECT_NE(shown.find(c.message), std::string::npos) << c.what << ": " << shown;
        // A failure is one line that begins with the program's name, however deep the mistake was
        // found. Text ahead of it, or a second line, fails the case.
        if (c.status != 0) {
            EXPECT_EQ(run.err.rfind("orvanta: ", 0), 0u) << c.what << ": " << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.what << run.err;
        }
        // Nothing is left of a package that was not made, not even its folder.
        EXPECT_FALSE(test::pathExists(dir_.file("made"))) << c.what;
    }
}

// A tree with two names that differ only in letter case is refused with the
// exclude that resolves it; with that exclude it packs, the dry run lists
// what the folder entry takes and leaves out, and the package holds the
// file that was kept.
TEST_F(CliPackageTest, ACaseCollisionResolvedByAnExcludePacksAndLists) {
    fs::create_directories(native(dir_.file("tree\\html")));
    // These two files exist side by side just on a file system that tells letter case apart. Their
    // contents differ, so the extracted file shows at the end which of them was packed.
    test::writeWholeFile(dir_.file("tree\\html\\index.html"), std::string("lower"));
    test::writeWholeFile(dir_.file("tree\\html\\Index.html"), std::string("upper"));
    test::writeWholeFile(dir_.file("tree\\a.txt"), std::string("a"));
    test::writeWholeFile(dir_.file("tree\\notes.bak"), std::string("b"));
    const std::string manifest = dir_.file("tree.toml");
    const std::string text = "name = \"Tree\"\n[[files]]\nfolder = \"tree\"\nsubdir = \"DOC\"\n";
    test::writeWholeFile(manifest, text);
    const std::string stub = " --stub " + arg(dir_.file("stub.exe"));
    Outcome run = orvanta("pack " + arg(manifest) + stub + " -o " + arg(dir_.file("out")));
    EXPECT_EQ(run.status, 1);
    // The message shows the installed path in capitals, as both names come to the same one there.
    // The pattern it offers is relative to the folder entry, html/Index.html and not
    // tree/html/Index.html, and can be copied into the manifest as it stands; the next step does
    // so.
    EXPECT_EQ(run.err, "orvanta: " + native(manifest) +
                           ":3: files.folder: " + native(dir_.file("tree\\html\\index.html")) +
                           " and " + native(dir_.file("tree\\html\\Index.html")) +
                           " would both be installed as DOC\\HTML\\INDEX.HTML; leave one out "
                           "with exclude = [\"html/Index.html\"]\n");
    EXPECT_FALSE(test::pathExists(dir_.file("out")));

    test::writeWholeFile(manifest, text + "exclude = [\"html/Index.html\", \"*.bak\",\n"
                                          "           \"*.pyx\"]\n");
    run = orvanta("pack " + arg(manifest) + " --dry-run -v");
    EXPECT_EQ(run.status, 0) << run.err;
    // Cuts the output before the summary line, which begins with the manifest's path and a colon,
    // and compares the rest exactly. Each file left out names the pattern that matched it, and the
    // files of a folder come before those of its subfolders.
    EXPECT_EQ(run.out.substr(0, run.out.find("\n" + native(manifest) + ": ")),
              native(manifest) + ":3: folder " + native(dir_.file("tree")) +
                  ": takes 2 files, leaves out 2 files\n"
                  "  + a.txt\n"
                  "  - notes.bak (exclude \"*.bak\")\n"
                  "  - html/Index.html (exclude \"html/Index.html\")\n"
                  "  + html/index.html");
    // A pattern without a match is a warning and not an error, since the package can still be
    // made; the status above is 0.
    EXPECT_EQ(run.err, "orvanta: warning: " + native(manifest) +
                           ":6: files.exclude: \"*.pyx\" matches nothing in " +
                           native(dir_.file("tree")) + "\n");
    run = orvanta("pack " + arg(manifest) + " --dry-run");
    // Without -v the summary follows the folder's line directly, so the + and - lines must be
    // absent.
    EXPECT_NE(run.out.find(":3: folder " + native(dir_.file("tree")) +
                           ": takes 2 files, leaves out 2 files\n" + native(manifest) + ": "),
              std::string::npos)
        << run.out;

    run = orvanta("pack -q " + arg(manifest) + stub + " -o " + arg(dir_.file("out")));
    ASSERT_EQ(run.status, 0) << run.err;
    run = orvanta("list " + arg(dir_.file("out\\SETUP.EXE")));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("DOC\\a.txt\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("DOC\\html\\index.html\n"), std::string::npos) << run.out;
    // find compares letter case, so the index.html that was kept does not match this name.
    EXPECT_EQ(run.out.find("Index.html"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("notes.bak"), std::string::npos) << run.out;
    run = orvanta("extract " + arg(dir_.file("out\\SETUP.EXE")) + " -d " + arg(dir_.file("inst")));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(filesBelow(dir_.file("inst")),
              (std::vector<std::string>{"DOC/a.txt", "DOC/html/index.html"}));
    // The content tells which of the two files was packed; on its own, the name in the listing
    // could be that of the wrong one.
    EXPECT_EQ(readText(dir_.file("inst\\DOC\\html\\index.html")), "lower");
}

// folder = "." packed into the manifest's own folder, twice: the second
// package does not hold the first, and a note says what was left out.
TEST_F(CliPackageTest, PackingItsOwnFolderLeavesOutThePackagePackWrites) {
    const std::string here = dir_.file("here");
    fs::create_directories(native(here));
    test::writeWholeFile(here + "\\hello.txt", std::string("hello"));
    const std::string manifest = here + "\\package.toml";
    test::writeWholeFile(manifest, std::string("name = \"Here\"\n[[files]]\nfolder = \".\"\n"));
    const std::string stub = " --stub " + arg(dir_.file("stub.exe"));
    // The first round finds no package and says nothing. The second finds DISK1.CMP and SETUP.EXE
    // from the first and must leave them out, or the package would grow by its predecessor with
    // each run.
    for (int round = 0; round < 2; ++round) {
        const Outcome run = orvanta("pack " + arg(manifest) + stub + " -o " + arg(here));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, round == 0 ? std::string()
                                      : "orvanta: note: " + native(manifest) +
                                            ":3: files.folder: leaves out what pack writes: "
                                            "DISK1.CMP, SETUP.EXE\n");
    }
    Outcome run = orvanta("list --json " + arg(here + "\\SETUP.EXE"));
    EXPECT_NE(run.out.find("\"name\": \"hello.txt\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"name\": \"package.toml\""), std::string::npos) << run.out;
    std::size_t rows = 0;
    // Each row of the JSON listing has one offset, so counting that key counts the rows. Two are
    // expected, hello.txt and the manifest itself, which lies in the packed folder like any other
    // file.
    for (std::size_t at = run.out.find("\"offset\": "); at != std::string::npos;
         at = run.out.find("\"offset\": ", at + 1))
        ++rows;
    EXPECT_EQ(rows, 2u) << run.out;

    // An output folder inside the packed folder is left out whole; -q keeps
    // the note quiet.
    ASSERT_EQ(orvanta("pack " + arg(manifest) + stub + " -o " + arg(here + "\\out")).status, 0);
    run = orvanta("pack " + arg(manifest) + stub + " -o " + arg(here + "\\out"));
    // By now the folder out exists from the run before. The note names it once with a closing
    // slash and does not list the files in it.
    EXPECT_NE(run.err.find(":3: files.folder: leaves out what pack writes: out/\n"),
              std::string::npos)
        << run.err;
    run = orvanta("pack -q " + arg(manifest) + stub + " -o " + arg(here + "\\out"));
    EXPECT_EQ(run.status, 0) << run.err;
    // With -q the note is gone too, so stderr is empty, while the package is made as before.
    EXPECT_EQ(run.err, "");
}

TEST_F(CliPackageTest, ExtractCountsFilesWrittenAndKept) {
    const std::string setup = pack("pkg");
    const std::string target = dir_.file("inst");
    // Into an empty target all three files are written, the one with overwrite = false among them:
    // that setting protects just a file that is already there. So the word kept must not appear.
    Outcome run = orvanta("extract -v " + arg(setup) + " -d " + arg(target));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(native(target + "\\DOC\\README.TXT") + "\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(": 3 files written from "), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("kept"), std::string::npos) << run.out;

    // Quiet mode does not print the file names, not even for the file that is kept on this second
    // run.
    run = orvanta("extract -q " + arg(setup) + " -d " + arg(target));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find("README.TXT"), std::string::npos) << run.out;

    // -v lists the rows in the package's order, as list does, and names the
    // one kept.
    run = orvanta("extract -v " + arg(setup) + " -d " + arg(target));
    ASSERT_EQ(run.status, 0) << run.err;
    // The exact output fixes the order as well: README.TXT comes before empty.dat, as in the
    // manifest, where a sorted list would have DOC\EMPTY first. APP.EXE and the empty file are
    // written again, which makes 2; README.TXT is the 1 kept.
    EXPECT_EQ(run.out, native(target + "\\APP.EXE") + "\n" + native(target + "\\DOC\\README.TXT") +
                           " (kept: it exists and the package says not to replace it)\n" +
                           native(target + "\\DOC\\EMPTY\\empty.dat") + "\n" + native(target) +
                           ": 2 files written from " + native(setup) +
                           ", 1 kept because it exists and the package says not to replace "
                           "it; --force replaces it\n");
    EXPECT_NE(run.out.find(": 2 files written from " + native(setup) +
                           ", 1 kept because it exists and the package says not to replace "
                           "it; --force replaces it\n"),
              std::string::npos)
        << run.out;
}

// A default directory that Windows would refuse is a warning of test; the
// installer shows it for editing, so the package still installs.
TEST_F(CliPackageTest, TestWarnsOfADefaultDirectoryWindowsRefuses) {
    const std::string setup = pack("pkg");
    // Both texts have 11 characters, so the edit moves nothing and the offsets in the file stay
    // right. The manifest gives no default directory, so the one searched for comes from its name,
    // Cli Test. A failed ASSERT leaves just the lambda; the test then runs on with the file
    // unchanged.
    editSetup(setup, [](Bytes &b) {
        const std::string from = "C:\\Cli Test", to = "C:\\Cli|Test";
        const auto at = std::search(b.begin(), b.end(), from.begin(), from.end());
        ASSERT_NE(at, b.end());
        std::copy(to.begin(), to.end(), at);
    });
    const Outcome run = orvanta("test " + arg(setup));
    EXPECT_EQ(run.status, 0) << run.err;
    // The warning is part of the report on stdout and the status stays 0: the package is not
    // damaged, and a script that looks at the status must not reject it.
    EXPECT_NE(run.out.find("warning: the default directory \"C:\\Cli|Test\" holds \"|\", which "
                           "Windows allows in no name\n"),
              std::string::npos)
        << run.out;
}

// One rule for "1 file" and "2 files" in every command's closing line.
TEST_F(CliPackageTest, CountsOfOneAreSingular) {
    // One file of 5000 equal bytes compresses so far that a single volume holds it, which gives a
    // count of one for files and for volumes.
    test::writeWholeFile(dir_.file("one.toml"),
                         std::string("name = \"One\"\n[[files]]\nsource = \"readme.txt\"\n"));
    Outcome run = orvanta("pack " + arg(dir_.file("one.toml")) + " -o " + arg(dir_.file("one")) +
                          " --stub " + arg(dir_.file("stub.exe")));
    ASSERT_EQ(run.status, 0) << run.err;
    // The comma right after file and, in the next check, the newline right after volume make sure
    // that no plural s follows.
    EXPECT_NE(run.out.find(": 1 file, 5000 bytes, compressed to "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" bytes in 1 volume\n"), std::string::npos) << run.out;
    const std::string setup = dir_.file("one\\SETUP.EXE");
    run = orvanta("test " + arg(setup));
    EXPECT_NE(run.out.find(": 1 file, 5000 bytes, "), std::string::npos) << run.out;
    run = orvanta("extract " + arg(setup) + " -d " + arg(dir_.file("one-out")));
    EXPECT_NE(run.out.find(": 1 file written from "), std::string::npos) << run.out;
}

// Volumes copied in another letter case (from a CD mounted on Linux) are
// found as Windows finds them; two candidates that differ only in case are
// named instead of either being guessed.
TEST_F(CliPackageTest, VolumesInAnotherCaseAreFound) {
    const std::string setup = pack("pkg");
    std::vector<std::string> volumes;
    for (const std::string &name : filesBelow(dir_.file("pkg")))
        if (name != "SETUP.EXE")
            volumes.push_back(name);
    // The second half of the test needs a disk2.cmp to copy, so a package with a single volume
    // would make it pointless.
    ASSERT_GE(volumes.size(), 2u);
    for (const std::string &name : volumes) {
        std::string lower = name;
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values, which a plain char can hold.
        for (char &c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // After this no volume has the name recorded in the package, so each must be found by a
        // comparison that ignores letter case.
        fs::rename(native(dir_.file("pkg\\" + name)), native(dir_.file("pkg\\" + lower)));
    }
    Outcome run = orvanta("test " + arg(setup));
    EXPECT_EQ(run.status, 0) << run.err;
    run = orvanta("extract " + arg(setup) + " -d " + arg(dir_.file("out")));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test::readWholeFile(dir_.file("out\\APP.EXE")), sample(30000, 7));

    // Now Disk2.CMP lies beside disk2.cmp and neither is spelled DISK2.CMP, so no exact match can
    // settle the choice. The two copies have the same content here, but the program must refuse
    // all the same and name both.
    fs::copy_file(native(dir_.file("pkg\\disk2.cmp")), native(dir_.file("pkg\\Disk2.CMP")));
    for (const std::string &command :
         {std::string("test "), "extract -d " + arg(dir_.file("clash-out")) + " "}) {
        run = orvanta(command + arg(setup));
        EXPECT_EQ(run.status, 1) << command << run.err;
        // The message gives the path it looked for first and then both candidates, so the user can
        // see which file to rename or remove.
        EXPECT_NE(run.err.find(native(dir_.file("pkg\\DISK2.CMP")) +
                               ": not there under that name, and Disk2.CMP and disk2.cmp differ "
                               "from it only in letter case"),
                  std::string::npos)
            << command << run.err;
        // The clash is found before anything is created, so extract leaves no output folder; for
        // test the check holds because it writes none.
        EXPECT_FALSE(test::pathExists(dir_.file("clash-out"))) << command;
    }
}

} // namespace
} // namespace orvanta
