/*
 * Opens volume 1 of a package through a VolumeReader that talks to a TerminalHost, and checks
 * which words reach standard error and in what order. The descriptor wrappers hide the POSIX and
 * Windows spellings from StdinFrom, which puts a file of prepared answers in place of descriptor
 * 0. The test runs once with a wrong volume in the scratch directory and once with none. Both runs
 * end in a cancel, so the open must fail and keepGoing must drop to 0.
 */
#include "cli/terminal_host.h"

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "engine_package.h"
#include "platform/platform.h"
#include "test_support.h"

namespace orvanta {
namespace {

#ifdef _WIN32
int dupFd(int fd) {
    return _dup(fd);
}
int dup2Fd(int from, int to) {
    return _dup2(from, to);
}
int openRead(const std::string &path) {
    // Binary mode hands over the answer bytes as written, without the newline translation of text
    // mode.
    return _open(path.c_str(), _O_RDONLY | _O_BINARY);
}
int closeFd(int fd) {
    return _close(fd);
}
#else
int dupFd(int fd) {
    return dup(fd);
}
int dup2Fd(int from, int to) {
    return dup2(from, to);
}
int openRead(const std::string &path) {
    return open(path.c_str(), O_RDONLY);
}
int closeFd(int fd) {
    return close(fd);
}
#endif

// Standard input reads the given lines while it lives.
class StdinFrom {
public:
    // Descriptor 0 is duplicated before it is replaced, since the copy in saved_ is the
    // destructor's only way back. Once dup2Fd has run, descriptor 0 refers to the answers file by
    // itself, so fd can be closed at once.
    StdinFrom(const test::TempDir &dir, const std::string &lines) {
        const std::string path = dir.file("answers.txt");
        test::writeWholeFile(path, lines);
        saved_ = dupFd(0);
        const int fd = openRead(platform::toNativePath(path));
        EXPECT_GE(fd, 0);
        dup2Fd(fd, 0);
        closeFd(fd);
    }
    ~StdinFrom() {
        dup2Fd(saved_, 0);
        closeFd(saved_);
        // The end-of-file and error flags belong to the C stream, not to the descriptor. Left set,
        // they would carry over into the next case's reads.
        std::clearerr(stdin);
    }
    StdinFrom(const StdinFrom &) = delete;
    StdinFrom &operator=(const StdinFrom &) = delete;

private:
    int saved_ = -1;
};

// The volume asked for is missing, or there but not the package's: the
// terminal says which before the package's own text, and says nothing of a
// file that is not there when it is.
TEST(TerminalHostTest, AVolumeIsNamedMissingOrDifferingBeforeThePackagesText) {
    const struct {
        const char *name;
        bool present;
        std::vector<std::string> inOrder; // each found after the one before
        const char *absent;
    } cases[] = {
        {"present but wrong",
         true,
         {"DISK1.CMP differs from the package's record", test::WRONG_DISK,
          "DISK1.CMP differs from the package's record", "Please insert disk #1 [OK/Cancel]"},
         "is not there"},
        {"missing",
         false,
         {"DISK1.CMP is not there", "Please insert disk #1 [OK/Cancel]"},
         "differs"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        SetupData data;
        test::setEngineTexts(data);
        data.texts[TEXT_OK] = "OK";
        data.texts[TEXT_CANCEL] = "Cancel";
        data.volumeCount = 1;
        InstallState state;
        state.okCancelLabels = {"OK", "Cancel"};
        // TempDir's path ends without a separator, so one is added for the setup directory.
        state.setupDir = dir.path() + "\\";
        // Starts at 1 so that the 0 checked below can only come from the cancel.
        state.keepGoing = 1;
        if (c.present) {
            test::writeWholeFile(volumePath(state.setupDir, 1), "not the package's volume");
            data.integrity.state = RecordState::Present;
            data.integrity.volumes.assign(1, VolumeDigest{1, {}}); // the length is wrong
        }
        // OK to the wrong-disk message, Cancel to the prompt.
        const std::string answers = c.present ? "\ncancel\n" : "cancel\n";
        std::string said;
        bool opened = true;
        {
            // The input is declared first and so goes last, after the reader and the host. It also
            // goes before dir, which closes answers.txt before its directory is removed; Windows
            // would refuse to delete an open file.
            StdinFrom input(dir, answers);
            cli::TerminalHost host(state, data, true, false);
            testing::internal::CaptureStderr();
            VolumeReader reader(state.setupDir, data, host, state.keepGoing);
            opened = reader.open(1);
            said = testing::internal::GetCapturedStderr();
        }
        EXPECT_FALSE(opened);
        EXPECT_EQ(state.keepGoing, 0);
        // The search resumes after each match, so a text listed twice must be printed twice, the
        // second time after the wrong-disk message. A part not found leaves the position alone,
        // and the later parts are still checked.
        std::size_t at = 0;
        for (const std::string &part : c.inOrder) {
            const std::size_t found = said.find(part, at);
            EXPECT_NE(found, std::string::npos) << part << " after " << at << " in:\n" << said;
            if (found != std::string::npos)
                at = found + part.size();
        }
        EXPECT_EQ(said.find(c.absent), std::string::npos) << said;
    }
}

} // namespace
} // namespace orvanta
