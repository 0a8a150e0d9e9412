#include "extract/file_splitter.h"

#include <algorithm>
#include <map>
#include <vector>

#include "format/crc32.h"
#include "format/result_codes.h"
#include "install/progress.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/temporary_file.h"

namespace orvanta {

namespace {

// Bytes copied from the staging file to a target per read and write. Only
// the number of calls depends on it: files, order and dates do not.
constexpr std::size_t SPLIT_BLOCK = 32768;

// The levels of subdir that name a folder: empty and "." levels left out.
std::vector<std::string> folderLevels(const std::string &subdir) {
    std::vector<std::string> levels;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= subdir.size(); ++i) {
        if (i < subdir.size() && !isPathSeparator(subdir[i]))
            continue;
        std::string level = subdir.substr(start, i - start);
        start = i + 1;
        if (!level.empty() && level != ".")
            levels.push_back(std::move(level));
    }
    return levels;
}

} // namespace

FileSplitter::FileSplitter(InstallState &state, const SetupData &data, Host &host,
                           ProgressCounters &progress, const ExtractionOptions &options)
    : state_(state), data_(data), host_(host), progress_(progress), options_(options) {}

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
    if (options_.lastRowPerTarget)
        findRowsWrittenOver();
    bool ok = true;
    for (const LibRec *entry = data_.fileTable.get(); entry != nullptr && ok;
         entry = entry->next.get()) {
        advance(progress_, host_, progress_.fileUnit);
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
    if (!options_.followLinks) {
        const std::string link = linkOnTheWay(entry.subdir);
        if (!link.empty()) {
            reportFailure(Outcome::LinkNotFollowed, 0, link);
            return Outcome::LinkNotFollowed;
        }
    }
    if (!entry.subdir.empty()) {
        const std::int32_t directoryCode = folders_.make(directory);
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

    if (writtenOver_.count(&entry) != 0)
        return Outcome::Complete;
    const bool mayReplace = entry.overwrite || options_.forceOverwrite;
    if (!mayReplace && fileExists(target)) {
        if (options_.entryDone)
            options_.entryDone(target, false);
        return Outcome::Complete;
    }

    bool wasReadOnly = false;
    if (readOnlyTarget(target)) {
        if (!options_.forceOverwrite) {
            reportFailure(Outcome::ReadOnlyKept, platform::ERR_ACCESS_DENIED, target);
            return Outcome::ReadOnlyKept;
        }
        const std::uint32_t code = platform::setReadOnly(target, false);
        if (code != 0) {
            reportFailure(Outcome::EntryFailed, code, target);
            return Outcome::EntryFailed;
        }
        wasReadOnly = true;
    }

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
    if (code != 0 && wasReadOnly)
        platform::setReadOnly(target, true); // the old file stays as it was
    if (code == 0) {
        if (options_.entryDone)
            options_.entryDone(target, true);
        return Outcome::Complete;
    }
    const Outcome outcome = code == CRC_MISMATCH ? Outcome::CrcDiffers : Outcome::EntryFailed;
    reportFailure(outcome, code == CRC_MISMATCH ? 0 : code, target);
    return outcome;
}

bool FileSplitter::readOnlyTarget(const std::string &target) const {
    // Windows renames over no read-only file; the POSIX rename would, so the
    // tool refuses there too, and with force clears the flag first on both.
    // A link is never one; asked last, as most targets are new or writable.
    platform::FoundEntry found;
    return options_.viaTemporaryName && platform::findFirst(target, &found) &&
           (found.attributes & (platform::ATTR_READONLY | platform::ATTR_DIRECTORY)) ==
               platform::ATTR_READONLY &&
           !platform::isLink(target);
}

ExtractionReport::Outcome FileSplitter::checkTargets() {
    using Outcome = ExtractionReport::Outcome;
    if (options_.lastRowPerTarget)
        findRowsWrittenOver();
    auto refuse = [this](Outcome outcome, std::uint32_t code, const std::string &path) {
        reportFailure(outcome, code, path);
        return outcome;
    };
    // What each level of the rows' folders is. Rows come folder by folder and
    // nothing changes while they are checked, so each level is looked at
    // once; below a level that is not there, nothing is.
    struct Level {
        bool link = false; // looked at only when links are not followed
        bool there = false;
        bool folder = false;
    };
    std::map<std::string, Level> levels;
    std::vector<const std::pair<const std::string, Level> *> path;
    for (const LibRec *entry = data_.fileTable.get(); entry != nullptr; entry = entry->next.get()) {
        if (!entryTargetSafe(entry->subdir, entry->name))
            return refuse(Outcome::EntryUnsafe, 0,
                          joinPath(entryDirectory(state_.installDir, entry->subdir), entry->name));
        path.clear();
        std::string level = state_.installDir;
        for (const std::string &name : folderLevels(entry->subdir)) {
            level = joinPath(level, name);
            auto known = levels.find(level);
            if (known == levels.end()) {
                Level seen;
                seen.link = !options_.followLinks && platform::isLink(level);
                platform::FoundEntry found;
                seen.there = platform::findFirst(level, &found);
                seen.folder = seen.there && (found.attributes & platform::ATTR_DIRECTORY) != 0;
                known = levels.emplace(level, seen).first;
            }
            path.push_back(&*known);
            if (!known->second.there)
                break;
        }
        // A link anywhere on the way first, then a file in the way.
        for (const auto *seen : path)
            if (seen->second.link)
                return refuse(Outcome::LinkNotFollowed, 0, seen->first);
        for (const auto *seen : path)
            if (seen->second.there && !seen->second.folder)
                return refuse(Outcome::FileInTheWay, 0, seen->first);
        if (writtenOver_.count(entry) != 0)
            continue;
        if (!path.empty() && !path.back()->second.there)
            continue; // no folder, no file: written anew
        const std::string target = entryTarget(state_.installDir, entry->subdir, entry->name);
        const bool mayReplace = entry->overwrite || options_.forceOverwrite;
        platform::FoundEntry found;
        if (!mayReplace || !platform::findFirst(target, &found))
            continue; // written anew, or kept as it is
        if ((found.attributes & platform::ATTR_DIRECTORY) != 0)
            return refuse(Outcome::FolderInTheWay, 0, target);
        if (readOnlyTarget(target) && !options_.forceOverwrite)
            return refuse(Outcome::ReadOnlyKept, platform::ERR_ACCESS_DENIED, target);
    }
    return Outcome::Complete;
}

std::string FileSplitter::linkOnTheWay(const std::string &subdir) const {
    std::string path = state_.installDir;
    for (const std::string &level : folderLevels(subdir)) {
        path = joinPath(path, level);
        if (platform::isLink(path))
            return path;
    }
    return std::string();
}

void FileSplitter::findRowsWrittenOver() {
    // Writing the rows in turn leaves in place the last one that may replace
    // the file, or, when none may, the first (written only if the file is
    // not there yet). Every other row of that target is written over.
    struct Target {
        const LibRec *kept = nullptr;
        std::vector<const LibRec *> rows;
    };
    std::map<std::string, Target> targets;
    for (const LibRec *row = data_.fileTable.get(); row != nullptr; row = row->next.get()) {
        // A refused row writes nothing, so it writes over nothing either.
        if (!entryTargetSafe(row->subdir, row->name))
            continue;
        Target &target = targets[systemTargetKey(row->subdir, row->name)];
        if (target.kept == nullptr || row->overwrite || options_.forceOverwrite)
            target.kept = row;
        target.rows.push_back(row);
    }
    writtenOver_.clear();
    for (const auto &named : targets)
        for (const LibRec *row : named.second.rows)
            if (row != named.second.kept)
                writtenOver_.insert(row);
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
    code = copyData(out, entry);
    const std::uint32_t closeCode = platform::closeFile(out);
    if (code == 0)
        code = closeCode;
    if (code != 0)
        platform::deleteFile(path);
    return code;
}

std::uint32_t FileSplitter::copyData(platform::FileHandle out, const LibRec &entry) {
    // Offsets of 2^31 and more fail here, as a signed file pointer would.
    std::uint32_t code = platform::seekFile(staging_, static_cast<std::int32_t>(entry.offset));
    std::uint8_t buffer[SPLIT_BLOCK];
    std::uint32_t remaining = entry.size;
    std::uint32_t crc = 0;
    while (code == 0 && remaining > 0) {
        const auto want = static_cast<std::uint32_t>(std::min<std::size_t>(remaining, SPLIT_BLOCK));
        std::uint32_t got = 0;
        code = platform::readFile(staging_, buffer, want, got);
        if (code != 0)
            break;
        if (got == 0) {
            // The staging file ends inside this entry's data.
            code = platform::ERR_HANDLE_EOF;
            break;
        }
        if (entry.crcKnown)
            crc = crc32Update(crc, buffer, got);
        std::uint32_t written = 0;
        code = platform::writeFile(out, buffer, got, written);
        if (code == 0 && written != got)
            code = platform::ERR_DISK_FULL;
        remaining -= got;
    }
    if (code == 0 && entry.crcKnown && crc != entry.crc)
        code = CRC_MISMATCH;
    if (code == 0 && data_.setupFileDate != -1)
        platform::setFileDosDateTime(out, data_.setupFileDate); // outcome not consulted
    return code;
}

std::uint32_t FileSplitter::writeViaTemporaryName(const std::string &target, const LibRec &entry,
                                                  bool replace) {
    platform::TemporaryFile temporary;
    std::uint32_t code = temporary.create(target);
    if (code == 0)
        code = copyData(temporary.handle(), entry);
    if (code == 0)
        code = temporary.commit(replace);
    return code;
}

} // namespace orvanta
