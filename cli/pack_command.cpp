// orvanta pack MANIFEST [-o OUTDIR] [--stub PATH] [--define NAME=VALUE]... [--dry-run]
//              [--no-integrity] [--sign-command 'CMD {}'] [-q | -v]

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "cli/command.h"
#include "cli/package_support.h"
#include "cli/terminal_host.h"
#include "pack/manifest.h"
#include "pack/pack_error.h"
#include "pack/package_date.h"
#include "pack/package_writer.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/terminal.h"

namespace orvanta::cli {

namespace {

// Builds an installer package from a manifest, or only measures it with --dry-run. Parsing fills a
// PackArguments and the callback hands it to runPack(), which checks the sign command, finds the
// stub, loads the manifest with the --define values, prints warnings, notes and folder walks, and
// then calls either runDryRun() or writePackage(). Both report through the same progress function,
// which is also where an interrupt is noticed. Packing errors travel as EPackError and become a
// CommandError with an exit status at the end of runPack().
struct PackArguments {
    std::string manifest;
    std::string outputDir = ".";
    std::string stub;
    std::vector<std::string> defines;
    bool dryRun = false;
    bool noIntegrity = false;
    std::string signCommand;
    bool quiet = false;
    bool verbose = false;
};

// Runs the user's sign command on the finished SETUP.EXE; a failure fails the
// pack, which then leaves nothing behind.
void runSignCommand(const std::string &command, const std::string &setupPath) {
    // Two results are kept apart: code tells whether the command could be started, exitCode what
    // it returned. Both failures are thrown as EPackError, because this runs inside writePackage()
    // and runPack() turns that type into an exit status.
    int exitCode = -1;
    const std::string nativePath = platform::toNativePath(setupPath);
    const std::uint32_t code = platform::runCommandOnFile(command, nativePath, exitCode);
    if (code != 0)
        throw EPackError("--sign-command: cannot run the command (" +
                         platform::systemErrorText(code) + ")");
    if (exitCode != 0)
        throw EPackError("--sign-command failed on " + nativePath + " (exit status " +
                         std::to_string(exitCode) + "); no package was left");
}

// --stub, then ORVANTA_STUB, then setup.exe beside this program (a build
// tree, or a Windows folder), then ../share/orvanta/setup.exe from it (an
// installed tree: PREFIX/bin/orvanta and PREFIX/share/orvanta/setup.exe).
// A stub named on the command line or in the environment that is not a
// file is a bad command line, as a missing default stub is.
std::string givenStub(const std::string &given, const std::string &where) {
    const std::string path = userPath(given);
    platform::FoundEntry entry;
    if (!platform::findFirst(path, &entry))
        throw CommandError{where + " " + given + ": " +
                               platform::systemErrorText(platform::ERR_FILE_NOT_FOUND),
                           EXIT_USAGE};
    // findFirst() finds folders as well as files, so a folder has to be turned down separately.
    if (entry.attributes & platform::ATTR_DIRECTORY)
        throw CommandError{where + " " + given + ": " +
                               platform::systemErrorText(platform::ERR_ACCESS_DENIED) +
                               " (a folder, not the installer stub)",
                           EXIT_USAGE};
    return path;
}

std::string findStub(const std::string &given) {
    if (!given.empty())
        return givenStub(given, "--stub");
    // A variable that is set but empty counts as unset, and the search goes on to the default
    // places.
    if (const char *fromEnvironment = std::getenv("ORVANTA_STUB"))
        if (*fromEnvironment)
            return givenStub(fromEnvironment, "ORVANTA_STUB");
    const std::string programDir = directoryPart(platform::moduleFileName());
    const std::string beside = joinPath(programDir, "setup.exe");
    // programDir ends with its separator; the prefix is the folder above it.
    const std::string prefix = programDir.empty()
                                   ? programDir
                                   : directoryPart(programDir.substr(0, programDir.size() - 1));
    const std::string installed = joinPath(prefix, "share\\orvanta\\setup.exe");
    for (const std::string &candidate : {beside, installed})
        if (fileExists(candidate))
            return candidate;
    // Names both default places, so the user sees where a stub was looked for.
    throw CommandError{"no installer stub: give --stub PATH or set ORVANTA_STUB (neither " +
                           platform::toNativePath(beside) + " nor " +
                           platform::toNativePath(installed) + " exists)",
                       EXIT_USAGE};
}

// Splits at the first '=' only: "URL=a=b" gives URL the value "a=b", and "NAME=" gives an empty
// value. "=x" and a word without '=' are refused. When a name is given twice, the later value
// replaces the earlier one.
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

// Unset and empty both give nullopt, so an empty variable is not parsed as a number.
std::optional<std::int64_t> sourceDateEpoch() {
    const char *value = std::getenv("SOURCE_DATE_EPOCH");
    if (!value || !*value)
        return std::nullopt;
    return parseSourceDateEpoch(value);
}

// Adds a plain "s" for every count but 1: "0 files", "1 file", "2 files". It suits only words that
// form their plural that way.
std::string counted(std::size_t count, const char *thing) {
    return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

// What each folder entry takes and leaves out; with paths, each of them in
// the order of the walk, "+" taken, "-" left out and why.
void printFolderWalks(const Manifest &manifest, bool paths) {
    for (const FolderWalk &walk : manifest.folderWalks) {
        std::size_t taken = 0;
        std::size_t filesLeft = 0;
        std::size_t foldersLeft = 0;
        for (const FolderWalkItem &item : walk.items) {
            if (item.leftOutBy.empty())
                ++taken;
            else if (item.path.back() == '/')
                ++foldersLeft;
            else
                ++filesLeft;
        }
        std::string leftOut = "nothing";
        // Two files and one folder give "2 files and 1 folder". With no files and three folders,
        // the "0 files" set first is replaced by "3 folders"; with neither, "nothing" stays.
        if (filesLeft + foldersLeft > 0) {
            leftOut = counted(filesLeft, "file");
            if (foldersLeft > 0)
                leftOut = (filesLeft > 0 ? leftOut + " and " : "") + counted(foldersLeft, "folder");
        }
        std::printf("%s: folder %s: takes %s, leaves out %s\n", walk.where.c_str(),
                    printable(walk.folder).c_str(), counted(taken, "file").c_str(),
                    leftOut.c_str());
        if (!paths)
            continue;
        for (const FolderWalkItem &item : walk.items) {
            if (item.leftOutBy.empty())
                std::printf("  + %s\n", printable(item.path).c_str());
            else
                std::printf("  - %s (%s)\n", printable(item.path).c_str(),
                            printable(item.leftOutBy).c_str());
        }
    }
}

// Compresses without writing and says how many volumes the manifest's
// volumeSize makes; more than a package can have fails as pack would.
int runDryRun(const Manifest &manifest, const PackProgress &progress, ProgressLine &bar) {
    const PackResult result = measurePackage(manifest, progress);
    // The progress line is ended before the summary is printed, so that the two do not share a
    // line on a terminal.
    bar.end();
    std::printf("%s: %s, %u bytes, compressed to %llu bytes: %s", manifest.shownPath.c_str(),
                countOf(manifest.files.size(), "file").c_str(), result.totalSize,
                static_cast<unsigned long long>(result.compressedSize),
                countOf(result.volumeCount, "volume").c_str());
    if (manifest.volumeSize != 0)
        std::printf(" of %llu bytes", static_cast<unsigned long long>(manifest.volumeSize));
    std::printf(" (nothing written)\n");
    // Checked after the summary is out, so the user still sees the sizes when the volume count is
    // too high. Exactly MAX_VOLUMES is accepted.
    if (result.volumeCount <= MAX_VOLUMES)
        return EXIT_OK;
    throw CommandError{tooManyVolumes(result.compressedSize, manifest.volumeSize),
                       EXIT_FAILURE_GENERAL};
}

int runPack(const PackArguments &arguments) {
    // Checked before any work, so a sign command without a place for the path fails at once and
    // not after the whole package has been compressed.
    if (!arguments.signCommand.empty() && arguments.signCommand.find("{}") == std::string::npos)
        throw CommandError{"--sign-command: put {} where the path of SETUP.EXE goes", EXIT_USAGE};
    // A dry run writes no SETUP.EXE and so works without a stub. Otherwise the stub is looked for
    // before the manifest is loaded, and a missing one is reported first.
    const std::string stub = arguments.dryRun ? std::string() : findStub(arguments.stub);
    platform::catchInterrupts();
    try {
        const PackOutput output{std::filesystem::path(arguments.outputDir), writtenByPack};
        const Manifest manifest = loadManifest(std::filesystem::path(arguments.manifest),
                                               parseDefines(arguments.defines), output);
        for (const std::string &warning : manifest.warnings)
            std::fprintf(stderr, "orvanta: warning: %s\n", printable(warning).c_str());
        if (!arguments.quiet)
            for (const std::string &note : manifest.notes)
                std::fprintf(stderr, "orvanta: note: %s\n", printable(note).c_str());
        // --dry-run alone prints one counting line for each folder; --verbose adds the paths, with
        // or without a dry run.
        if (arguments.dryRun || arguments.verbose)
            printFolderWalks(manifest, arguments.verbose);
        // Pushes out the buffered folder lines before the progress bar starts, since the bar
        // belongs to stderr and could otherwise appear ahead of them.
        std::fflush(stdout);
        // Comes after the warnings and folder walks, which can show why no file was taken.
        if (manifest.files.empty())
            throw CommandError{manifest.shownPath +
                                   ": the package has no files; give at least one [[files]] "
                                   "entry with a source, or a folder that holds files",
                               EXIT_FAILURE_GENERAL};
        ProgressLine bar(platform::stderrIsTerminal() && !arguments.quiet, "packing");
        // Interrupts are only polled here, so one takes effect at the next progress call, where
        // the exception unwinds the packing.
        const PackProgress progress = [&bar](std::uint64_t done, std::uint64_t total) {
            if (platform::interrupted())
                throw EPackError("interrupted; nothing was written");
            // A total of 0 shows 100 and avoids dividing by zero. Multiplying first keeps the
            // fraction: 1 of 3 gives 100 / 3, shown as 33.
            bar.show(total == 0 ? 100 : static_cast<std::int32_t>(done * 100 / total));
        };
        if (arguments.dryRun)
            return runDryRun(manifest, progress, bar);
        PackOptions options;
        options.outputDir = userDirectory(arguments.outputDir);
        options.stubPath = stub;
        options.progress = progress;
        options.sourceDateEpoch = sourceDateEpoch();
        options.integrityRecord = !arguments.noIntegrity;
        // Without a sign command finishSetup stays unset. The lambda holds arguments by reference,
        // which is enough because writePackage() is called before this function returns.
        if (!arguments.signCommand.empty())
            options.finishSetup = [&arguments](const std::string &setupPath) {
                runSignCommand(arguments.signCommand, setupPath);
            };
        const PackResult result = writePackage(manifest, options);
        bar.end();
        std::printf("%s: %s, %u bytes, compressed to %llu bytes in %s\n",
                    platform::toNativePath(result.setupPath).c_str(),
                    countOf(manifest.files.size(), "file").c_str(), result.totalSize,
                    static_cast<unsigned long long>(result.compressedSize),
                    countOf(result.volumeCount, "volume").c_str());
    } catch (const EPackError &e) {
        // The interrupt state picks the status, not the message: after an interrupt, any
        // EPackError ends as cancelled, even one raised because the sign command failed.
        throw CommandError{e.what(),
                           platform::interrupted() ? EXIT_CANCELLED : EXIT_FAILURE_GENERAL};
    }
    return EXIT_OK;
}
} // namespace

void addPackCommand(CLI::App &parent, int &exitStatus) {
    // Shared with the callback, which runs during parsing, when this function has already
    // returned.
    auto arguments = std::make_shared<PackArguments>();
    CLI::App *command = parent.add_subcommand(
        "pack", "Make SETUP.EXE and its volumes DISK1.CMP ... from a TOML manifest");
    command->add_option("manifest", arguments->manifest, "the package manifest (TOML)")->required();
    command->add_option("-o,--output", arguments->outputDir,
                        "folder for SETUP.EXE and the volumes (default: the current folder)");
    command->add_option("--stub", arguments->stub,
                        "the installer stub (default: $ORVANTA_STUB, else setup.exe beside "
                        "this program, else ../share/orvanta/setup.exe from its folder)");
    // Each -D takes exactly one value. Without this limit a list option would go on taking words,
    // and in "-D A=1 app.toml" the manifest would be read as a second define. Several values need
    // several -D.
    command
        ->add_option("-D,--define", arguments->defines,
                     "NAME=VALUE: the value of ${NAME} in the manifest's strings")
        ->allow_extra_args(false);
    command->add_flag("-n,--dry-run", arguments->dryRun,
                      "compress without writing anything and print the compressed size and "
                      "the number of volumes that volumeSize gives");
    command->add_flag("--no-integrity", arguments->noIntegrity,
                      "write no integrity record (the volumes' hashes and the files' CRCs); "
                      "the package then has the older layout");
    command->add_option("--sign-command", arguments->signCommand,
                        "CMD {}: a shell command run on the finished SETUP.EXE, {} standing for "
                        "its path, to sign it; when it fails, no package is left");
    // Kept in a variable because --verbose names it below: the two cannot be given together.
    CLI::Option *quiet =
        command->add_flag("-q,--quiet", arguments->quiet, "no progress bar and no notes");
    command
        ->add_flag("-v,--verbose", arguments->verbose,
                   "list what each folder entry takes and leaves out, path by path (--dry-run "
                   "alone counts them)")
        ->excludes(quiet);
    command->callback([arguments, &exitStatus] { exitStatus = runPack(*arguments); });
}

} // namespace orvanta::cli
