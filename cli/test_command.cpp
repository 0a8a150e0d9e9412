// orvanta test PKG: checks a package without writing anything.

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "cli/command.h"
#include "cli/package_support.h"
#include "format/codepage.h"
#include "install/entry_target.h"
#include "package/package_check.h"
#include "platform/paths.h"
#include "platform/platform.h"

namespace orvanta::cli {

namespace {

// Warnings about rows that install fine but not as a reader may expect:
// several rows writing one file, and names that a Linux system cannot hold.
std::vector<std::string> targetWarnings(const SetupData &data) {
    std::vector<std::string> warnings;
    // Maps each target key to the target's text as first seen and the number of rows that write
    // it.
    std::map<std::string, std::pair<std::string, int>> targets;
    for (const LibRec *row = data.fileTable.get(); row != nullptr; row = row->next.get()) {
        const std::string shownTarget =
            windows1252ToUtf8(joinPath(row->subdir, fileNamePart(row->name)));
        // A new key starts as an empty text and 0, so the test below holds for the first row
        // alone; later rows only raise the count, even if they spell the name differently.
        auto &seen = targets[windowsTargetKey(row->subdir, row->name)];
        if (seen.second++ == 0)
            seen.first = shownTarget;
        const std::string level =
            levelTooLong(windows1252ToUtf8(row->subdir), windows1252ToUtf8(row->name));
        if (!level.empty())
            warnings.push_back(shownTarget + ": name too long for a Linux system (" +
                               std::to_string(level.size()) + " bytes in UTF-8, at most " +
                               std::to_string(MAX_NAME_BYTES) + "); extract refuses it there");
    }
    // These follow the name warnings, in key order and not in row order. A target written by three
    // rows gives one warning with the count 3.
    for (const auto &target : targets)
        if (target.second.second > 1)
            warnings.push_back(target.second.first + ": written by " +
                               std::to_string(target.second.second) +
                               " rows; the installer leaves the last one that may replace it");
    return warnings;
}

struct TestArguments {
    std::string package;
    bool quiet = false;
};

// The checks go from cheap to costly: block, presence of the volumes, their contents, then the
// decoding of the whole stream. Notes and warnings are collected on the way and printed after the
// checks.
int runTest(const TestArguments &arguments) {
    const std::string &package = arguments.package;
    const std::string setupPath = userPath(package);
    SetupData data;
    std::vector<std::string> notes;
    loadCheckedBlock(setupPath, data, notes);
    const std::string setupDir = directoryPart(setupPath);
    // Said before any verdict, so that a failure is read knowing it.
    if (data.integrity.state == RecordState::Absent) {
        std::printf("note: the package carries no integrity data; its volumes and files are "
                    "checked only as far as the format allows\n");
        std::fflush(stdout);
    }
    if (const PackageProblem problem = checkVolumesPresent(setupDir, data))
        failWith(problem);
    if (const PackageProblem problem = checkVolumeContents(setupDir, data))
        failWith(problem);
    const StreamStats stats = checkWholeStream(package, setupDir, data, !arguments.quiet);
    std::vector<std::string> warnings;
    if (const PackageProblem problem = checkFolderTexts(setupPath, data, warnings))
        failWith(problem);
    // Rounds up to whole bytes, since the last one may be used in part: 17 bits take (17 + 7) / 8
    // = 3 bytes. With 10 volume bytes, 7 are then reported as unused.
    const std::uint64_t bytesUsed = (stats.bitsUsed + 7) / 8;
    // The comparison also guards the unsigned subtraction, which would wrap if the stream used
    // more bits than the volumes hold.
    if (stats.volumeBytes > bytesUsed)
        notes.push_back(std::to_string(stats.volumeBytes - bytesUsed) +
                        " bytes at the end of the volumes are not used by the stream");
    if (!arguments.quiet)
        for (const std::string &note : notes)
            std::printf("note: %s\n", note.c_str());
    for (const std::string &warning : targetWarnings(data))
        warnings.push_back(warning);
    // Warnings are printed even with --quiet, and they leave the exit status as it is.
    for (const std::string &warning : warnings)
        std::printf("warning: %s\n", printable(warning).c_str());
    // Everything else was checked, but not what the record states.
    if (data.integrity.state == RecordState::NewerVersion)
        throw CommandError{platform::toNativePath(setupPath) + ": " + newerRecordText(data),
                           EXIT_FAILURE_GENERAL};
    // A negative entryCount is raised to 0 first; cast directly, -1 would print as
    // 18446744073709551615.
    std::printf(
        "OK: %s: %s, %u bytes, %llu compressed bytes in %s\n", package.c_str(),
        countOf(static_cast<unsigned long long>(std::max(data.entryCount, 0)), "file").c_str(),
        data.totalSize, static_cast<unsigned long long>(stats.volumeBytes),
        countOf(volumesUsed(data), "volume").c_str());
    return EXIT_OK;
}
} // namespace

void addTestCommand(CLI::App &parent, int &exitStatus) {
    // The parser keeps references to these fields and runs the callback after this function has
    // returned. The callback's copy of the shared pointer keeps them alive until then; exitStatus
    // is held by reference, so the caller's variable must outlive the parsing.
    auto arguments = std::make_shared<TestArguments>();
    CLI::App *command = parent.add_subcommand(
        "test", "Check a package: its block, file table, volumes and the whole stream");
    addPackageArgument(*command, arguments->package);
    command->add_flag("-q,--quiet", arguments->quiet, "no progress bar and no notes");
    command->callback([arguments, &exitStatus] { exitStatus = runTest(*arguments); });
}

} // namespace orvanta::cli
