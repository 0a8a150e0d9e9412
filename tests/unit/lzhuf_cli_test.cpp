// `orvanta lzhuf encode/decode` driven as a child process: exit statuses,
// error lines, and that OUT is either complete or untouched.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "test_support.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace orvanta {
namespace {

using Bytes = std::vector<std::uint8_t>;

#if defined(ORVANTA_EXE) && !defined(_WIN32)

// What one child run left behind. A status of -1 means that there was no normal exit, and no real
// exit status (0 to 255) can equal it.
struct ToolRun {
    int status = -1;
    std::string err;
};

// The test helpers build paths with backslashes, but the shell and std::filesystem need the host's
// form, so paths are converted here before they leave the test.
std::string native(const std::string &path) {
    return platform::toNativePath(path);
}

// Makes one shell word of the text. Nothing can be escaped between single quotes, so an apostrophe
// closes them, adds an escaped one and opens them again: it's becomes 'it'\''s'.
std::string quoted(const std::string &text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Puts arguments into the command line unchanged, so that one string can carry several options;
// callers must quote the paths in it themselves.
ToolRun runTool(const test::TempDir &dir, const std::string &arguments) {
    const std::string errFile = dir.file("stderr.txt");
    const std::string command = quoted(ORVANTA_EXE) + " lzhuf " + arguments + " 2>" +
                                quoted(native(errFile)) + " >/dev/null";
    const int raw = std::system(command.c_str());
    ToolRun run;
    // std::system returns a wait status, not the exit status: on Linux an exit status of 4 arrives
    // as 1024, so the macros have to take it apart.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    const Bytes err = test::readWholeFile(errFile);
    run.err.assign(err.begin(), err.end());
    return run;
}

// Lists only the top level of the directory, which is enough because the tests that call this
// place OUT directly in it.
bool partFilesLeft(const test::TempDir &dir) {
    for (const auto &entry : std::filesystem::directory_iterator(native(dir.path())))
        if (entry.path().string().find(".orvanta-part") != std::string::npos)
            return true;
    return false;
}

// Builds the same text on each call. The size is tested before a line is added, so the result ends
// with a whole line and may pass 200000 bytes slightly.
Bytes sampleText() {
    std::string text;
    for (int i = 0; text.size() < 200000; ++i)
        text += "line " + std::to_string(i % 977) + " of the sample, " +
                std::to_string((i * 7919) % 131) + "\n";
    return Bytes(text.begin(), text.end());
}

TEST(LzhufCli, EncodeThenDecodeRestoresTheFile) {
    test::TempDir dir;
    const Bytes input = sampleText();
    test::writeWholeFile(dir.file("in.txt"), input);

    // The option goes behind OUT and so brings its own leading space. The second round writes over
    // the files of the first, which also covers an OUT that already exists.
    for (const char *level : {"", " --fast"}) {
        SCOPED_TRACE(level);
        ToolRun run = runTool(dir, "encode " + quoted(native(dir.file("in.txt"))) + " " +
                                       quoted(native(dir.file("in.lz"))) + level);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        // Guards against an encoder that merely stores its input, which the round trip below would
        // not notice.
        EXPECT_LT(test::readWholeFile(dir.file("in.lz")).size(), input.size() / 2);

        run = runTool(dir, "decode " + quoted(native(dir.file("in.lz"))) + " " +
                               quoted(native(dir.file("out.txt"))) + " --size " +
                               std::to_string(input.size()));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(test::readWholeFile(dir.file("out.txt")) == input);
        EXPECT_FALSE(partFilesLeft(dir));
    }
}

TEST(LzhufCli, DecodeWritesExactlyTheSizeOrNothing) {
    const std::string overrun = native(test::testDataPath("lzhuf\\overrun.lz")); // "x" + 60 more
    const std::string words = native(test::testDataPath("lzhuf\\words_lazy.lz"));
    const std::string truncated = native(test::testDataPath("lzhuf\\truncated.lz"));
    const Bytes wordsOut = test::readWholeFile(test::testDataPath("lzhuf\\words_lazy.out"));
    const Bytes truncatedOut = test::readWholeFile(test::testDataPath("lzhuf\\truncated.out"));
    const Bytes previous = {'o', 'l', 'd'};

    const struct {
        const char *what;
        const char *command;
        std::string input;
        const char *options;
        int status;
        Bytes expected;         // the content of OUT afterwards
        const char *errorNames; // what the error line must mention
    } cases[] = {
        {"a last match past the size is cut off",
         "decode",
         overrun,
         "--size 2",
         0,
         {'x', 'x'},
         nullptr},
        {"a complete stream", "decode", words, "--size 729591", 0, wordsOut, nullptr},
        {"a stream that runs out leaves OUT as it was", "decode", truncated, "--size 40000", 4,
         previous, "truncated.lz"},
        {"unless a short stream is allowed", "decode", truncated, "--size 40000 --allow-short", 0,
         Bytes(truncatedOut.begin(), truncatedOut.begin() + 40000), nullptr},
        {"a missing input", "decode", overrun + ".missing", "--size 2", 1, previous,
         "overrun.lz.missing"},
        {"a size out of range", "decode", overrun, "--size -1", 2, previous, "--size"},
        {"a missing input to encode", "encode", overrun + ".missing", "", 1, previous,
         "overrun.lz.missing"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const std::string out = dir.file("out.bin");
        // OUT starts with known content, so a failing case can show that it was left alone and not
        // emptied or removed.
        test::writeWholeFile(out, previous);
        const ToolRun run = runTool(dir, std::string(c.command) + " " + quoted(c.input) + " " +
                                             quoted(native(out)) + " " + c.options);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_TRUE(test::readWholeFile(out) == c.expected);
        EXPECT_FALSE(partFilesLeft(dir));
        if (c.errorNames) {
            EXPECT_EQ(run.err.rfind("orvanta: ", 0), 0u) << run.err;
            EXPECT_NE(run.err.find(c.errorNames), std::string::npos) << run.err;
            // The first newline must also be the last character. For empty text both sides would
            // be npos, so it is the prefix check above that rules out a missing message.
            EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
        } else {
            EXPECT_EQ(run.err, "");
        }
    }
}

// The parent folder does not exist, so creating OUT fails although the input is readable; the
// message must hold the path just as the command line gave it.
TEST(LzhufCli, AnOutputThatCannotBeCreatedIsNamed) {
    test::TempDir dir;
    test::writeWholeFile(dir.file("in.txt"), std::string("some text"));
    const std::string out = native(dir.file("no such folder\\out.lz"));
    const ToolRun run =
        runTool(dir, "encode " + quoted(native(dir.file("in.txt"))) + " " + quoted(out));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(out), std::string::npos) << run.err;
}

#else

// Stands in where ORVANTA_EXE is not defined or the host is Windows, so that the run reports a
// skip and not a missing suite.
TEST(LzhufCli, RunsOnlyWhereTheToolIsANativeChildProcess) {
    GTEST_SKIP() << "the Windows build tests the codec through lzhuf_test";
}

#endif

} // namespace
} // namespace orvanta
