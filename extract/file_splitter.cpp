#include "extract/file_splitter.h"

#include <algorithm>

#include "core/paths.h"
#include "core/progress.h"
#include "platform/platform.h"

namespace orvanta {

namespace {

const char *const PART_SUFFIX = ".orvanta-part";
// The longest file name most file systems take. A target name near it keeps
// only what fits of itself in its temporary name.
constexpr std::size_t MAX_FILE_NAME = 255;

} // namespace

FileSplitter::FileSplitter(InstallState &state, SetupData &data, Host &host,
                           const ExtractionOptions &options)
    : state_(state), data_(data), host_(host), options_(options) {}

FileSplitter::~FileSplitter() {
    if (staging_ != platform::INVALID_FILE)
        platform::closeFile(staging_);
}

void FileSplitter::reportFailure(ExtractionReport::Outcome outcome, std::uint32_t code,
                                 const std::string &path) {
    if (options_.report == nullptr)
        return;
    options_.report->outcome = outcome;
    options_.report->errorCode = code;
    options_.report->path = path;
}

bool FileSplitter::splitAll() {
    std::uint32_t code =
        platform::openFile(state_.stagingPath, platform::Access::Read, platform::Share::ReadWrite,
                           platform::Disposition::OpenExisting, staging_);
    if (code != 0) {
        staging_ = platform::INVALID_FILE;
        reportFailure(ExtractionReport::Outcome::SplitFailed, code, state_.stagingPath);
        return false;
    }
    bool ok = true;
    for (const LibRec *entry = data_.fileTable.get(); entry != nullptr && ok;
         entry = entry->next.get()) {
        advance(state_, host_, state_.fileUnit);
        ok = splitEntry(*entry) == ExtractionReport::Outcome::Complete;
    }
    code = platform::closeFile(staging_);
    staging_ = platform::INVALID_FILE;
    if (code != 0 && ok) {
        reportFailure(ExtractionReport::Outcome::SplitFailed, code, state_.stagingPath);
        ok = false;
    }
    return ok;
}

ExtractionReport::Outcome FileSplitter::splitEntry(const LibRec &entry) {
    using Outcome = ExtractionReport::Outcome;
    const std::string directory = entryDirectory(state_.installDir, entry.subdir);
    if (!entryTargetSafe(entry.subdir, entry.name)) {
        // The row as stored, so that the message shows what was refused.
        reportFailure(Outcome::EntryUnsafe, 0, joinPath(directory, entry.name));
        return Outcome::EntryUnsafe;
    }
    if (!entry.subdir.empty()) {
        std::int32_t directoryCode = 0;
        createDirectoryTree(directory, directoryCode);
        if (directoryCode != 0) {
            reportFailure(Outcome::DirectoryFailed, static_cast<std::uint32_t>(directoryCode),
                          directory);
            return Outcome::DirectoryFailed;
        }
    }
    const std::string target = entryTarget(state_.installDir, entry.subdir, entry.name);

    // The whole stored name is compared, directory part included; a skipped
    // or failing entry still counts.
    if (!data_.mainProgram.empty() &&
        platform::upperCaseAnsi(data_.mainProgram) == platform::upperCaseAnsi(entry.name))
        state_.mainProgramPath = target;

    const bool mayReplace = entry.overwrite || options_.forceOverwrite;
    if (!mayReplace && fileExists(target))
        return Outcome::Complete;

    const bool ownStaging = staging_ == platform::INVALID_FILE;
    if (ownStaging) {
        const std::uint32_t code = platform::openFile(
            state_.stagingPath, platform::Access::Read, platform::Share::ReadWrite,
            platform::Disposition::OpenExisting, staging_);
        if (code != 0) {
            staging_ = platform::INVALID_FILE;
            reportFailure(Outcome::SplitFailed, code, state_.stagingPath);
            return Outcome::SplitFailed;
        }
    }
    const std::uint32_t code = options_.viaTemporaryName
                                   ? writeViaTemporaryName(target, entry, mayReplace)
                                   : copyInto(target, entry, platform::Disposition::CreateAlways);
    if (ownStaging) {
        platform::closeFile(staging_);
        staging_ = platform::INVALID_FILE;
    }
    if (code == 0)
        return Outcome::Complete;
    reportFailure(Outcome::EntryFailed, code, target);
    return Outcome::EntryFailed;
}

// Creates path and fills it with the entry's bytes, dated; deletes it again
// on any failure after its creation.
std::uint32_t FileSplitter::copyInto(const std::string &path, const LibRec &entry,
                                     platform::Disposition disposition) {
    platform::FileHandle out = platform::INVALID_FILE;
    std::uint32_t code =
        platform::openFile(path, platform::Access::Write, platform::Share::None, disposition, out);
    if (code != 0)
        return code;

    // Offsets of 2^31 and more fail here, as a signed file pointer would.
    code = platform::seekFile(staging_, static_cast<std::int32_t>(entry.offset));
    std::uint8_t buffer[IO_BLOCK];
    std::uint32_t remaining = entry.size;
    while (code == 0 && remaining > 0) {
        const auto want = static_cast<std::uint32_t>(std::min<std::size_t>(remaining, IO_BLOCK));
        std::uint32_t got = 0;
        code = platform::readFile(staging_, buffer, want, got);
        if (code != 0)
            break;
        if (got == 0) {
            // The staging file ends inside this entry's data.
            code = platform::ERR_HANDLE_EOF;
            break;
        }
        std::uint32_t written = 0;
        code = platform::writeFile(out, buffer, got, written);
        if (code == 0 && written != got)
            code = platform::ERR_DISK_FULL;
        remaining -= got;
    }
    if (code == 0 && data_.setupFileDate != -1)
        platform::setFileDosDateTime(out, data_.setupFileDate); // outcome not consulted

    const std::uint32_t closeCode = platform::closeFile(out);
    if (code == 0)
        code = closeCode;
    if (code != 0)
        platform::deleteFile(path);
    return code;
}

std::uint32_t FileSplitter::writeViaTemporaryName(const std::string &target, const LibRec &entry,
                                                  bool replace) {
    // A name of our own beside the target, never one that is already taken.
    const std::string directory = directoryPart(target);
    const std::string fileName = fileNamePart(target);
    std::string temporary;
    std::uint32_t code = platform::ERR_FILE_EXISTS;
    for (int attempt = 0; attempt < 100 && (code == platform::ERR_FILE_EXISTS ||
                                            code == platform::ERR_ALREADY_EXISTS);
         ++attempt) {
        const std::string suffix = PART_SUFFIX + (attempt == 0 ? "" : std::to_string(attempt));
        temporary = directory + fileName.substr(0, MAX_FILE_NAME - suffix.size()) + suffix;
        code = copyInto(temporary, entry, platform::Disposition::CreateNew);
    }
    if (code != 0)
        return code;
    code = platform::moveFile(temporary, target, replace);
    if (code != 0)
        platform::deleteFile(temporary);
    return code;
}

} // namespace orvanta
