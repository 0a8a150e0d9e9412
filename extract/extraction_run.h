#pragma once
// The whole extraction of a package: staging file, decode from the volumes,
// split into the installation directory.

#include <cstdint>
#include <functional>
#include <string>

#include "format/setup_data.h"
#include "install/host.h"
#include "install/install_state.h"
#include "install/progress.h"

namespace orvanta {

// Why a run ended unfinished, for messages that name the file and the problem.
struct ExtractionReport {
    // What each outcome means, for the run and for one row of the split
    // (FileSplitter::splitEntry) alike.
    enum class Outcome {
        Complete,  // done; for a row also: skipped, as the splitter says when
        Cancelled, // the user stopped the run
        // The staging file could not be made.
        StagingFailed,
        // Writing or closing the staging file failed during the decode (a
        // full disk, say).
        StagingWriteFailed,
        // A row whose target entryTargetSafe refuses, before anything is
        // created (errorCode 0).
        EntryUnsafe,
        // A row's folder could not be made.
        DirectoryFailed,
        // A file operation on a row's target failed.
        EntryFailed,
        // The staging file could not be opened for the split.
        SplitFailed,
        // path is a level of a row's folder that is a link, and links are not
        // followed.
        LinkNotFollowed,
        // path is a read-only file that only forceOverwrite replaces.
        ReadOnlyKept,
        // The bytes cut out for a row do not have the CRC that the package's
        // integrity record gives (the target is deleted).
        CrcDiffers,
        // path, a level of a row's folder, is a file (found by
        // FileSplitter::checkTargets).
        FileInTheWay,
        // path, where a row writes a file, is a folder (found by
        // FileSplitter::checkTargets).
        FolderInTheWay
    };
    Outcome outcome = Outcome::Complete;
    std::uint32_t errorCode = 0; // Windows error code of the failing step, if any
    std::string path;            // the file it concerns (staging file or target)
    // The last volume refused because it differs from the package's
    // integrity record; 0 when none was.
    std::int32_t wrongVolume = 0;
    // The run's progress counters, as they stood at its end.
    ProgressCounters progress;
};

struct ExtractionOptions {
    // Write every target under a temporary name beside it and rename it into
    // place once it is whole and dated (the command-line tool's mode). A
    // read-only file is then replaced only with forceOverwrite, on every
    // system alike (Windows refuses to rename over one).
    bool viaTemporaryName = false;
    // Replace existing files whatever the entry's overwrite flag says.
    bool forceOverwrite = false;
    // Follow a level of a row's folder that is a symbolic link (or a
    // junction). When false, such a row fails; the installation directory
    // itself may still be one.
    bool followLinks = true;
    // Of the rows that write the same file, write only the one that would be
    // left in place if every row were written in turn, instead of writing
    // that file again for each of them.
    bool lastRowPerTarget = false;
    // Check each volume against the integrity record as it is opened; false
    // when the caller has just checked them all (the files' CRCs are still
    // checked as they are cut out).
    bool verifyVolumes = true;
    // Filled in when not null.
    ExtractionReport *report = nullptr;
    // Called for each row once it is done: written, or kept because the
    // target exists and may not be replaced.
    std::function<void(const std::string &target, bool written)> entryDone;
};

// Uses state.setupDir, installDir, stagingPath and the abort flag (which the
// caller sets to 1 beforehand); the progress counts from 0. Returns the abort flag's value
// at the end: 1 when everything was extracted, 0 when cancelled or failed.
// The progress dialog's own teardown and EndDialog are the caller's. An
// ElzhException travels on after the volume and staging file were closed.
std::int32_t runExtraction(InstallState &state, const SetupData &data, Host &host,
                           const ExtractionOptions &options = {});

} // namespace orvanta
