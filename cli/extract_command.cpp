// orvanta extract PKG [-d DIR] [--force] [--follow-links]: installs a package's files into a
// folder through the installer's own engine, without Windows.

#include <cstdio>
#include <memory>

#include "cli/command.h"
#include "cli/package_extraction.h"
#include "cli/package_support.h"
#include "cli/terminal_host.h"
#include "platform/platform.h"

namespace orvanta::cli {

namespace {

struct ExtractArguments {
    std::string package;
    std::string directory = ".";
    bool force = false;
    bool followLinks = false;
};

int runExtract(const ExtractArguments &arguments) {
    ExtractionSettings settings;
    settings.askForVolumes = stdinIsTerminal();
    settings.volumeNote = "no terminal to ask for it";
    settings.force = arguments.force;
    settings.followLinks = arguments.followLinks;
    LoadedPackage loaded;
    loadPackage(arguments.package, settings, loaded);

    const std::string directory = userDirectory(arguments.directory);
    InstallState state;
    extractInto(loaded, directory, settings, state);
    std::printf("%s: %d files extracted from %s\n", platform::toNativePath(directory).c_str(),
                loaded.data.entryCount, arguments.package.c_str());
    return EXIT_OK;
}

const Command extractCommand(40, [](CLI::App &parent, int &exitStatus) {
    auto arguments = std::make_shared<ExtractArguments>();
    CLI::App *command = parent.add_subcommand(
        "extract", "Install a package's files into a folder, as the installer would");
    command->add_option("package", arguments->package, "the package's SETUP.EXE")->required();
    command->add_option("-d,--directory", arguments->directory,
                        "the installation folder, created when missing (default: the current "
                        "folder)");
    command->add_flag("-f,--force", arguments->force,
                      "replace existing files even where the package says not to, read-only "
                      "ones too");
    command->add_flag("--follow-links", arguments->followLinks,
                      "follow folders inside the target folder that are symbolic links "
                      "(refused by default)");
    command->callback([arguments, &exitStatus] { exitStatus = runExtract(*arguments); });
});

} // namespace

} // namespace orvanta::cli
