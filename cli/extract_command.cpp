// orvanta extract PKG [-d DIR] [--force]: installs a package's files into a
// folder through the installer's own engine, without Windows.

#include <cstdio>
#include <memory>

#include "cli/command.h"
#include "cli/package_support.h"
#include "cli/terminal_host.h"
#include "core/paths.h"
#include "core/staging_choice.h"
#include "extract/extraction_run.h"
#include "extract/file_splitter.h"
#include "extract/lzhuf_decoder.h"
#include "pack/codepage.h"
#include "pack/pack_error.h"
#include "pack/package_check.h"
#include "platform/platform.h"

namespace orvanta::cli {

namespace {

struct ExtractArguments {
    std::string package;
    std::string directory = ".";
    bool force = false;
};

std::string shown(const std::string &path) {
    return platform::toNativePath(path);
}

std::string besideText(const std::string &setupDir) {
    return setupDir.empty() ? std::string(".") : shown(setupDir);
}

[[noreturn]] void failMissingVolume(const std::string &setupDir, const SetupData &data) {
    std::string name = "a volume";
    for (std::uint32_t number = 1; number <= volumesUsed(data); ++number) {
        if (!fileExists(volumePath(setupDir, number))) {
            name = "volume " + fileNamePart(volumePath(setupDir, number));
            break;
        }
    }
    throw CommandError{name + " is missing beside " + besideText(setupDir) +
                           " (no terminal to ask for it)",
                       EXIT_FAILURE_GENERAL};
}

CommandError failureOf(const ExtractionReport &report, const TerminalHost &host,
                       const std::string &setupDir, const SetupData &data) {
    using Outcome = ExtractionReport::Outcome;
    switch (report.outcome) {
    case Outcome::Cancelled:
        if (host.refusedWithoutTerminal())
            failMissingVolume(setupDir, data);
        if (interrupted())
            return {"interrupted; no file of the package was written", EXIT_CANCELLED};
        return {"cancelled at \"" + host.lastQuestion() + "\"; no file of the package was written",
                EXIT_CANCELLED};
    case Outcome::StagingFailed:
        return {shown(report.path) + ": cannot create the staging file (" +
                    systemErrorText(report.errorCode) + ")",
                EXIT_FAILURE_GENERAL};
    case Outcome::StagingWriteFailed:
        return {shown(report.path) + ": cannot write the staging file (" +
                    systemErrorText(report.errorCode) + ")",
                EXIT_FAILURE_GENERAL};
    case Outcome::EntryFailed:
        if (report.errorCode == static_cast<std::uint32_t>(DIRECTORY_FAILED))
            return {shown(report.path) + ": cannot create the folder", EXIT_FAILURE_GENERAL};
        if (report.errorCode == static_cast<std::uint32_t>(UNSAFE_ENTRY))
            return {shown(report.path) + ": the target leaves the installation folder",
                    EXIT_DAMAGED};
        return {shown(report.path) + ": cannot write (" + systemErrorText(report.errorCode) + ")",
                EXIT_FAILURE_GENERAL};
    case Outcome::SplitFailed:
        return {shown(report.path) + ": cannot read back the staging file (" +
                    systemErrorText(report.errorCode) + ")",
                EXIT_FAILURE_GENERAL};
    case Outcome::Complete:
        // Every entry was written; a Ctrl-C seen while the files were cut
        // out of the staging file still ends the run as interrupted.
        if (interrupted())
            return {"interrupted; every file had been written by then", EXIT_CANCELLED};
        break;
    }
    return {"the extraction did not finish", EXIT_FAILURE_GENERAL};
}

int runExtract(const ExtractArguments &arguments) {
    const std::string setupPath = userPath(arguments.package);
    const std::string directory = userDirectory(arguments.directory);
    SetupData data;
    std::vector<std::string> notes;
    loadCheckedBlock(setupPath, data, notes);

    const std::string setupDir = directoryPart(setupPath);
    const bool interactive = stdinIsTerminal();
    if (checkVolumesPresent(setupDir, data)) {
        // Volumes that come later (disk by disk) are asked for during the run.
        if (!interactive)
            failMissingVolume(setupDir, data);
    } else {
        // A stream that runs out would otherwise decode into plausible garbage.
        checkWholeStream(arguments.package, setupDir, data);
    }

    if (!ensureDirectory(directory))
        throw CommandError{shown(directory) + ": cannot create the folder", EXIT_FAILURE_GENERAL};

#ifndef _WIN32
    // The names are Windows-1252; a POSIX system wants UTF-8 file names.
    data.mainProgram = windows1252ToUtf8(data.mainProgram);
    for (LibRec *row = data.fileTable.get(); row != nullptr; row = row->next.get()) {
        row->subdir = windows1252ToUtf8(row->subdir);
        row->name = windows1252ToUtf8(row->name);
    }
#endif

    InstallState state;
    state.setupDir = setupDir;
    state.installDir = directory;
    state.stagingPath = stagingNameFor(directory, data);
    if (state.stagingPath.empty())
        throw CommandError{shown(directory) + ": no free name for the staging file",
                           EXIT_FAILURE_GENERAL};
    state.okCancelLabels = {data.text(TEXT_OK), data.text(TEXT_CANCEL)};
    state.yesNoLabels = {data.text(TEXT_YES), data.text(TEXT_NO)};
    state.inputBuffer.assign(IO_BUFFER_ALLOCATED, 0);
    state.outputBuffer.assign(IO_BUFFER_ALLOCATED, 0);
    state.abortFlag = 1;

    TerminalHost host(state, interactive, stderrIsTerminal());
    catchInterrupts();
    ExtractionReport report;
    ExtractionOptions options;
    options.viaTemporaryName = true;
    options.forceOverwrite = arguments.force;
    options.report = &report;
    std::int32_t result = 0;
    try {
        result = runExtraction(state, data, host, options);
    } catch (const ElzhException &e) {
        host.endProgress();
        deleteFile(state.stagingPath);
        throw CommandError{arguments.package + ": " + e.what(), EXIT_FAILURE_GENERAL};
    }
    host.endProgress();
    deleteFile(state.stagingPath);

    if (result != 1 || report.outcome != ExtractionReport::Outcome::Complete)
        throw failureOf(report, host, setupDir, data);
    std::printf("%s: %d files extracted from %s\n", shown(directory).c_str(), data.entryCount,
                arguments.package.c_str());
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
                      "replace existing files even where the package says not to");
    command->callback([arguments, &exitStatus] { exitStatus = runExtract(*arguments); });
});

} // namespace

} // namespace orvanta::cli
