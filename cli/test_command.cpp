// orvanta test PKG: checks a package without writing anything.

#include <cstdio>
#include <memory>

#include "cli/command.h"
#include "cli/package_support.h"
#include "core/paths.h"
#include "pack/package_check.h"
#include "platform/platform.h"

namespace orvanta::cli {

namespace {

int runTest(const std::string &package) {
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
    const StreamStats stats = checkWholeStream(package, setupDir, data);
    const std::uint64_t bytesUsed = (stats.bitsUsed + 7) / 8;
    if (stats.volumeBytes > bytesUsed)
        notes.push_back(std::to_string(stats.volumeBytes - bytesUsed) +
                        " bytes at the end of the volumes are not used by the stream");
    for (const std::string &note : notes)
        std::printf("note: %s\n", note.c_str());
    // Everything else was checked, but not what the record states.
    if (data.integrity.state == RecordState::NewerVersion)
        throw CommandError{platform::toNativePath(setupPath) + ": " + newerRecordText(data),
                           EXIT_FAILURE_GENERAL};
    std::printf("OK: %s: %d files, %u bytes, %llu compressed bytes in %u volume%s\n",
                package.c_str(), data.entryCount, data.totalSize,
                static_cast<unsigned long long>(stats.volumeBytes), volumesUsed(data),
                volumesUsed(data) == 1 ? "" : "s");
    return EXIT_OK;
}

const Command testCommand(30, [](CLI::App &parent, int &exitStatus) {
    auto package = std::make_shared<std::string>();
    CLI::App *command = parent.add_subcommand(
        "test", "Check a package: its block, file table, volumes and the whole stream");
    command->add_option("package", *package, "the package's SETUP.EXE")->required();
    command->callback([package, &exitStatus] { exitStatus = runTest(*package); });
});

} // namespace

} // namespace orvanta::cli
