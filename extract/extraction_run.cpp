#include "extract/extraction_run.h"

#include <algorithm>
#include <limits>

#include "codec/lzhuf_decoder.h"
#include "extract/file_splitter.h"
#include "extract/staging_writer.h"
#include "extract/volume_reader.h"
#include "install/staging_choice.h"
#include "platform/platform.h"

namespace orvanta {

namespace {

void closeIfOpen(platform::FileHandle &handle) {
    if (handle != platform::INVALID_FILE)
        platform::closeFile(handle);
    handle = platform::INVALID_FILE;
}

} // namespace

std::int32_t runExtraction(InstallState &state, SetupData &data, Host &host,
                           const ExtractionOptions &options) {
    using Outcome = ExtractionReport::Outcome;
    ExtractionReport ownReport;
    ExtractionReport &report = options.report != nullptr ? *options.report : ownReport;
    report = ExtractionReport{};
    ExtractionOptions splitOptions = options;
    splitOptions.report = &report;
    auto fail = [&](Outcome outcome, std::uint32_t code, const std::string &path) {
        state.keepGoing = 0;
        report.outcome = outcome;
        report.errorCode = code;
        report.path = path;
        return state.keepGoing;
    };

    state.volumeHandle = platform::INVALID_FILE;
    state.stagingHandle = platform::INVALID_FILE;
    state.volumeNumber = 1;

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
    std::uint32_t code = createStagingFile(state.stagingPath, data, state.stagingHandle);
    if (code != 0) {
        state.stagingHandle = platform::INVALID_FILE;
        const std::string tried = state.stagingPath;
        state.stagingPath.clear();
        return fail(Outcome::StagingFailed, code, tried);
    }

    state.volumeNumber = 1;
    state.inputPos = 1;
    state.inputFill = 0;
    state.outputPos = 1;
    state.fileUnit = static_cast<std::int32_t>(fileUnit);
    state.progressTotal = static_cast<std::int32_t>(progressTotal);

    StagingWriter writer(state, host);
    try {
        // The stream starts with the first byte of DISK1.CMP; nothing is read
        // before the decode.
        if (openVolume(state, data, host, 1)) {
            VolumeReader reader(state, data, host);
            decode(static_cast<std::int32_t>(totalSize), reader, writer, state.keepGoing);
            std::uint8_t unused = 0;
            std::uint16_t actual = 0;
            writer(&unused, 0, actual);
        }
    } catch (...) {
        closeIfOpen(state.volumeHandle);
        closeIfOpen(state.stagingHandle);
        throw;
    }
    closeIfOpen(state.volumeHandle);
    code = platform::closeFile(state.stagingHandle);
    state.stagingHandle = platform::INVALID_FILE;

    if (state.keepGoing == 0) {
        if (writer.writeError() != 0)
            return fail(Outcome::StagingWriteFailed, writer.writeError(), state.stagingPath);
        // Nothing of ours failed: the user refused a disk or cancelled.
        report.outcome = Outcome::Cancelled;
        return state.keepGoing;
    }
    if (code != 0)
        return fail(Outcome::StagingWriteFailed, code, state.stagingPath);

    FileSplitter splitter(state, data, host, splitOptions);
    if (!splitter.splitAll())
        state.keepGoing = 0; // the splitter has filled in the report
    return state.keepGoing;
}

} // namespace orvanta
