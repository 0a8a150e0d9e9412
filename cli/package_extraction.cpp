/*
 * Loads and checks a package, then writes its files into a folder; a failure is thrown as a
 * CommandError with one message and an exit status. loadPackage comes first: it fills a
 * LoadedPackage and records in volumesProven whether the volumes were checked with a CRC known for
 * each row. extractInto hands that package to extractIntoFolder, which settles names, folder,
 * staging file and targets before it starts the engine. The engine answers through an
 * ExtractionReport and a callback per row, and failureOf turns the report and what the terminal
 * host saw into the error.
 */
#include "cli/package_extraction.h"

#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "cli/command.h"
#include "cli/package_support.h"
#include "cli/terminal_host.h"
#include "codec/lzhuf_decoder.h"
#include "extract/extraction_run.h"
#include "extract/file_splitter.h"
#include "format/codepage.h"
#include "install/installer_sequence.h"
#include "install/progress.h"
#include "package/package_check.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/terminal.h"

namespace orvanta::cli {

namespace {

std::string shown(const std::string &path) {
    return platform::toNativePath(path);
}

std::string besideText(const std::string &setupDir) {
    return setupDir.empty() ? std::string(".") : shown(setupDir);
}

// The first absent volume in number order gives the name; later ones are not mentioned. If none is
// absent by the time of this look, the message still reads well because name starts as "a volume".
[[noreturn]] void failMissingVolume(const LoadedPackage &loaded,
                                    const ExtractionSettings &settings) {
    std::string name = "a volume";
    for (std::uint32_t number = 1; number <= volumesUsed(loaded.data); ++number) {
        if (!fileExists(volumePath(loaded.setupDir, number))) {
            name = "volume " + fileNamePart(volumePath(loaded.setupDir, number));
            break;
        }
    }
    std::string message = name + " is missing beside " + besideText(loaded.setupDir);
    if (!settings.volumeNote.empty())
        message += " (" + settings.volumeNote + ")";
    throw CommandError{message, EXIT_FAILURE_GENERAL};
}

// Serves both the target check and the engine run. A fault in the package, such as a differing
// CRC, gives EXIT_DAMAGED, trouble with the file system EXIT_FAILURE_GENERAL, and a stop by the
// user EXIT_CANCELLED.
CommandError failureOf(const ExtractionReport &report, const TerminalHost &host,
                       const LoadedPackage &loaded, const ExtractionSettings &settings) {
    using Outcome = ExtractionReport::Outcome;
    switch (report.outcome) {
    case Outcome::Cancelled:
        // The order of these tests matters. A question refused for want of a terminal also arrives
        // as Cancelled, so it is sorted out before Ctrl-C and a real answer. Within it a wrong
        // volume goes first: wrongVolume 2 names volume 2 as differing, while 0 leads to the
        // search for an absent one.
        if (host.refusedWithoutTerminal() && report.wrongVolume != 0)
            return {
                shown(volumePath(loaded.setupDir, static_cast<std::uint32_t>(report.wrongVolume))) +
                    ": content differs from the package's record (a damaged or swapped "
                    "volume)",
                EXIT_DAMAGED};
        if (host.refusedWithoutTerminal())
            failMissingVolume(loaded, settings);
        if (platform::interrupted())
            return {"interrupted; no file of the package was written", EXIT_CANCELLED};
        return {"cancelled at \"" + host.lastQuestion() + "\"; no file of the package was written",
                EXIT_CANCELLED};
    case Outcome::StagingFailed:
        return {shown(report.path) + ": cannot create the staging file (" +
                    platform::systemErrorText(report.errorCode) + ")",
                EXIT_FAILURE_GENERAL};
    case Outcome::StagingWriteFailed:
        return {shown(report.path) + ": cannot write the staging file (" +
                    platform::systemErrorText(report.errorCode) + ")",
                EXIT_FAILURE_GENERAL};
    case Outcome::EntryUnsafe:
        return {shown(report.path) + ": the target leaves the installation folder", EXIT_DAMAGED};
    case Outcome::DirectoryFailed:
        return {shown(report.path) + ": cannot create the folder (" +
                    platform::systemErrorText(report.errorCode) + ")",
                EXIT_FAILURE_GENERAL};
    case Outcome::EntryFailed:
        return {shown(report.path) + ": cannot write (" +
                    platform::systemErrorText(report.errorCode) + ")",
                EXIT_FAILURE_GENERAL};
    case Outcome::CrcDiffers:
        return {shown(report.path) +
                    ": CRC differs from the package's record; the file was not written",
                EXIT_DAMAGED};
    case Outcome::LinkNotFollowed:
        return {shown(report.path) +
                    ": is a symbolic link; not followed (--follow-links follows it)",
                EXIT_FAILURE_GENERAL};
    case Outcome::ReadOnlyKept:
        return {shown(report.path) + ": is read-only; not replaced (--force replaces it)",
                EXIT_FAILURE_GENERAL};
    case Outcome::FileInTheWay:
        return {shown(report.path) +
                    ": is a file where the package needs a folder; nothing was written",
                EXIT_FAILURE_GENERAL};
    case Outcome::FolderInTheWay:
        return {shown(report.path) +
                    ": is a folder where the package writes a file; nothing was written",
                EXIT_FAILURE_GENERAL};
    case Outcome::SplitFailed:
        return {shown(report.path) + ": cannot read back the staging file (" +
                    platform::systemErrorText(report.errorCode) + ")",
                EXIT_FAILURE_GENERAL};
    case Outcome::Complete:
        // Every entry was written; a Ctrl-C seen while the files were cut
        // out of the staging file still ends the run as interrupted.
        if (platform::interrupted())
            return {"interrupted; every file had been written by then", EXIT_CANCELLED};
        break;
    }
    // Reached, for one, when the report says Complete and there was no interrupt, but the engine's
    // result was not 1.
    return {"the extraction did not finish", EXIT_FAILURE_GENERAL};
}

// Declared here because extractInto, which has to lie outside the unnamed namespace, calls it
// before its definition. Both unnamed blocks are the same namespace, so the later definition
// matches.
ExtractionCounts extractIntoFolder(LoadedPackage &loaded, const std::string &directory,
                                   const ExtractionSettings &settings, InstallState &state);

} // namespace

void loadPackage(const std::string &package, const ExtractionSettings &settings,
                 LoadedPackage &loaded) {
    loaded.package = package;
    loaded.setupPath = userPath(package);
    std::vector<std::string> notes;
    loadCheckedBlock(loaded.setupPath, loaded.data, notes);

    loaded.setupDir = directoryPart(loaded.setupPath);
    // A problem other than a missing volume ends the command at once. With a volume missing and
    // askForVolumes set, the content checks are skipped and volumesProven is not set, so its
    // default of false makes the engine verify volumes during the run.
    if (const PackageProblem absent = checkVolumesPresent(loaded.setupDir, loaded.data)) {
        if (absent.kind != PackageProblem::Kind::MissingVolume)
            failWith(absent);
        // Volumes that come later (disk by disk) are asked for during the run.
        if (!settings.askForVolumes)
            failMissingVolume(loaded, settings);
    } else {
        if (const PackageProblem problem = checkVolumeContents(loaded.setupDir, loaded.data))
            failWith(problem);
        // One row without a known CRC is enough to lose the proof: with CRCs on 9 of 10 rows
        // everyCrc ends false, and the whole stream is decoded once as a check.
        bool everyCrc = hasIntegrityRecord(loaded.data);
        for (const LibRec *row = loaded.data.fileTable.get(); row != nullptr && everyCrc;
             row = row->next.get())
            everyCrc = row->crcKnown;
        // Without that proof, a wrong volume or a stream that runs out would
        // decode into plausible garbage.
        loaded.volumesProven = everyCrc;
        if (!everyCrc)
            checkWholeStream(package, loaded.setupDir, loaded.data, !settings.quiet);
    }
    if (loaded.data.integrity.state == RecordState::NewerVersion)
        std::fprintf(stderr, "orvanta: note: %s: %s\n", package.c_str(),
                     newerRecordText(loaded.data).c_str());
}

ExtractionCounts extractInto(LoadedPackage &loaded, const std::string &directory,
                             const ExtractionSettings &settings, InstallState &state) {
    return inMadeFolder(
        directory, [&] { return extractIntoFolder(loaded, directory, settings, state); },
        [](const std::string &problem) {
            throw CommandError{problem, EXIT_FAILURE_GENERAL};
        });
}

namespace {

// A copy of data for the run, its names in UTF-8; the package's own data
// stays as it was loaded.
std::unique_ptr<SetupData> withUtf8Names(const SetupData &data) {
    // Of the strings, mainProgram and each row's subdir and name are converted; texts is copied as
    // it is.
    auto copy = std::make_unique<SetupData>();
    copy->gradientTop = data.gradientTop;
    copy->gradientBottom = data.gradientBottom;
    copy->titleColor = data.titleColor;
    copy->totalSize = data.totalSize;
    copy->volumeCount = data.volumeCount;
    copy->mainProgram = windows1252ToUtf8(data.mainProgram);
    copy->texts = data.texts;
    copy->entryCount = data.entryCount;
    copy->setupFileDate = data.setupFileDate;
    copy->integrity = data.integrity;
    // tail points at the link to fill next: first fileTable, then the next of the row just added.
    // This keeps the rows in the block's order, and the first row needs no special case.
    std::unique_ptr<LibRec> *tail = &copy->fileTable;
    for (const LibRec *row = data.fileTable.get(); row != nullptr; row = row->next.get()) {
        auto converted = std::make_unique<LibRec>();
        converted->subdir = windows1252ToUtf8(row->subdir);
        converted->name = windows1252ToUtf8(row->name);
        converted->offset = row->offset;
        converted->size = row->size;
        converted->overwrite = row->overwrite;
        converted->crcKnown = row->crcKnown;
        converted->crc = row->crc;
        *tail = std::move(converted);
        tail = &(*tail)->next;
    }
    return copy;
}

ExtractionCounts extractIntoFolder(LoadedPackage &loaded, const std::string &directory,
                                   const ExtractionSettings &settings, InstallState &state) {
    // The names are Windows-1252; a system whose file names are UTF-8 gets
    // them converted, and they can outgrow what a file name may hold there.
    // Such a name is refused before anything is written, never cut.
    std::unique_ptr<SetupData> converted;
    if (platform::fileNamesAreUtf8()) {
        converted = withUtf8Names(loaded.data);
        for (const LibRec *row = converted->fileTable.get(); row != nullptr;
             row = row->next.get()) {
            // An accented letter such as é is one byte in Windows-1252 and two in UTF-8, so a name
            // of 200 of them comes to 400 bytes here and is refused with that number. The loop
            // stands ahead of ensureDirectory so that a refusal does not even create the folder.
            const std::string level = levelTooLong(row->subdir, row->name);
            if (!level.empty())
                throw CommandError{
                    shown(joinPath(joinPath(directory, row->subdir), row->name)) +
                        ": name too long for this system (" + std::to_string(level.size()) +
                        " bytes in one level, at most " + std::to_string(MAX_NAME_BYTES) + ")",
                    EXIT_FAILURE_GENERAL};
        }
    }
    // converted is declared outside the block above so that the copy lives to the end of the
    // function; data would dangle otherwise.
    const SetupData &data = converted ? *converted : loaded.data;
    if (!ensureDirectory(directory))
        throw CommandError{shown(directory) + ": cannot create the folder", EXIT_FAILURE_GENERAL};

    prepareInstallState(state, data, loaded.setupDir);
    state.installDir = directory;
    chooseStagingFile(state, data);
    if (state.stagingPath.empty())
        throw CommandError{shown(directory) + ": no free name for the staging file",
                           EXIT_FAILURE_GENERAL};
    state.keepGoing = 1;

    TerminalHost host(state, loaded.data, settings.askForVolumes,
                      platform::stderrIsTerminal() && !settings.quiet);
    platform::catchInterrupts();
    ExtractionReport report;
    ExtractionOptions options;
    options.viaTemporaryName = true;
    options.forceOverwrite = settings.force;
    options.followLinks = settings.followLinks;
    options.lastRowPerTarget = true;
    options.verifyVolumes = !loaded.volumesProven;
    // The target check and the engine run share this one report, which has to outlive them since
    // options holds only its address.
    options.report = &report;
    // What is in the way is found before the decode, so that a refusal
    // leaves the folder as it was.
    ProgressCounters unusedProgress;
    if (FileSplitter(state, data, host, unusedProgress, options).checkTargets() !=
        ExtractionReport::Outcome::Complete)
        throw failureOf(report, host, loaded, settings);
    ExtractionCounts counts;
    // The engine handles the rows from the last in the block to the first;
    // -v lists them afterwards in the block's order, as list shows them.
    std::vector<std::pair<std::string, bool>> done;
    options.entryDone = [&counts, &done](const std::string &target, bool written) {
        ++(written ? counts.written : counts.kept);
        done.emplace_back(target, written);
    };
    const auto listDone = [&done, &settings, &host] {
        if (!settings.verbose)
            return;
        host.endProgress();
        // Walks backwards: for rows A, B, C the engine reports C, B, A, and the list prints A, B,
        // C.
        for (auto row = done.rbegin(); row != done.rend(); ++row)
            std::printf("%s%s\n", shown(row->first).c_str(),
                        row->second ? ""
                                    : " (kept: it exists and the package says not to replace "
                                      "it)");
    };
    std::int32_t result = 0;
    try {
        result = runExtraction(state, data, host, options);
    } catch (const ElzhException &e) {
        // The normal clean-up below is not reached from here, so the progress display is ended and
        // the staging file removed before the error leaves. A decoder error also skips the list of
        // rows done.
        host.endProgress();
        removeStagingFile(state);
        throw CommandError{loaded.package + ": " + e.what(), EXIT_FAILURE_GENERAL};
    }
    host.endProgress();
    removeStagingFile(state);
    // Comes before the result is judged, so a run that fails halfway still lists the rows it
    // finished.
    listDone();

    // Both have to agree: a result of 1 with another outcome is a failure, and so is Complete with
    // another result.
    if (result != 1 || report.outcome != ExtractionReport::Outcome::Complete)
        throw failureOf(report, host, loaded, settings);
    return counts;
}

} // namespace

} // namespace orvanta::cli
