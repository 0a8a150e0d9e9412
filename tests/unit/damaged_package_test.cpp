// Damaged and hostile packages: every kind of damage to the block, the file
// table and the volumes, through what `orvanta list`, `test` and `extract`
// run and through the installer's own extraction. Each must end with a clear
// verdict (or succeed where the damage cannot be seen), never crash or hang,
// and write nothing outside the target folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "child_process.h"
#include "extract/extraction_run.h"
#include "extract/file_splitter.h"
#include "format/setup_data.h"
#include "hostile_package.h"
#include "install/host.h"
#include "install/install_state.h"
#include "install/staging_choice.h"
#include "package/package_check.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "test_support.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::PackageImage;
using Outcome = ExtractionReport::Outcome;

// A set of exit statuses a case may end with.
using Statuses = std::set<int>;
// extract refuses what test refuses, before writing anything; a missing
// volume is the one difference (without a terminal to ask, it is a failure).
const Statuses SAME_AS_TEST = {-1};

enum class Installer {
    LoadFails,   // the block does not load: the installer stops at start
    Complete,    // every file written (damage it cannot see)
    EntryFailed, // stops at a row it cannot write
    EntryUnsafe, // stops at a row it refuses before writing anything
    Cancelled,   // asks for a volume, and the answer is no
    Failed,      // ends unfinished, whatever the reason
    Any,         // any of these; only the general rules apply
};

const char *installerText(Installer expected) {
    switch (expected) {
    case Installer::LoadFails:
        return "stops at start";
    case Installer::Complete:
        return "complete";
    case Installer::EntryFailed:
    case Installer::EntryUnsafe:
        return "stops at the row";
    case Installer::Cancelled:
        return "asks for the disk";
    case Installer::Failed:
        return "unfinished";
    case Installer::Any:
        return "either";
    }
    return "?";
}

// Base packages, made once: two volumes and three volumes, with files in
// subfolders, an empty file and a main program.
const PackageImage &basePackage(int volumes) {
    static const std::vector<test::PackageFile> files = {
        {"", "APP.EXE", 24000},
        {"DOCS", "README.TXT", 7000},
        {"", "EMPTY.DAT", 0},
        {"BIN\\LIB", "X.DLL", 9000},
    };
    // The volume size that cuts the stream into that many volumes.
    static const std::uint64_t stream = test::makePackage(files, 0).volumes.at(0)->size();
    static const PackageImage two = test::makePackage(files, stream / 2 + 1, "APP.EXE");
    static const PackageImage three = test::makePackage(files, stream / 3 + 1, "APP.EXE");
    return volumes == 2 ? two : three;
}

struct DamageCase {
    std::string name;
    int package; // volumes of the base package
    std::function<void(PackageImage &)> damage;
    Statuses list;
    Statuses test;
    Statuses extract;
    std::string problem; // text the verdict of test holds
    Installer installer;
    bool sameContent = false; // a successful extract gives the original files
    bool exactFiles = true;   // ... under their own names
};

void PrintTo(const DamageCase &c, std::ostream *os) {
    *os << c.name;
}

// Host for the installer's run: no window, every question refused.
class RefusingHost final : public Host {
public:
    int questions = 0;
    bool ask(const Question &) override {
        ++questions;
        return false;
    }
    void drainMessages() override {}
    void showProgress(std::int32_t, std::int32_t, std::int32_t) override {}
};

// What test decides, through the library functions it runs.
PackageProblem libraryTest(const std::string &setupPath) {
    SetupData data;
    if (PackageProblem problem = loadPackageBlock(setupPath, data))
        return problem;
    std::vector<std::string> notes;
    if (PackageProblem problem = checkFileTable(setupPath, data, notes))
        return problem;
    const std::string setupDir = directoryPart(setupPath);
    if (PackageProblem problem = checkVolumesPresent(setupDir, data))
        return problem;
    if (PackageProblem problem = checkVolumeContents(setupDir, data))
        return problem;
    StreamStats stats;
    if (PackageProblem problem = checkStream(setupDir, data, stats))
        return problem;
    return checkFolderTexts(setupPath, data, notes);
}

int statusOf(const PackageProblem &problem) {
    if (!problem)
        return test::TOOL_OK;
    using Kind = PackageProblem::Kind;
    return problem.kind == Kind::Unreadable || problem.kind == Kind::NotPackage
               ? test::TOOL_FAILED
               : test::TOOL_DAMAGED;
}

std::string statusesText(const Statuses &statuses) {
    std::string text;
    for (const int s : statuses)
        text += (text.empty() ? "" : " or ") + std::to_string(s);
    return text;
}

// Every path below root, relative and with "/", sorted.
std::vector<std::string> treeOf(const std::string &root) {
    std::vector<std::string> found;
    const fs::path base(platform::toNativePath(root));
    if (!fs::exists(base))
        return found;
    for (const auto &entry : fs::recursive_directory_iterator(base))
        found.push_back(entry.path().lexically_relative(base).generic_string());
    std::sort(found.begin(), found.end());
    return found;
}

[[maybe_unused]] std::vector<std::string> regularFilesOf(const std::string &root) {
    std::vector<std::string> found;
    for (const std::string &path : treeOf(root))
        if (fs::is_regular_file(fs::path(platform::toNativePath(root)) / path))
            found.push_back(path);
    return found;
}

bool startsWith(const std::string &text, const std::string &prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Nothing in the case's folder but the package and the two target folders.
void expectNothingOutsideTargets(const test::TempDir &dir) {
    for (const std::string &path : treeOf(dir.path())) {
        const bool allowed = path == "pkg" || startsWith(path, "pkg/") || path == "cli" ||
                             path == "cli/target" || startsWith(path, "cli/target/") ||
                             path == "inst" || path == "inst/target" ||
                             startsWith(path, "inst/target/");
        EXPECT_TRUE(allowed) << "written outside the target folder: " << path;
    }
}

// The package folder holds what the case wrote, byte for byte.
void expectPackageUntouched(const test::TempDir &dir, const PackageImage &image) {
    const std::string pkg = dir.file("pkg");
    EXPECT_EQ(test::readWholeFile(joinPath(pkg, "SETUP.EXE")), image.setup);
    std::size_t present = 1;
    for (std::size_t i = 0; i < image.volumes.size(); ++i) {
        if (!image.volumes[i])
            continue;
        ++present;
        EXPECT_EQ(
            test::readWholeFile(joinPath(pkg, volumeFileName(static_cast<std::uint32_t>(i + 1)))),
            *image.volumes[i]);
    }
    EXPECT_EQ(treeOf(pkg).size(), present) << "files appeared beside the package";
}

// No staging file, no half-written file under a temporary name.
void expectNoLeftovers(const std::string &target, const PackageImage &image) {
    for (const std::string &path : treeOf(target)) {
        if (image.files.count(path))
            continue; // a file of the package, whatever its name
        EXPECT_EQ(path.find(".$$$"), std::string::npos) << "staging file left: " << path;
        EXPECT_EQ(path.find(".orvanta-part"), std::string::npos) << "part file left: " << path;
    }
}

class DamagedPackage : public testing::TestWithParam<DamageCase> {
protected:
    // The installer's extraction of the package, from its lenient loader on.
    void runInstaller(const DamageCase &c, const std::string &setupPath,
                      const PackageImage &image) {
        SetupData data;
        if (loadSetupDataFrom(setupPath, data) != 0) {
            EXPECT_TRUE(c.installer == Installer::LoadFails || c.installer == Installer::Any)
                << "the block did not load";
            return;
        }
        EXPECT_NE(c.installer, Installer::LoadFails) << "the block loaded";
        // A totalSize this large is decoded whole by design; it is not worth the time here.
        if (data.totalSize > (32u << 20))
            return;
        InstallState state;
        state.setupDir = directoryPart(setupPath);
        state.installDir = dir_.file("inst\\target");
        ASSERT_TRUE(ensureDirectory(state.installDir));
        state.stagingPath = stagingNameFor(state.installDir, data); // as the installer does
        state.keepGoing = 1;
        RefusingHost host;
        ExtractionReport report;
        ExtractionOptions options;
        options.report = &report;
        const std::int32_t result = runExtraction(state, data, host, options);
        installerSaw_ = report.path + " " + std::to_string(report.errorCode);
        tryDeleteFile(state.stagingPath); // the installer's cleanup
        EXPECT_EQ(result == 1, report.outcome == Outcome::Complete);
        switch (c.installer) {
        case Installer::Complete:
            EXPECT_EQ(report.outcome, Outcome::Complete) << report.path << " " << report.errorCode;
            break;
        case Installer::EntryFailed:
            EXPECT_EQ(report.outcome, Outcome::EntryFailed) << report.path;
            break;
        case Installer::EntryUnsafe:
            EXPECT_EQ(report.outcome, Outcome::EntryUnsafe) << report.path;
            break;
        case Installer::Cancelled:
            EXPECT_EQ(report.outcome, Outcome::Cancelled);
            EXPECT_GT(host.questions, 0);
            break;
        case Installer::Failed:
            EXPECT_NE(report.outcome, Outcome::Complete);
            break;
        case Installer::Any:
        case Installer::LoadFails:
            break;
        }
        if (report.outcome == Outcome::Complete) {
            EXPECT_EQ(host.questions, 0);
            for (const auto &[path, content] : image.files) {
                if (c.sameContent) {
                    EXPECT_TRUE(test::pathExists(test::pathBelow(state.installDir, path)) &&
                                test::readWholeFile(test::pathBelow(state.installDir, path)) ==
                                    content)
                        << "the installer's " << path << " is missing or differs";
                }
            }
        }
    }

#ifdef ORVANTA_EXE
    test::ChildResult tool(const std::vector<std::string> &arguments) {
        std::vector<std::string> argv = {ORVANTA_EXE};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        test::ChildOptions options;
        options.timeoutSeconds = 240;
        return test::runChild(argv, platform::toNativePath(dir_.path()), options);
    }

    // Status in the allowed set; no crash, no hang; a failure is one line.
    void expectVerdict(const char *command, const test::ChildResult &run, const Statuses &allowed) {
        EXPECT_FALSE(run.timedOut) << command << " hung";
        EXPECT_EQ(run.signal, 0) << command << " was killed by signal " << run.signal << "\n"
                                 << run.err;
        EXPECT_TRUE(allowed.count(run.status)) << command << " ended with " << run.status
                                               << ", expected " << statusesText(allowed) << "\n"
                                               << run.err;
        if (run.status != test::TOOL_OK) {
            EXPECT_TRUE(startsWith(run.err, "orvanta: ")) << command << ": " << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1)
                << command << " printed more than one line:\n"
                << run.err;
        }
    }
#endif

    test::TempDir dir_;
    std::string installerSaw_; // the installer's last failing file and code, for the table
};

TEST_P(DamagedPackage, EndsWithAClearVerdictAndWritesOnlyIntoTheTarget) {
    const DamageCase &c = GetParam();
    PackageImage image = basePackage(c.package);
    c.damage(image);
    const std::string pkg = dir_.file("pkg");
    image.writeTo(pkg);
    const std::string setupPath = joinPath(pkg, "SETUP.EXE");

    const PackageProblem verdict = libraryTest(setupPath);
    const int testStatus = statusOf(verdict);
    EXPECT_TRUE(c.test.count(testStatus)) << "test: " << testStatus << " (" << verdict.message()
                                          << "), expected " << statusesText(c.test);
    if (verdict) {
        EXPECT_FALSE(verdict.file.empty());
        EXPECT_NE(verdict.message().find(c.problem), std::string::npos)
            << "the verdict \"" << verdict.message() << "\" does not say \"" << c.problem << "\"";
    }
    const bool missingVolume = verdict.kind == PackageProblem::Kind::MissingVolume;
    const int extractExpected = missingVolume ? test::TOOL_FAILED : testStatus;

#ifdef ORVANTA_EXE
    const std::string nativeSetup = platform::toNativePath(setupPath);
    const std::string target = dir_.file("cli\\target");
    const test::ChildResult listed = tool({"list", nativeSetup});
    expectVerdict("list", listed, c.list);
    const test::ChildResult tested = tool({"test", nativeSetup});
    expectVerdict("test", tested, {testStatus});
    if (verdict) {
        EXPECT_NE(tested.err.find(c.problem), std::string::npos) << tested.err;
    }
    const test::ChildResult extracted =
        tool({"extract", nativeSetup, "-d", platform::toNativePath(target)});
    expectVerdict("extract", extracted,
                  c.extract == SAME_AS_TEST ? Statuses{extractExpected} : c.extract);
    expectNoLeftovers(target, image);
    if (extracted.status == test::TOOL_OK) {
        std::vector<std::string> expectedFiles;
        for (const auto &[path, content] : image.files)
            expectedFiles.push_back(path);
        if (c.exactFiles) {
            EXPECT_EQ(regularFilesOf(target), expectedFiles);
        } else {
            EXPECT_EQ(regularFilesOf(target).size(), expectedFiles.size());
        }
        for (const auto &[path, content] : image.files) {
            if (c.sameContent) {
                EXPECT_EQ(test::readWholeFile(test::pathBelow(target, path)), content) << path;
            }
        }
    } else if (testStatus != test::TOOL_OK) {
        EXPECT_TRUE(regularFilesOf(target).empty()) << "a refused package left files";
    } else {
        // A failure only the writing met: the files written before it are whole.
        for (const std::string &path : regularFilesOf(target)) {
            const auto packaged = image.files.find(path);
            EXPECT_TRUE(packaged != image.files.end() &&
                        test::readWholeFile(test::pathBelow(target, path)) == packaged->second)
                << path << " is not a whole file of the package";
        }
    }
#endif

    runInstaller(c, setupPath, image);
    expectNoLeftovers(dir_.file("inst\\target"), image);
    expectNothingOutsideTargets(dir_);
    expectPackageUntouched(dir_, image);

    // The rows of the table in docs/damage.md, as this system saw them.
    if (std::getenv("ORVANTA_DAMAGE_TABLE"))
        std::printf("| %s | %s | %s | %s | %s | %s |\n", c.name.c_str(),
                    statusesText(c.list).c_str(), std::to_string(testStatus).c_str(),
                    std::to_string(c.extract == SAME_AS_TEST ? extractExpected : *c.extract.begin())
                        .c_str(),
                    installerText(c.installer), installerSaw_.c_str());
}

// ---- the damage -------------------------------------------------------------

using Damage = std::function<void(PackageImage &)>;

Damage trailer(std::function<std::uint32_t(const PackageImage &)> value) {
    return [value](PackageImage &p) { test::putU32(p.setup, p.setup.size() - 4, value(p)); };
}

Damage setupBytes(std::size_t size) {
    return [size](PackageImage &p) { p.setup.resize(size); };
}

// The block cut at a position inside it, with the trailer put back behind.
Damage cutBlock(std::function<std::size_t(const test::BlockLayout &)> at) {
    return [at](PackageImage &p) {
        const std::size_t cut = at(test::BlockLayout(p));
        p.setup.resize(cut);
        p.setup.resize(cut + 4);
        test::putU32(p.setup, cut, p.blockOffset());
    };
}

Damage lengthByte(std::function<std::size_t(const test::BlockLayout &)> at, std::uint8_t value) {
    return [at, value](PackageImage &p) { p.setup.at(at(test::BlockLayout(p))) = value; };
}

Damage block(std::function<void(SetupBlock &)> change) {
    return [change](PackageImage &p) {
        SetupBlock changed = p.block;
        change(changed);
        p.rewrite(changed);
    };
}

// Row 0 of the block is APP.EXE, the last one the installer handles.
Damage subdirOfFirstRow(const std::string &subdir) {
    return block([subdir](SetupBlock &b) { b.rows.at(0).subdir = subdir; });
}
Damage nameOfFirstRow(const std::string &name) {
    return block([name](SetupBlock &b) { b.rows.at(0).name = name; });
}

Damage volume(std::size_t number, std::function<void(std::optional<Bytes> &)> change) {
    return [number, change](PackageImage &p) {
        if (p.volumes.size() < number)
            p.volumes.resize(number);
        change(p.volumes.at(number - 1));
        while (!p.volumes.empty() && !p.volumes.back())
            p.volumes.pop_back();
    };
}

// The stream cut anew into volumes of the given lengths and one more with
// the rest, volumeCount to match: any split is a valid package, since the
// installer reads each volume to its end and goes on with the next.
Damage splitAt(std::vector<std::size_t> lengths) {
    return [lengths](PackageImage &p) {
        Bytes stream;
        for (const std::optional<Bytes> &v : p.volumes)
            stream.insert(stream.end(), v.value().begin(), v.value().end());
        p.volumes.clear();
        std::size_t at = 0;
        for (const std::size_t length : lengths) {
            p.volumes.emplace_back(
                Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at),
                      stream.begin() + static_cast<std::ptrdiff_t>(at + length)));
            at += length;
        }
        p.volumes.emplace_back(
            Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at), stream.end()));
        const auto count = static_cast<std::uint32_t>(p.volumes.size());
        block([count](SetupBlock &b) { b.volumeCount = count; })(p);
    };
}

Damage truncateVolume(std::size_t number) {
    return volume(number, [](std::optional<Bytes> &v) { v.value().resize(v.value().size() / 2); });
}

// count bytes of [from, to) xor-ed with random non-zero values.
void flipBytes(Bytes &bytes, std::size_t from, std::size_t to, int count, unsigned seed) {
    std::mt19937 random(seed);
    for (int i = 0; i < count && to > from; ++i) {
        const std::size_t at = from + random() % (to - from);
        bytes[at] = static_cast<std::uint8_t>(bytes[at] ^ (1 + random() % 255));
    }
}

enum class Region { Stub, Colours, Header, Texts, FileTable, Trailer, Volume1, Volume2, Volume3 };

Damage flipIn(Region region, int count, unsigned seed) {
    return [region, count, seed](PackageImage &p) {
        const test::BlockLayout layout(p);
        switch (region) {
        case Region::Stub:
            // The program's code and data; damaged PE headers make the file
            // no setup program at all.
            return flipBytes(p.setup, test::PE_HEADERS_SIZE, p.stub.size(), count, seed);
        case Region::Colours:
            return flipBytes(p.setup, layout.start, layout.start + 12, count, seed);
        case Region::Header:
            return flipBytes(p.setup, layout.start, layout.texts[0], count, seed);
        case Region::Texts:
            return flipBytes(p.setup, layout.texts[0], layout.rows[0].subdir, count, seed);
        case Region::FileTable:
            return flipBytes(p.setup, layout.rows[0].subdir, layout.trailer, count, seed);
        case Region::Trailer:
            return flipBytes(p.setup, layout.trailer, layout.trailer + 4, count, seed);
        case Region::Volume1:
        case Region::Volume2:
        case Region::Volume3: {
            Bytes &v = *p.volumes.at(static_cast<std::size_t>(region) -
                                     static_cast<std::size_t>(Region::Volume1));
            return flipBytes(v, 0, v.size(), count, seed);
        }
        }
    };
}

const Statuses S_OK = {test::TOOL_OK};
const Statuses S_DAMAGED = {test::TOOL_DAMAGED};
const Statuses S_FAILED = {test::TOOL_FAILED};
const Statuses S_EITHER = {test::TOOL_OK, test::TOOL_DAMAGED};

std::vector<DamageCase> blockCases() {
    using L = test::BlockLayout;
    return {
        // The trailer, pointing anywhere.
        {"trailer_into_the_stub", 3, trailer([](auto &) { return 2u; }), S_DAMAGED, S_DAMAGED,
         SAME_AS_TEST, "", Installer::Any},
        {"trailer_just_before_the_block", 3, trailer([](auto &p) { return p.blockOffset() - 1; }),
         S_DAMAGED, S_DAMAGED, SAME_AS_TEST, "", Installer::Any},
        {"trailer_just_after_the_block_start", 3,
         trailer([](auto &p) { return p.blockOffset() + 1; }), S_DAMAGED, S_DAMAGED, SAME_AS_TEST,
         "", Installer::Any},
        {"trailer_at_itself", 3, trailer([](auto &p) { return std::uint32_t(p.setup.size() - 4); }),
         S_DAMAGED, S_DAMAGED, SAME_AS_TEST, "ends inside its header", Installer::LoadFails},
        {"trailer_inside_itself", 3,
         trailer([](auto &p) { return std::uint32_t(p.setup.size() - 2); }), S_DAMAGED, S_DAMAGED,
         SAME_AS_TEST, "trailer points outside", Installer::LoadFails},
        {"trailer_past_the_end", 3,
         trailer([](auto &p) { return std::uint32_t(p.setup.size() + 100); }), S_DAMAGED, S_DAMAGED,
         SAME_AS_TEST, "trailer points outside", Installer::LoadFails},
        {"trailer_2_pow_31", 3, trailer([](auto &) { return 0x80000000u; }), S_DAMAGED, S_DAMAGED,
         SAME_AS_TEST, "trailer points outside", Installer::LoadFails},
        {"trailer_all_ones", 3, trailer([](auto &) { return 0xFFFFFFFFu; }), S_DAMAGED, S_DAMAGED,
         SAME_AS_TEST, "trailer points outside", Installer::LoadFails},
        // No program at all: not a damaged package but no setup program.
        {"setup_shorter_than_a_trailer", 3, setupBytes(3), S_FAILED, S_FAILED, SAME_AS_TEST,
         "not a setup program", Installer::LoadFails},
        {"setup_empty", 3, setupBytes(0), S_FAILED, S_FAILED, SAME_AS_TEST, "not a setup program",
         Installer::LoadFails},
        // SETUP.EXE cut inside its file table, with no trailer put back: the
        // last four bytes are row 1's offset, 0, which points into the program.
        {"setup_cut_inside_the_file_table", 3,
         [](PackageImage &p) { p.setup.resize(test::BlockLayout(p).rows[0].offset + 4); },
         S_DAMAGED, S_DAMAGED, SAME_AS_TEST, "the setup data block is cut short", Installer::Any},

        // Lengths and fields cut short by the trailer.
        {"header_cut", 3, cutBlock([](const L &l) { return l.start + 10; }), S_DAMAGED, S_DAMAGED,
         SAME_AS_TEST, "ends inside its header", Installer::LoadFails},
        {"main_program_cut", 3, cutBlock([](const L &l) { return l.texts[0] + 2; }), S_DAMAGED,
         S_DAMAGED, SAME_AS_TEST, "ends inside mainProgram", Installer::LoadFails},
        {"text_cut", 3, cutBlock([](const L &l) { return l.texts[6] + 2; }), S_DAMAGED, S_DAMAGED,
         SAME_AS_TEST, "ends inside text slot 5", Installer::LoadFails},
        {"text_length_past_the_end", 3, lengthByte([](const L &l) { return l.texts[17]; }, 255),
         S_DAMAGED, S_DAMAGED, SAME_AS_TEST, "ends inside text slot 16", Installer::LoadFails},
        {"row_name_length_past_the_end", 3,
         lengthByte([](const L &l) { return l.rows.back().name; }, 255), S_DAMAGED, S_DAMAGED,
         SAME_AS_TEST, "row 4 is cut short", Installer::LoadFails},
        {"row_cut_in_subdir", 3, cutBlock([](const L &l) { return l.rows.back().subdir + 2; }),
         S_DAMAGED, S_DAMAGED, SAME_AS_TEST, "row 4 is cut short", Installer::LoadFails},
        {"row_cut_in_name", 3, cutBlock([](const L &l) { return l.rows.back().name + 2; }),
         S_DAMAGED, S_DAMAGED, SAME_AS_TEST, "row 4 is cut short", Installer::LoadFails},
        {"row_cut_in_offset", 3, cutBlock([](const L &l) { return l.rows.back().offset + 2; }),
         S_DAMAGED, S_DAMAGED, SAME_AS_TEST, "row 4 is cut short", Installer::LoadFails},
        // A row that ends inside the trailer's four bytes is read whole by
        // the installer, with the trailer's bytes as its last field.
        // The installer reads the cut size on into the trailer, whose bytes
        // (the block's offset, behind a stub of 0x600 bytes) make it reach
        // far beyond the stream: that row cannot be cut out.
        {"row_cut_in_size", 3, cutBlock([](const L &l) { return l.rows.back().size + 1; }),
         S_DAMAGED, S_DAMAGED, SAME_AS_TEST, "row 4 is cut short", Installer::EntryFailed},
        {"row_cut_before_flag", 3, cutBlock([](const L &l) { return l.rows.back().flag; }),
         S_DAMAGED, S_DAMAGED, SAME_AS_TEST, "row 4 is cut short", Installer::Complete},

        // totalSize against the rows and the stream.
        {"total_size_beyond_the_stream", 3, block([](SetupBlock &b) { b.totalSize += 5000; }), S_OK,
         S_DAMAGED, SAME_AS_TEST, "ends too early", Installer::Complete},
        {"total_size_zero_with_rows", 3, block([](SetupBlock &b) { b.totalSize = 0; }), S_OK,
         S_DAMAGED, SAME_AS_TEST, "lies beyond the stream", Installer::EntryFailed},
        {"row_past_total_size", 3, block([](SetupBlock &b) { b.rows.back().size += 1000; }), S_OK,
         S_DAMAGED, SAME_AS_TEST, "lies beyond the stream", Installer::EntryFailed},
        {"row_offset_2_pow_31", 3, block([](SetupBlock &b) { b.rows.at(0).offset = 0x80000000u; }),
         S_OK, S_DAMAGED, SAME_AS_TEST, "lies beyond the stream", Installer::EntryFailed},
        {"total_size_over_the_limit", 3, block([](SetupBlock &b) { b.totalSize = 0xFFFFFFFFu; }),
         S_OK, S_DAMAGED, SAME_AS_TEST, "more than the", Installer::Failed},
        {"no_rows_with_a_stream", 3,
         [](PackageImage &p) {
             block([](SetupBlock &b) { b.rows.clear(); })(p);
             p.files.clear();
         },
         S_OK, S_OK, SAME_AS_TEST, "", Installer::Complete},

        // volumeCount against the volumes there are.
        {"volume_count_zero", 3, block([](SetupBlock &b) { b.volumeCount = 0; }), S_OK, S_DAMAGED,
         SAME_AS_TEST, "ends too early", Installer::Complete},
        {"volume_count_256", 3, block([](SetupBlock &b) { b.volumeCount = 256; }), S_OK, S_DAMAGED,
         SAME_AS_TEST, "ends too early", Installer::Complete},
        // install makes the program folder without asking, so test calls a
        // name that leaves the Programs folder unsafe; extract makes none.
        {"default_folder_leaving_the_programs_folder", 2,
         block([](SetupBlock &b) { b.texts[TEXT_DEFAULT_FOLDER] = "..\\..\\..\\Startup"; }), S_OK,
         S_DAMAGED, S_OK, "leaves the Start menu's Programs folder", Installer::Complete, true},
        {"volume_count_too_high", 3, block([](SetupBlock &b) { b.volumeCount = 5; }), S_OK,
         S_DAMAGED, S_FAILED, "DISK4.CMP", Installer::Cancelled},
    };
}

// DISK2.CMP of another package of three volumes, cut as basePackage's are.
Bytes secondVolumeOfAnotherPackage() {
    static const std::vector<test::PackageFile> files = {
        {"", "OTHER.EXE", 30000},
        {"DOCS", "NOTES.TXT", 9000},
    };
    static const std::uint64_t stream = test::makePackage(files, 0).volumes.at(0)->size();
    static const PackageImage other = test::makePackage(files, stream / 3 + 1);
    return other.volumes.at(1).value();
}

std::vector<DamageCase> volumeCases() {
    auto missing = [](std::optional<Bytes> &v) { v.reset(); };
    auto empty = [](std::optional<Bytes> &v) { v = Bytes{}; };
    auto junk = [](std::optional<Bytes> &v) { v = Bytes(300, 0xA5); };
    auto appendJunk = [](std::optional<Bytes> &v) { v.value().insert(v.value().end(), 500, 0x5A); };
    auto swap12 = [](PackageImage &p) { std::swap(p.volumes.at(0), p.volumes.at(1)); };
    return {
        {"last_volume_truncated", 3, truncateVolume(3), S_OK, S_DAMAGED, SAME_AS_TEST,
         "ends too early", Installer::Complete},
        {"first_volume_truncated", 3, truncateVolume(1), S_OK, S_EITHER, SAME_AS_TEST, "",
         Installer::Any},
        {"middle_volume_truncated", 3, truncateVolume(2), S_OK, S_EITHER, SAME_AS_TEST, "",
         Installer::Any},
        // Without a terminal to ask for it, extract fails (1).
        {"last_volume_missing", 3, volume(3, missing), S_OK, S_DAMAGED, S_FAILED, "DISK3.CMP",
         Installer::Cancelled},
        {"first_volume_missing", 3, volume(1, missing), S_OK, S_DAMAGED, S_FAILED, "DISK1.CMP",
         Installer::Cancelled},
        {"only_volume_missing", 2, [](PackageImage &p) { p.volumes.clear(); }, S_OK, S_DAMAGED,
         S_FAILED, "DISK1.CMP", Installer::Cancelled},
        {"middle_volume_empty", 3, volume(2, empty), S_OK, S_EITHER, SAME_AS_TEST, "",
         Installer::Any},
        {"last_volume_empty", 2, volume(2, empty), S_OK, S_DAMAGED, SAME_AS_TEST, "ends too early",
         Installer::Complete},
        {"volumes_of_unequal_length", 3, splitAt({1000, 2048, 0}), S_OK, S_OK, SAME_AS_TEST, "",
         Installer::Complete, true},
        // Nothing points at DISK2.CMP: the stream runs out, and any volume
        // could have made it do so.
        {"middle_volume_of_another_package", 3,
         volume(2, [](std::optional<Bytes> &v) { v = secondVolumeOfAnotherPackage(); }), S_OK,
         S_DAMAGED, SAME_AS_TEST, "DISK1.CMP ... DISK3.CMP: the compressed stream ends too early",
         Installer::Any},
        {"volumes_swapped", 3, swap12, S_OK, S_EITHER, SAME_AS_TEST, "", Installer::Any},
        {"middle_volume_replaced", 3, volume(2, junk), S_OK, S_EITHER, SAME_AS_TEST, "",
         Installer::Any},
        {"extra_volume_after_the_last", 3, volume(4, junk), S_OK, S_OK, SAME_AS_TEST, "",
         Installer::Complete, true},
        {"bytes_after_the_stream", 3, volume(3, appendJunk), S_OK, S_OK, SAME_AS_TEST, "",
         Installer::Complete, true},
    };
}

std::vector<DamageCase> unsafeNameCases() {
    struct Form {
        const char *name;
        Damage damage;
    };
    const Form refused[] = {
        {"subdir_parent", subdirOfFirstRow("..")},
        {"subdir_climbing_out", subdirOfFirstRow("a\\..\\..\\x")},
        {"subdir_climbing_with_slashes", subdirOfFirstRow("a/../../x")},
        {"subdir_parent_at_the_end", subdirOfFirstRow("a\\..\\..")},
        {"subdir_with_drive", subdirOfFirstRow("C:\\x")},
        {"subdir_drive_relative", subdirOfFirstRow("C:x")},
        {"subdir_rooted", subdirOfFirstRow("\\x")},
        {"subdir_rooted_slash", subdirOfFirstRow("/x")},
        {"subdir_unc", subdirOfFirstRow("\\\\server\\share")},
        {"name_empty", nameOfFirstRow("")},
        {"name_parent", nameOfFirstRow("..")},
        {"name_dot", nameOfFirstRow(".")},
        {"name_ending_with_backslash", nameOfFirstRow("DIR\\")},
        {"name_ending_with_colon", nameOfFirstRow("C:")},
        {"name_rooted_slash", nameOfFirstRow("/x")},
        {"name_climbing_with_slashes", nameOfFirstRow("../../x")},
        // Windows opens a device for these, wherever they stand.
        {"name_device", nameOfFirstRow("NUL")},
        {"name_device_with_extension", nameOfFirstRow("CON.TXT")},
        {"subdir_device", subdirOfFirstRow("docs\\com1")},
        // Windows drops trailing dots and spaces from a level, so ".. "
        // would open "..": refused on every system.
        {"subdir_dot_dot_space", subdirOfFirstRow(".. ")},
        {"subdir_three_dots", subdirOfFirstRow("...")},
        {"subdir_dot_dot_space_then_more", subdirOfFirstRow(".. \\x")},
        {"subdir_dot_space_dot", subdirOfFirstRow(". .")},
        {"subdir_with_dot_levels", subdirOfFirstRow(".\\.")},
        {"name_dot_dot_space", nameOfFirstRow(".. ")},
        {"name_with_parent_levels", nameOfFirstRow("..\\..\\APP.EXE")},
        {"name_ending_with_a_dot", nameOfFirstRow("APP.EXE.")},
    };
    // The installer keeps only the file-name part of a name, and these stay
    // inside the target on both systems.
    const Form kept[] = {
        {"name_with_drive", nameOfFirstRow("C:\\APP.EXE")},
        {"name_drive_relative", nameOfFirstRow("C:APP.EXE")},
        {"name_with_a_folder", nameOfFirstRow("bin\\APP.EXE")},
        // The name the staging file takes in an empty folder.
        {"name_of_the_staging_file",
         [](PackageImage &p) {
             nameOfFirstRow("1.$$$")(p);
             p.files["1.$$$"] = p.files.at("APP.EXE");
             p.files.erase("APP.EXE");
         }},
    };
    // Names as long as a string can hold, which some systems refuse. The
    // POSIX side takes them as they are; wherever they land, it must be in
    // the target.
    const Form odd[] = {
        {"name_255_characters", nameOfFirstRow(std::string(251, 'N') + ".EXE")},
        {"subdir_255_characters", subdirOfFirstRow(std::string(255, 'S'))},
    };
    std::vector<DamageCase> cases;
    for (const Form &form : odd) {
        DamageCase c{form.name, 2, form.damage, S_OK, S_EITHER, SAME_AS_TEST, "", Installer::Any};
        c.exactFiles = false;
        cases.push_back(c);
    }
    for (const Form &form : refused)
        cases.push_back({form.name, 2, form.damage, S_OK, S_DAMAGED, SAME_AS_TEST,
                         "file table row 1: ", Installer::EntryUnsafe});
    for (const Form &form : kept)
        cases.push_back(
            {form.name, 2, form.damage, S_OK, S_OK, SAME_AS_TEST, "", Installer::Complete, true});
    return cases;
}

std::vector<DamageCase> flipCases() {
    struct Where {
        const char *name;
        Region region;
        Statuses list, test;
    };
    const Where regions[] = {
        {"stub", Region::Stub, S_OK, S_OK},
        {"colours", Region::Colours, S_OK, S_OK},
        {"header", Region::Header, S_EITHER, S_EITHER},
        {"texts", Region::Texts, S_EITHER, S_EITHER},
        {"file_table", Region::FileTable, S_EITHER, S_EITHER},
        {"trailer", Region::Trailer, S_DAMAGED, S_DAMAGED},
        {"volume1", Region::Volume1, S_OK, S_EITHER},
        {"volume2", Region::Volume2, S_OK, S_EITHER},
        {"volume3", Region::Volume3, S_OK, S_EITHER},
    };
    std::vector<DamageCase> cases;
    for (const Where &where : regions) {
        for (unsigned seed = 1; seed <= 4; ++seed) {
            const int count = static_cast<int>(seed % 3) + 1;
            const bool harmless = where.region == Region::Stub || where.region == Region::Colours;
            cases.push_back({std::string("flip_") + where.name + "_" + std::to_string(seed), 3,
                             flipIn(where.region, count, seed), where.list, where.test,
                             SAME_AS_TEST, "", harmless ? Installer::Complete : Installer::Any,
                             harmless});
        }
    }
    return cases;
}

std::string caseName(const testing::TestParamInfo<DamageCase> &info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Block, DamagedPackage, testing::ValuesIn(blockCases()), caseName);
INSTANTIATE_TEST_SUITE_P(Volumes, DamagedPackage, testing::ValuesIn(volumeCases()), caseName);
INSTANTIATE_TEST_SUITE_P(UnsafeNames, DamagedPackage, testing::ValuesIn(unsafeNameCases()),
                         caseName);
INSTANTIATE_TEST_SUITE_P(ByteFlips, DamagedPackage, testing::ValuesIn(flipCases()), caseName);

// ---- docs/damage.md --------------------------------------------------------

// The tables of docs/damage.md give, for every case above, the statuses of
// list, test and extract that the case expects; a case's name in the last
// column ties its row to it.
TEST(DamagedPackageBase, DocsTableMatchesTheCases) {
#ifdef _WIN32
    GTEST_SKIP() << "checked by the native build";
#else
    std::ifstream doc(ORVANTA_SOURCE_DIR "/docs/damage.md");
    ASSERT_TRUE(doc) << ORVANTA_SOURCE_DIR "/docs/damage.md";
    std::map<std::string, std::vector<std::string>> rows; // case -> cells of its row
    std::string line;
    while (std::getline(doc, line)) {
        if (line.size() < 4 || line.compare(0, 2, "| ") != 0 || line.back() != '|')
            continue;
        std::vector<std::string> cells;
        std::size_t start = 2;
        for (std::size_t bar; (bar = line.find(" | ", start)) != std::string::npos; start = bar + 3)
            cells.push_back(line.substr(start, bar - start));
        cells.push_back(line.substr(start, line.size() - 2 - start));
        if (cells.size() != 6)
            continue;
        for (std::size_t open = cells[5].find('`'); open != std::string::npos;) {
            const std::size_t close = cells[5].find('`', open + 1);
            const std::string name = cells[5].substr(open + 1, close - open - 1);
            EXPECT_EQ(rows.count(name), 0u) << name << " has two rows";
            rows[name] = cells;
            open = close == std::string::npos ? close : cells[5].find('`', close + 1);
        }
    }
    std::set<std::string> known;
    for (const auto &table : {blockCases(), volumeCases(), unsafeNameCases()}) {
        for (const DamageCase &c : table) {
            known.insert(c.name);
            const auto row = rows.find(c.name);
            if (row == rows.end()) {
                ADD_FAILURE() << "docs/damage.md has no row for " << c.name;
                continue;
            }
            const std::string extract =
                c.extract == SAME_AS_TEST ? "as `test`" : statusesText(c.extract);
            EXPECT_EQ(row->second[1], statusesText(c.list)) << c.name << ": list";
            EXPECT_EQ(row->second[2], statusesText(c.test)) << c.name << ": test";
            EXPECT_EQ(row->second[3], extract) << c.name << ": extract";
        }
    }
    for (const auto &[name, cells] : rows)
        EXPECT_EQ(known.count(name), 1u) << "docs/damage.md names " << name << ", no case";
#endif
}

// ---- what the format cannot tell ------------------------------------------

// The block as the packer wrote it is what the layout above describes, so
// that every damage lands where its name says.
TEST(DamagedPackageBase, LayoutMatchesThePackersBlock) {
    for (const int volumes : {2, 3}) {
        PackageImage image = basePackage(volumes);
        EXPECT_EQ(image.volumes.size(), static_cast<std::size_t>(volumes));
        const Bytes written = image.setup;
        image.rewrite(image.block);
        EXPECT_EQ(image.setup, written);
        const test::BlockLayout layout(image);
        EXPECT_EQ(layout.trailer + 4, written.size());
        EXPECT_EQ(written[layout.rows[0].name], 7); // "APP.EXE"
    }
}

// There is no checksum: a changed byte in the middle of the stream that
// still decodes to the full length passes test, and extract writes
// different content without noticing.
TEST(DamagedPackageBase, ChangedStreamBytesCanPassTest) {
    const PackageImage &base = basePackage(2);
    const Bytes &first = *base.volumes.at(0);
    bool found = false;
    for (std::size_t at = first.size() / 2; at < first.size() / 2 + 64 && !found; ++at) {
        test::TempDir dir;
        PackageImage image = base;
        (*image.volumes[0])[at] ^= 0x01;
        image.writeTo(dir.file("pkg"));
        const std::string setupPath = dir.file("pkg\\SETUP.EXE");
        if (libraryTest(setupPath))
            continue;
        found = true;

        SetupData data;
        ASSERT_EQ(loadSetupDataFrom(setupPath, data), 0);
        InstallState state;
        state.setupDir = directoryPart(setupPath);
        state.installDir = dir.file("target");
        ASSERT_TRUE(ensureDirectory(state.installDir));
        state.stagingPath = stagingName(state.installDir);
        state.keepGoing = 1;
        RefusingHost host;
        EXPECT_EQ(runExtraction(state, data, host), 1);
        tryDeleteFile(state.stagingPath);
        bool differs = false;
        for (const auto &[path, content] : image.files)
            differs |= test::readWholeFile(test::pathBelow(dir.file("target"), path)) != content;
        EXPECT_TRUE(differs) << "byte " << at << " changed nothing";
    }
    EXPECT_TRUE(found) << "every changed byte was caught; the stream check is stricter than "
                          "documented";
}

// A block may claim up to 1.6 GB against a stream of a few bytes. Once the
// volumes have run dry the verdict cannot change, so the check stops there
// instead of decoding zero bits up to totalSize.
TEST(DamagedPackageBase, StreamFarTooShortIsRefusedWithoutDecodingItAll) {
    test::TempDir dir;
    PackageImage image = basePackage(2);
    block([](SetupBlock &b) { b.totalSize = 1000000000; })(image);
    image.writeTo(dir.file("pkg"));
    SetupData data;
    ASSERT_FALSE(loadPackageBlock(dir.file("pkg\\SETUP.EXE"), data));
    StreamStats stats;
    const PackageProblem problem = checkStream(dir.file("pkg"), data, stats);
    EXPECT_EQ(problem.kind, PackageProblem::Kind::Damaged);
    EXPECT_NE(problem.problem.find("ends too early"), std::string::npos) << problem.message();
    EXPECT_GT(stats.bitsUsed, stats.volumeBytes * 8);
    EXPECT_LT(stats.decodedBytes, 1000000u);
}

} // namespace
} // namespace orvanta
