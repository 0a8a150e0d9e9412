#include "extract/extraction_run.h"

#include <algorithm>
#include <limits>

#include "extract/file_splitter.h"
#include "extract/staging_decode.h"
#include "extract/staging_writer.h"
#include "extract/volume_reader.h"
#include "install/staging_choice.h"
#include "platform/platform.h"

namespace orvanta {

std::int32_t runExtraction(InstallState &state, const SetupData &data, Host &host,
                           const ExtractionOptions &options) {
    using Outcome = ExtractionReport::Outcome;
    ExtractionReport ownReport;
    ExtractionReport &report = options.report != nullptr ? *options.report : ownReport;
    report = ExtractionReport{};
    ProgressCounters &progress = report.progress;
    ExtractionOptions splitOptions = options;
    splitOptions.report = &report;
    auto fail = [&](Outcome outcome, std::uint32_t code, const std::string &path) {
        state.keepGoing = 0;
        report.outcome = outcome;
        report.errorCode = code;
        report.path = path;
        return state.keepGoing;
    };

    // Without entries there is nothing to split and no per-file unit.
    const std::int64_t totalSize = data.totalSize;
    const std::int64_t entries = std::max<std::int64_t>(data.entryCount, 0);
    const std::int64_t fileUnit = entries > 0 ? totalSize / (3 * entries) : 0;
    const std::int64_t progressTotal = totalSize + entries * fileUnit;
    // The progress counters and the decoder count in signed 32 bits, so a
    // package must stay inside that range.
    if (progressTotal > std::numeric_limits<std::int32_t>::max()) {
        const std::string unmade = state.stagingPath;
        state.stagingPath.clear();
        return fail(Outcome::StagingFailed, platform::ERR_FILE_TOO_LARGE, unmade);
    }

    // A new file only: a file of that name is someone else's (another run
    // into the same folder, or a link planted there), so the next free
    // number is taken instead. When none can be made, the name is dropped
    // so that the cleanup removes nothing it does not own.
    platform::FileHandle staging = platform::INVALID_FILE;
    std::uint32_t code = createStagingFile(state.stagingPath, data, staging);
    if (code != 0) {
        const std::string tried = state.stagingPath;
        state.stagingPath.clear();
        return fail(Outcome::StagingFailed, code, tried);
    }

    progress.fileUnit = static_cast<std::int32_t>(fileUnit);
    progress.total = static_cast<std::int32_t>(progressTotal);

    {
        // Both close their files when they go, also when an ElzhException
        // travels on from the decoder.
        StagingWriter writer(staging, progress, host, state.keepGoing);
        const VolumeVerify verify =
            options.verifyVolumes ? VolumeVerify::AgainstRecord : VolumeVerify::Skip;
        VolumeReader reader(state.setupDir, data, host, state.keepGoing, verify);
        // The stream starts with the first byte of DISK1.CMP; nothing is read
        // before the decode.
        if (reader.open(1))
            decodeToStaging(static_cast<std::int32_t>(totalSize), reader, writer, state.keepGoing);
        report.wrongVolume = reader.wrongVolume();
        reader.close();
        code = writer.close();

        if (state.keepGoing == 0) {
            if (writer.writeError() != 0)
                return fail(Outcome::StagingWriteFailed, writer.writeError(), state.stagingPath);
            // Nothing of ours failed: the user refused a disk or cancelled.
            report.outcome = Outcome::Cancelled;
            return state.keepGoing;
        }
    }
    if (code != 0)
        return fail(Outcome::StagingWriteFailed, code, state.stagingPath);

    FileSplitter splitter(state, data, host, progress, splitOptions);
    if (!splitter.splitAll())
        state.keepGoing = 0; // the splitter has filled in the report
    return state.keepGoing;
}

} // namespace orvanta
