// orvanta extract PKG [-d DIR] [--force] [--follow-links]: installs a package's files into a
// folder through the installer's own engine, without Windows.

#include <cstdio>
#include <memory>

#include "cli/command.h"
#include "cli/package_extraction.h"
#include "cli/package_support.h"
#include "cli/terminal_host.h"
#include "platform/platform.h"
#include "platform/terminal.h"

namespace orvanta::cli {

namespace {

// Turns the command line of the extract subcommand into settings for the extraction engine and
// prints one summary line. addExtractCommand binds the options to an ExtractArguments object; once
// the command line is parsed, the callback passes it to runExtract. That loads the package first
// and then extracts into the folder, using one settings object for both steps.
struct ExtractArguments {
    std::string package;
    std::string directory = ".";
    bool force = false;
    bool quiet = false;
    bool verbose = false;
    bool followLinks = false;
};

// Returns EXIT_OK also when files were kept, since keeping them is what the package asked for; the
// summary then names --force.
int runExtract(const ExtractArguments &arguments) {
    ExtractionSettings settings;
    // Volumes are asked for only when stdin is a terminal, so a script isn't left waiting at a
    // prompt.
    settings.askForVolumes = platform::stdinIsTerminal();
    settings.volumeNote = "no terminal to ask for it";
    settings.force = arguments.force;
    settings.quiet = arguments.quiet;
    settings.verbose = arguments.verbose;
    settings.followLinks = arguments.followLinks;
    LoadedPackage loaded;
    loadPackage(arguments.package, settings, loaded);

    const std::string directory = userDirectory(arguments.directory);
    InstallState state;
    const ExtractionCounts counts = extractInto(loaded, directory, settings, state);
    std::printf("%s: %s written from %s", platform::toNativePath(directory).c_str(),
                countOf(static_cast<unsigned long long>(counts.written), "file").c_str(),
                arguments.package.c_str());
    // The wording follows the count: 1 gives "it exists" and "replace it", 2 gives "they exist"
    // and "replace them".
    if (counts.kept > 0)
        std::printf(", %d kept because %s and the package says not to replace %s; --force "
                    "replaces %s",
                    counts.kept, counts.kept == 1 ? "it exists" : "they exist",
                    counts.kept == 1 ? "it" : "them", counts.kept == 1 ? "it" : "them");
    std::printf("\n");
    return EXIT_OK;
}
} // namespace

void addExtractCommand(CLI::App &parent, int &exitStatus) {
    // The options keep references into this object and the callback runs after this function has
    // returned, so the callback holds a shared pointer to it. exitStatus is held by reference and
    // must outlive the parse.
    auto arguments = std::make_shared<ExtractArguments>();
    CLI::App *command = parent.add_subcommand(
        "extract", "Install a package's files into a folder, as the installer would");
    addPackageArgument(*command, arguments->package);
    addDirectoryOption(*command, arguments->directory,
                       "the installation folder, created when missing (default: the current "
                       "folder)");
    command->add_flag("-f,--force", arguments->force,
                      "replace existing files even where the package says not to, read-only "
                      "ones too");
    command->add_flag("--follow-links", arguments->followLinks,
                      "follow folders inside the target folder that are symbolic links "
                      "(refused by default)");
    CLI::Option *quiet =
        command->add_flag("-q,--quiet", arguments->quiet, "no progress bars and no notes");
    // excludes makes the parser reject --quiet together with --verbose, so runExtract never sees
    // both set.
    command
        ->add_flag("-v,--verbose", arguments->verbose,
                   "list the files written and kept, in the package's order")
        ->excludes(quiet);
    command->callback([arguments, &exitStatus] { exitStatus = runExtract(*arguments); });
}

} // namespace orvanta::cli
