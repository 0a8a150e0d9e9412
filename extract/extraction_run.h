#pragma once
// The whole extraction of a package: staging file, decode from the volumes,
// split into the installation directory.

#include <cstdint>
#include <string>

#include "core/host.h"
#include "core/install_state.h"
#include "core/setup_data.h"

namespace orvanta {

// Why a run ended unfinished, for messages that name the file and the problem.
struct ExtractionReport {
    // StagingFailed: the staging file could not be made; StagingWriteFailed:
    // writing or closing it failed during the decode (a full disk, say).
    // EntryUnsafe: a row whose target entryTargetSafe refuses (errorCode 0);
    // DirectoryFailed: a row's folder could not be made; EntryFailed: a file
    // operation on a row's target failed.
    enum class Outcome {
        Complete,
        Cancelled,
        StagingFailed,
        StagingWriteFailed,
        EntryUnsafe,
        DirectoryFailed,
        EntryFailed,
        SplitFailed
    };
    Outcome outcome = Outcome::Complete;
    std::uint32_t errorCode = 0; // Windows error code of the failing step, if any
    std::string path;            // the file it concerns (staging file or target)
};

struct ExtractionOptions {
    // Write every target under a temporary name beside it and rename it into
    // place once it is whole and dated (the command-line tool's mode).
    bool viaTemporaryName = false;
    // Replace existing files whatever the entry's overwrite flag says.
    bool forceOverwrite = false;
    // Filled in when not null.
    ExtractionReport *report = nullptr;
};

// Uses state.setupDir, installDir, stagingPath, the I/O buffers and the abort
// flag (which the caller sets to 1 beforehand). Returns the abort flag's value
// at the end: 1 when everything was extracted, 0 when cancelled or failed.
// The progress dialog's own teardown and EndDialog are the caller's. An
// ElzhException travels on after the volume and staging file were closed.
std::int32_t runExtraction(InstallState &state, SetupData &data, Host &host,
                           const ExtractionOptions &options = {});

} // namespace orvanta
