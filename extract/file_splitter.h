#pragma once
// Cuts the decoded stream in the staging file into the package's files.

#include <cstdint>
#include <set>
#include <string>

#include "extract/extraction_run.h"
#include "format/setup_data.h"
#include "install/entry_target.h"
#include "install/host.h"
#include "install/install_state.h"
#include "platform/paths.h"
#include "platform/platform.h"

namespace orvanta {

// Reads the staging file at state.stagingPath and writes each row of the file
// table to state.installDir, dated with data.setupFileDate.
class FileSplitter {
public:
    // Advances progress by progress.fileUnit before each row.
    FileSplitter(InstallState &state, const SetupData &data, Host &host, ProgressCounters &progress,
                 const ExtractionOptions &options);
    ~FileSplitter();
    FileSplitter(const FileSplitter &) = delete;
    FileSplitter &operator=(const FileSplitter &) = delete;

    // Every row in list order, advancing the progress by fileUnit before
    // each; stops at the first row that fails. True when every row was
    // written or skipped. Failures go to options.report.
    bool splitAll();

    // One row, with an outcome as ExtractionReport::Outcome describes it
    // (any but Cancelled, StagingFailed and StagingWriteFailed). Complete
    // when written or skipped: it exists and may not be replaced, or a later
    // row writes the same file and options.lastRowPerTarget is set. The
    // report gets the system's code where there is one (ERR_HANDLE_EOF when the staging file ends
    // inside the row's data). A failed target is deleted; with viaTemporaryName an existing target
    // is never touched on failure. Sets state.mainProgramPath when the row is the main program.
    // Outside splitAll it opens the staging file for the one row.
    ExtractionReport::Outcome splitEntry(const LibRec &entry);

    // Every row's target before anything is written: the first that
    // splitEntry would refuse or fail at because of what is already there
    // (EntryUnsafe, LinkNotFollowed, FileInTheWay for a level of its folder,
    // FolderInTheWay for the target, ReadOnlyKept), reported like a failure;
    // Complete when none. Creates, opens and changes nothing, so a refusal
    // leaves the folder as it was.
    ExtractionReport::Outcome checkTargets();

private:
    // Whether a target that may be replaced is refused for being read-only
    // (only with viaTemporaryName; forceOverwrite clears the flag instead).
    bool readOnlyTarget(const std::string &target) const;
    // The first level of installDir\subdir that is a link, or empty.
    std::string linkOnTheWay(const std::string &subdir) const;
    // Marks the rows that a later row of the same target writes over.
    void findRowsWrittenOver();
    std::uint32_t copyInto(const std::string &path, const LibRec &entry,
                           platform::Disposition disposition);
    // The entry's bytes from the staging file into out, dated.
    std::uint32_t copyData(platform::FileHandle out, const LibRec &entry);
    std::uint32_t writeViaTemporaryName(const std::string &target, const LibRec &entry,
                                        bool replace);
    void reportFailure(ExtractionReport::Outcome outcome, std::uint32_t code,
                       const std::string &path);

    InstallState &state_;
    const SetupData &data_;
    Host &host_;
    ProgressCounters &progress_;
    const ExtractionOptions &options_;
    platform::FileHandle staging_ = platform::INVALID_FILE;
    std::set<const LibRec *> writtenOver_;
    // The rows' folders, made or found once: each test and creation of a
    // folder costs several calls into the system.
    FolderTree folders_;
};

} // namespace orvanta
