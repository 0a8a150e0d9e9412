#pragma once
// Cuts the decoded stream in the staging file into the package's files.

#include <cstdint>
#include <set>
#include <string>

#include "core/host.h"
#include "core/install_state.h"
#include "core/setup_data.h"
#include "extract/extraction_run.h"
#include "platform/platform.h"

namespace orvanta {

// splitEntry's result for a row whose target would leave the installation
// directory (ERROR_INVALID_NAME); nothing is created for it.
inline constexpr std::int32_t UNSAFE_ENTRY = 123;
// splitEntry's result when the bytes cut out for a row do not have the CRC
// that the package's integrity record gives (ERROR_CRC); the target is deleted.
inline constexpr std::int32_t CRC_DIFFERS = 23;
// splitEntry's result when the target directory cannot be created.
inline constexpr std::int32_t DIRECTORY_FAILED = 3;
// splitEntry's result for a row whose folder passes through a link while
// links are not followed. Negative, so that no system error code is taken
// for it.
inline constexpr std::int32_t LINK_NOT_FOLLOWED = -1;

// True when installDir\subdir\<file-name part of name> stays inside the
// installation directory: subdir is relative, names no drive and has no ".."
// level; the file-name part is a plain name; no level is a device name. "/"
// counts as a separator too, since Windows and the POSIX file layer both take
// it as one.
bool entryTargetSafe(const std::string &subdir, const std::string &name);

// True for a path level that Windows opens as a device wherever it stands:
// CON, PRN, AUX, NUL, COM0..COM9, LPT0..LPT9 (also with a superscript digit
// of Windows-1252), whatever the case, also with an extension or trailing
// spaces ("nul.txt", "COM1 "), and CONIN$, CONOUT$.
bool isDeviceName(const std::string &level);

// Reads the staging file at state.stagingPath and writes each row of the file
// table to state.installDir, dated with data.setupFileDate.
class FileSplitter {
public:
    FileSplitter(InstallState &state, SetupData &data, Host &host,
                 const ExtractionOptions &options);
    ~FileSplitter();
    FileSplitter(const FileSplitter &) = delete;
    FileSplitter &operator=(const FileSplitter &) = delete;

    // Every row in list order, advancing the progress by fileUnit before
    // each; stops at the first row that fails. True when every row was
    // written or skipped. Failures go to options.report.
    bool splitAll();

    // One row: 0 when written or skipped (it exists and may not be
    // replaced, or a later row writes the same file and
    // options.lastRowPerTarget is set), UNSAFE_ENTRY, DIRECTORY_FAILED,
    // LINK_NOT_FOLLOWED, CRC_DIFFERS, or the Windows error code of
    // the file operation that failed (ERR_HANDLE_EOF when the staging file
    // ends inside the row's data). A failed target is deleted; with
    // viaTemporaryName an existing target is never touched on failure. Sets
    // state.mainProgramPath when the row is the main program. Outside
    // splitAll it opens the staging file for the one row.
    std::int32_t splitEntry(const LibRec &entry);

private:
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
    SetupData &data_;
    Host &host_;
    const ExtractionOptions &options_;
    platform::FileHandle staging_ = platform::INVALID_FILE;
    std::set<const LibRec *> writtenOver_;
};

} // namespace orvanta
