// orvanta pack MANIFEST [-o OUTDIR] [--stub PATH] [--define NAME=VALUE]...

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "cli/command.h"
#include "cli/package_support.h"
#include "cli/terminal_host.h"
#include "core/paths.h"
#include "pack/manifest.h"
#include "pack/pack_error.h"
#include "pack/package_writer.h"
#include "platform/platform.h"

namespace orvanta::cli {

namespace {

struct PackArguments {
    std::string manifest;
    std::string outputDir = ".";
    std::string stub;
    std::vector<std::string> defines;
};

// --stub, then ORVANTA_STUB, then setup.exe beside this program.
std::string findStub(const std::string &given) {
    if (!given.empty())
        return userPath(given);
    if (const char *fromEnvironment = std::getenv("ORVANTA_STUB"))
        if (*fromEnvironment)
            return userPath(fromEnvironment);
    const std::string beside = joinPath(directoryPart(platform::moduleFileName()), "setup.exe");
    if (fileExists(beside))
        return beside;
    throw CommandError{"no installer stub: give --stub PATH or set ORVANTA_STUB (" +
                           platform::toNativePath(beside) + " does not exist)",
                       EXIT_USAGE};
}

ManifestDefines parseDefines(const std::vector<std::string> &given) {
    ManifestDefines defines;
    for (const std::string &item : given) {
        const std::size_t equals = item.find('=');
        if (equals == std::string::npos || equals == 0)
            throw CommandError{"--define " + item + ": give NAME=VALUE", EXIT_USAGE};
        defines[item.substr(0, equals)] = item.substr(equals + 1);
    }
    return defines;
}

int runPack(const PackArguments &arguments) {
    const std::string stub = findStub(arguments.stub);
    catchInterrupts();
    try {
        const Manifest manifest = loadManifest(std::filesystem::path(arguments.manifest),
                                               parseDefines(arguments.defines));
        ProgressLine bar(stderrIsTerminal());
        PackOptions options;
        options.outputDir = userDirectory(arguments.outputDir);
        options.stubPath = stub;
        options.progress = [&bar](std::uint64_t done, std::uint64_t total) {
            if (interrupted())
                throw EPackError("interrupted; nothing was written");
            bar.show(total == 0 ? 100 : static_cast<std::int32_t>(done * 100 / total));
        };
        const PackResult result = writePackage(manifest, options);
        bar.end();
        std::printf("%s: %zu files, %u bytes, compressed to %llu bytes in %u volume%s\n",
                    platform::toNativePath(result.setupPath).c_str(), manifest.files.size(),
                    result.totalSize, static_cast<unsigned long long>(result.compressedSize),
                    result.volumeCount, result.volumeCount == 1 ? "" : "s");
    } catch (const EPackError &e) {
        throw CommandError{e.what(), interrupted() ? EXIT_CANCELLED : EXIT_FAILURE_GENERAL};
    }
    return EXIT_OK;
}

const Command packCommand(10, [](CLI::App &parent, int &exitStatus) {
    auto arguments = std::make_shared<PackArguments>();
    CLI::App *command = parent.add_subcommand(
        "pack", "Make SETUP.EXE and its volumes DISK1.CMP ... from a TOML manifest");
    command->add_option("manifest", arguments->manifest, "the package manifest (TOML)")->required();
    command->add_option("-o,--output", arguments->outputDir,
                        "folder for SETUP.EXE and the volumes (default: the current folder)");
    command->add_option("--stub", arguments->stub,
                        "the installer stub (default: $ORVANTA_STUB, else setup.exe beside "
                        "this program)");
    command
        ->add_option("-D,--define", arguments->defines,
                     "NAME=VALUE: the value of ${NAME} in the manifest's strings")
        ->allow_extra_args(false);
    command->callback([arguments, &exitStatus] { exitStatus = runPack(*arguments); });
});

} // namespace

} // namespace orvanta::cli
