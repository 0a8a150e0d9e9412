// Faults on the target side: a full disk, a folder that cannot be written, a
// target or staging name in the way, and the extraction interrupted. Each
// run reports the failure, leaves no half-written file under a final name,
// and leaves alone the existing files it was not allowed to replace.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#ifndef _WIN32
#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include "child_process.h"
#include "extract/extraction_run.h"
#include "format/setup_data.h"
#include "hostile_package.h"
#include "install/host.h"
#include "install/install_state.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "test_support.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::native;
using test::PackageImage;
using Outcome = ExtractionReport::Outcome;

const std::vector<test::PackageFile> SMALL_FILES = {
    {"", "A.BIN", 40000},
    {"DOCS", "B.TXT", 30000},
    {"", "C.DAT", 20000},
};

const PackageImage &smallPackage() {
    static const PackageImage image = test::makePackage(SMALL_FILES, 0);
    return image;
}

const Bytes KEEP = {'k', 'e', 'e', 'p', '\n'};

// Regular files below root: "/"-separated relative path -> content.
std::map<std::string, Bytes> filesBelow(const std::string &root) {
    std::map<std::string, Bytes> found;
    const fs::path base = native(root);
    if (!fs::exists(base))
        return found;
    for (const auto &entry : fs::recursive_directory_iterator(base))
        if (entry.is_regular_file())
            found[entry.path().lexically_relative(base).generic_string()] =
                test::readWholeFile(platform::fromNativePath(entry.path().string()));
    return found;
}

bool isTemporaryName(const std::string &path) {
    return path.find(".$$$") != std::string::npos ||
           path.find(".orvanta-part") != std::string::npos;
}

// Every file under a final name is either one that was there before, as it
// was, or a file of the package, whole.
void expectOnlyWholeFiles(const std::map<std::string, Bytes> &found, const PackageImage &image,
                          const std::map<std::string, Bytes> &before) {
    for (const auto &[path, content] : found) {
        EXPECT_FALSE(isTemporaryName(path)) << "left behind: " << path;
        if (isTemporaryName(path))
            continue;
        const auto old = before.find(path);
        const auto packaged = image.files.find(path);
        if (old != before.end() && content == old->second)
            continue;
        ASSERT_NE(packaged, image.files.end()) << "unexpected file " << path;
        EXPECT_EQ(content.size(), packaged->second.size()) << path << " is not whole";
        EXPECT_TRUE(content == packaged->second) << path << " differs";
    }
}

// ---- the engine itself, on any system ---------------------------------------

class RefusingHost final : public Host {
public:
    bool ask(const Question &) override { return false; }
    void drainMessages() override {}
    void showProgress(std::int32_t, std::int32_t, std::int32_t) override {}
};

class EngineFault : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        smallPackage().writeTo(dir_.file("pkg"));
        ASSERT_EQ(loadSetupDataFrom(dir_.file("pkg\\SETUP.EXE"), data_), 0);
        state_.setupDir = dir_.file("pkg") + "\\";
        state_.installDir = dir_.file("target");
        ASSERT_TRUE(ensureDirectory(state_.installDir));
        state_.stagingPath = stagingName(state_.installDir);
        state_.keepGoing = 1;
        test::writeWholeFile(dir_.file("target\\A.BIN"), KEEP);
    }

    std::int32_t run() {
        ExtractionOptions options;
        options.viaTemporaryName = GetParam();
        options.report = &report_;
        return runExtraction(state_, data_, host_, options);
    }

    test::TempDir dir_;
    SetupData data_;
    InstallState state_;
    RefusingHost host_;
    ExtractionReport report_;
};

// A staging name taken by a folder is not ours: the run moves on to the next
// number, leaves the folder alone and completes.
TEST_P(EngineFault, StagingNameTakenByAFolderMovesOn) {
    const std::string taken = state_.stagingPath;
    ASSERT_TRUE(ensureDirectory(taken));
    EXPECT_EQ(run(), 1) << report_.path << " " << report_.errorCode;
    EXPECT_EQ(report_.outcome, Outcome::Complete);
    EXPECT_EQ(fileNamePart(state_.stagingPath), "2.$$$");
    EXPECT_TRUE(test::pathExists(taken));
    tryDeleteFile(state_.stagingPath);
    expectOnlyWholeFiles(filesBelow(dir_.file("target")), smallPackage(), {{"A.BIN", KEEP}});
}

// Another program's file at the staging name, even one it holds open
// sharing reads and writes, is never written over: the run takes the next
// number and the extraction completes.
TEST_P(EngineFault, AFileAtTheStagingNameIsNeverWrittenOver) {
    const std::string taken = state_.stagingPath;
    test::writeWholeFile(taken, Bytes(200000, 0xEE));
    platform::FileHandle held = platform::INVALID_FILE;
    ASSERT_EQ(platform::openFile(taken, platform::Access::Read, platform::Share::ReadWrite,
                                 platform::Disposition::OpenExisting, held),
              0u);
    const std::int32_t result = run();
    platform::closeFile(held);
    EXPECT_EQ(result, 1) << report_.path << " " << report_.errorCode;
    EXPECT_EQ(report_.outcome, Outcome::Complete);
    EXPECT_NE(state_.stagingPath, taken);
    tryDeleteFile(state_.stagingPath);
    EXPECT_EQ(test::readWholeFile(taken), Bytes(200000, 0xEE));
    for (const auto &[path, content] : smallPackage().files) {
        if (path == "A.BIN")
            continue; // its row may not replace it
        EXPECT_EQ(test::readWholeFile(test::pathBelow(dir_.file("target"), path)), content) << path;
    }
}

#ifdef _WIN32
// Another program holds a target open without sharing: that entry fails,
// the file keeps its content, and nothing is left under a temporary name.
TEST_P(EngineFault, TargetHeldOpenWithoutSharing) {
    platform::FileHandle held = platform::INVALID_FILE;
    ASSERT_EQ(platform::openFile(dir_.file("target\\A.BIN"), platform::Access::Read,
                                 platform::Share::None, platform::Disposition::OpenExisting, held),
              0u);
    const std::int32_t result = run();
    platform::closeFile(held);
    tryDeleteFile(state_.stagingPath);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(report_.outcome, Outcome::EntryFailed);
    EXPECT_EQ(report_.path, dir_.file("target\\A.BIN"));
    const auto found = filesBelow(dir_.file("target"));
    EXPECT_EQ(found.at("A.BIN"), KEEP);
    expectOnlyWholeFiles(found, smallPackage(), {{"A.BIN", KEEP}});
}

#endif

INSTANTIATE_TEST_SUITE_P(InstallerAndTool, EngineFault, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &param) {
                             return param.param ? "ViaTemporaryNames" : "InPlace";
                         });

#if !defined(_WIN32) && defined(ORVANTA_EXE)

// ---- the tool, as a child process -------------------------------------------

constexpr uid_t NOBODY = 65534;

struct Fault {
    const char *name;
    // Prepares the target folder and the child; an empty answer means go on,
    // anything else is why the case cannot run here.
    std::function<std::string(const std::string &target, test::ChildOptions &)> prepare;
    int status;
    const char *message;           // in the tool's error line
    std::vector<std::string> kept; // files of the package that may stay, whole
};

void PrintTo(const Fault &f, std::ostream *os) {
    *os << f.name;
}

std::size_t pages(std::size_t bytes) {
    return (bytes + 4095) / 4096;
}

class ToolFault : public testing::TestWithParam<Fault> {
protected:
    void TearDown() override {
        // A file system mounted on the target by the case goes before the folder.
        struct stat own {
        }, parent{};
        const std::string path = platform::toNativePath(target());
        if (stat(path.c_str(), &own) == 0 && stat((path + "/..").c_str(), &parent) == 0 &&
            own.st_dev != parent.st_dev)
            umount2(path.c_str(), MNT_DETACH);
    }

    std::string target() const { return dir_.file("target"); }

    test::TempDir dir_;
};

TEST_P(ToolFault, ReportsTheFailureAndLeavesNoHalfWrittenFile) {
    const Fault &fault = GetParam();
    smallPackage().writeTo(dir_.file("pkg"));
    ASSERT_TRUE(ensureDirectory(target()));
    test::ChildOptions options;
    const std::string unavailable = fault.prepare(target(), options);
    if (!unavailable.empty())
        GTEST_SKIP() << unavailable;
    test::writeWholeFile(dir_.file("target\\KEEP.TXT"), KEEP);
    const auto before = filesBelow(target());
    fs::permissions(native(dir_.path()), fs::perms::owner_all | fs::perms::group_read |
                                             fs::perms::group_exec | fs::perms::others_read |
                                             fs::perms::others_exec);

    const test::ChildResult run =
        test::runChild({ORVANTA_EXE, "extract", platform::toNativePath(dir_.file("pkg\\SETUP.EXE")),
                        "-d", platform::toNativePath(target())},
                       platform::toNativePath(dir_.file("pkg")), options);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.status, fault.status) << run.err;
    EXPECT_NE(run.err.find(fault.message), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;

    fs::permissions(native(target()), fs::perms::owner_all);
    const auto after = filesBelow(target());
    EXPECT_EQ(after.at("KEEP.TXT"), KEEP);
    expectOnlyWholeFiles(after, smallPackage(), before);
    for (const auto &[path, content] : after) {
        const bool allowed = before.count(path) || std::find(fault.kept.begin(), fault.kept.end(),
                                                             path) != fault.kept.end();
        EXPECT_TRUE(allowed) << path << " was written although an earlier entry should fail";
    }
}

// Runs the child as an unprivileged user, so that permission bits bind it.
std::string dropPrivileges(test::ChildOptions &options) {
    if (geteuid() != 0)
        return {};
    options.beforeExec = [] {
        if (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0)
            _exit(125);
    };
    return {};
}

std::vector<Fault> toolFaults() {
    // List order is the reverse of the block: C.DAT, DOCS/B.TXT, then A.BIN.
    return {
        {"disk_full_while_decoding",
         [](const std::string &, test::ChildOptions &options) {
             // A file size limit makes writes past it fail with EFBIG, the
             // nearest to a full disk without a mount; the staging file
             // reaches it first, and the message gives the system's words.
             options.beforeExec = [] {
                 signal(SIGXFSZ, SIG_IGN);
                 const rlimit limit{32768, 32768};
                 setrlimit(RLIMIT_FSIZE, &limit);
             };
             return std::string();
         },
         test::TOOL_FAILED,
         "1.$$$: cannot write the staging file (File too large",
         {}},
        {"disk_full_while_splitting",
         [](const std::string &target, test::ChildOptions &) {
             // Room for the staging file, C.DAT and half of DOCS/B.TXT.
             std::size_t total = 0;
             for (const auto &file : SMALL_FILES)
                 total += file.size;
             const std::size_t size =
                 4096 * (pages(total) + pages(20000) + pages(30000) / 2 + pages(KEEP.size()));
             const std::string options = "size=" + std::to_string(size) + ",mode=0755";
             if (mount("tmpfs", platform::toNativePath(target).c_str(), "tmpfs", 0,
                       options.c_str()) != 0)
                 return std::string("cannot mount a small file system here (needs root)");
             return std::string();
         },
         test::TOOL_FAILED,
         "B.TXT: cannot write (No space left on device",
         {"C.DAT"}},
        {"read_only_target_folder",
         [](const std::string &target, test::ChildOptions &options) {
             fs::permissions(native(target), fs::perms::owner_read | fs::perms::owner_exec |
                                                 fs::perms::group_read | fs::perms::group_exec |
                                                 fs::perms::others_read | fs::perms::others_exec);
             return dropPrivileges(options);
         },
         test::TOOL_FAILED,
         "1.$$$: cannot create the staging file (Permission denied",
         {}},
        {"target_taken_by_a_folder",
         [](const std::string &target, test::ChildOptions &) {
             ensureDirectory(joinPath(target, "A.BIN"));
             test::writeWholeFile(joinPath(target, "A.BIN\\INSIDE.TXT"), KEEP);
             return std::string();
         },
         test::TOOL_FAILED,
         "A.BIN: is a folder where the package writes a file; nothing was written",
         {}},
        // What is in the way of the last row is found before the first is
        // written, so the folder is left as it was.
        {"target_read_only",
         [](const std::string &target, test::ChildOptions &) {
             test::writeWholeFile(joinPath(target, "A.BIN"), KEEP);
             fs::permissions(native(joinPath(target, "A.BIN")), fs::perms::owner_read);
             return std::string();
         },
         test::TOOL_FAILED,
         "A.BIN: is read-only; not replaced (--force replaces it)",
         {}},
        {"folder_taken_by_a_file",
         [](const std::string &target, test::ChildOptions &) {
             test::writeWholeFile(joinPath(target, "DOCS"), KEEP);
             return std::string();
         },
         test::TOOL_FAILED,
         "DOCS: is a file where the package needs a folder; nothing was written",
         {}},
    };
}

INSTANTIATE_TEST_SUITE_P(Extract, ToolFault, testing::ValuesIn(toolFaults()),
                         [](const testing::TestParamInfo<Fault> &param) {
                             return std::string(param.param.name);
                         });

// ---- interrupted runs -----------------------------------------------------

// Big enough that the decode and each file's copy take a while.
const PackageImage &largePackage() {
    static const PackageImage image = test::makePackage(
        {{"", "ONE.BIN", 3000000}, {"SUB", "TWO.BIN", 3000000}, {"", "THREE.BIN", 3000000}}, 0);
    return image;
}

enum class Phase { Decode, Split };

struct Interruption {
    const char *name;
    int signal;
    Phase phase;
};

void PrintTo(const Interruption &i, std::ostream *os) {
    *os << i.name;
}

class InterruptedExtract : public testing::TestWithParam<Interruption> {
protected:
    test::TempDir dir_;
};

// The signal goes out once the run has visibly reached its phase: the
// staging file holds 1 MB, or a file is being copied under its temporary
// name. Whatever the moment, no file may ever appear under its final name
// before it is whole, and a run that ends keeps none of its temporaries.
TEST_P(InterruptedExtract, LeavesNoFileThatLooksCompleteButIsNot) {
    const Interruption &interruption = GetParam();
    const PackageImage &image = largePackage();
    image.writeTo(dir_.file("pkg"));
    const std::string target = dir_.file("target");
    ASSERT_TRUE(ensureDirectory(target));
    test::writeWholeFile(joinPath(target, "KEEP.TXT"), KEEP);
    const auto before = filesBelow(target);

    // The split of three files is over in milliseconds; on a busy machine
    // the signal can come after its last file, and the run then ends as a
    // whole installation. Such a run interrupted nothing: it is run again.
    bool sent = false;
    std::vector<std::string> seenIncomplete;
    test::ChildResult run;
    for (int attempt = 0; attempt < 5; ++attempt) {
        sent = false;
        test::ChildOptions options;
        options.whileRunning = [&](pid_t pid) {
            std::error_code error;
            for (auto it = fs::recursive_directory_iterator(native(target), error);
                 !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
                const std::string path =
                    it->path().lexically_relative(native(target)).generic_string();
                const std::uintmax_t size = fs::file_size(it->path(), error);
                if (error) {
                    error.clear();
                    continue;
                }
                const auto packaged = image.files.find(path);
                if (packaged != image.files.end() && size < packaged->second.size())
                    seenIncomplete.push_back(path);
                // The split copies a file in a few milliseconds: one that was
                // never seen under its temporary name still shows the split by
                // a staging file that holds the whole stream.
                const bool staging = path.find(".$$$") != std::string::npos;
                const bool reached = interruption.phase == Phase::Decode
                                         ? staging && size >= 1000000
                                         : path.find(".orvanta-part") != std::string::npos ||
                                               (staging && size >= image.block.totalSize);
                if (reached && !sent) {
                    kill(pid, interruption.signal);
                    sent = true;
                }
            }
            return false; // keep watching until the child ends
        };
        run = test::runChild({ORVANTA_EXE, "extract",
                              platform::toNativePath(dir_.file("pkg\\SETUP.EXE")), "-d",
                              platform::toNativePath(target)},
                             platform::toNativePath(dir_.file("pkg")), options);
        const bool tooLate = interruption.phase == Phase::Split && sent && run.signal == 0 &&
                             run.status == test::TOOL_OK;
        if (!tooLate)
            break;
        for (const auto &[path, content] : image.files)
            ASSERT_EQ(test::readWholeFile(test::pathBelow(target, path)), content) << path;
        for (const auto &[path, content] : image.files)
            fs::remove(native(test::pathBelow(target, path)));
    }

    ASSERT_TRUE(sent) << "the run ended before reaching its phase: " << run.err;
    EXPECT_FALSE(run.timedOut);
    EXPECT_TRUE(seenIncomplete.empty())
        << "seen under its final name before it was whole: " << seenIncomplete.front();
    const auto after = filesBelow(target);
    EXPECT_EQ(after.at("KEEP.TXT"), KEEP);
    if (interruption.signal == SIGKILL) {
        // Killed outright, the run may leave its staging file and one file
        // under a temporary name; every final name is whole.
        EXPECT_EQ(run.signal, SIGKILL);
        for (const auto &[path, content] : after) {
            if (!isTemporaryName(path) && !before.count(path)) {
                EXPECT_EQ(content, image.files.at(path)) << path;
            }
        }
        return;
    }
    EXPECT_EQ(run.status, test::TOOL_CANCELLED) << run.err;
    EXPECT_NE(run.err.find("interrupted"), std::string::npos) << run.err;
    expectOnlyWholeFiles(after, image, before);
    if (interruption.phase == Phase::Decode) {
        EXPECT_EQ(after.size(), 1u) << "files written although the decode was interrupted";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Extract, InterruptedExtract,
    testing::Values(Interruption{"killed_while_decoding", SIGKILL, Phase::Decode},
                    Interruption{"killed_while_splitting", SIGKILL, Phase::Split},
                    Interruption{"ctrl_c_while_decoding", SIGINT, Phase::Decode},
                    Interruption{"ctrl_c_while_splitting", SIGINT, Phase::Split}),
    [](const testing::TestParamInfo<Interruption> &param) {
        return std::string(param.param.name);
    });

#endif

} // namespace
} // namespace orvanta
