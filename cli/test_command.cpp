// orvanta test PKG: checks a package without writing anything.

#include <cstdio>
#include <memory>

#include "cli/command.h"
#include "cli/package_support.h"
#include "core/paths.h"
#include "pack/package_check.h"

namespace orvanta::cli {

namespace {

struct TestArguments {
    std::string package;
    bool quiet = false;
};

int runTest(const TestArguments &arguments) {
    const std::string &package = arguments.package;
    const std::string setupPath = userPath(package);
    SetupData data;
    std::vector<std::string> notes;
    loadCheckedBlock(setupPath, data, notes);
    const std::string setupDir = directoryPart(setupPath);
    if (const PackageProblem problem = checkVolumesPresent(setupDir, data))
        failWith(problem);
    const StreamStats stats = checkWholeStream(package, setupDir, data, !arguments.quiet);
    const std::uint64_t bytesUsed = (stats.bitsUsed + 7) / 8;
    if (stats.volumeBytes > bytesUsed)
        notes.push_back(std::to_string(stats.volumeBytes - bytesUsed) +
                        " bytes at the end of the volumes are not used by the stream");
    if (!arguments.quiet)
        for (const std::string &note : notes)
            std::printf("note: %s\n", note.c_str());
    std::printf("OK: %s: %d files, %u bytes, %llu compressed bytes in %u volume%s\n",
                package.c_str(), data.entryCount, data.totalSize,
                static_cast<unsigned long long>(stats.volumeBytes), volumesUsed(data),
                volumesUsed(data) == 1 ? "" : "s");
    return EXIT_OK;
}
} // namespace

void addTestCommand(CLI::App &parent, int &exitStatus) {
    auto arguments = std::make_shared<TestArguments>();
    CLI::App *command = parent.add_subcommand(
        "test", "Check a package: its block, file table, volumes and the whole stream");
    command->add_option("package", arguments->package, "the package's SETUP.EXE")->required();
    command->add_flag("-q,--quiet", arguments->quiet, "no progress bar and no notes");
    command->callback([arguments, &exitStatus] { exitStatus = runTest(*arguments); });
}

} // namespace orvanta::cli
