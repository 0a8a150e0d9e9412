#include "extract/file_splitter.h"

#include <algorithm>
#include <map>
#include <vector>

#include "core/crc32.h"
#include "core/paths.h"
#include "core/progress.h"
#include "platform/platform.h"
#include "platform/temporary_file.h"

namespace orvanta {

namespace {

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// True when a level of path is ".." or a device name.
bool hasUnsafeLevel(const std::string &path) {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || isSeparator(path[i])) {
            const std::string level = path.substr(start, i - start);
            if (level == ".." || isDeviceName(level))
                return true;
            start = i + 1;
        }
    }
    return false;
}

// The levels of subdir that name a folder: empty and "." levels left out.
std::vector<std::string> folderLevels(const std::string &subdir) {
    std::vector<std::string> levels;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= subdir.size(); ++i) {
        if (i < subdir.size() && !isSeparator(subdir[i]))
            continue;
        std::string level = subdir.substr(start, i - start);
        start = i + 1;
        if (!level.empty() && level != ".")
            levels.push_back(std::move(level));
    }
    return levels;
}

} // namespace

bool isDeviceName(const std::string &level) {
    std::string base = platform::upperCaseAnsi(level.substr(0, level.find('.')));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL")
        return true;
    if (base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0)) {
        // Digits, and the superscripts one to three of Windows-1252.
        const unsigned char digit = static_cast<unsigned char>(base[3]);
        return (digit >= '0' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
    }
    return base == "CONIN$" || base == "CONOUT$";
}

bool entryTargetSafe(const std::string &subdir, const std::string &name) {
    if (!subdir.empty() && isSeparator(subdir.front()))
        return false;
    if (subdir.find(':') != std::string::npos || hasUnsafeLevel(subdir))
        return false;
    const std::string fileName = fileNamePart(name);
    return !fileName.empty() && fileName != "." && fileName != ".." &&
           fileName.find('/') == std::string::npos && !isDeviceName(fileName);
}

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
    if (options_.lastRowPerTarget)
        findRowsWrittenOver();
    bool ok = true;
    for (const LibRec *entry = data_.fileTable.get(); entry != nullptr && ok;
         entry = entry->next.get()) {
        advance(state_, host_, state_.fileUnit);
        ok = splitEntry(*entry) == 0;
    }
    code = platform::closeFile(staging_);
    staging_ = platform::INVALID_FILE;
    if (code != 0 && ok) {
        reportFailure(ExtractionReport::Outcome::SplitFailed, code, state_.stagingPath);
        ok = false;
    }
    return ok;
}

std::int32_t FileSplitter::splitEntry(const LibRec &entry) {
    using Outcome = ExtractionReport::Outcome;
    if (!entryTargetSafe(entry.subdir, entry.name)) {
        reportFailure(Outcome::EntryFailed, UNSAFE_ENTRY,
                      joinPath(joinPath(state_.installDir, entry.subdir), entry.name));
        return UNSAFE_ENTRY;
    }
    if (!options_.followLinks) {
        const std::string link = linkOnTheWay(entry.subdir);
        if (!link.empty()) {
            reportFailure(Outcome::LinkNotFollowed, 0, link);
            return LINK_NOT_FOLLOWED;
        }
    }
    std::string directory = state_.installDir;
    if (!entry.subdir.empty()) {
        directory = joinPath(state_.installDir, entry.subdir);
        if (!ensureDirectory(directory)) {
            reportFailure(Outcome::EntryFailed, DIRECTORY_FAILED, directory);
            return DIRECTORY_FAILED;
        }
    }
    const std::string target = joinPath(directory, fileNamePart(entry.name));

    // The whole stored name is compared, directory part included; a skipped
    // or failing entry still counts.
    if (!data_.mainProgram.empty() &&
        platform::upperCaseAnsi(data_.mainProgram) == platform::upperCaseAnsi(entry.name))
        state_.mainProgramPath = target;

    if (writtenOver_.count(&entry) != 0)
        return 0;
    const bool mayReplace = entry.overwrite || options_.forceOverwrite;
    if (!mayReplace && fileExists(target)) {
        if (options_.entryDone)
            options_.entryDone(target, false);
        return 0;
    }

    // Windows renames over no read-only file; the POSIX rename would, so the
    // tool refuses there too, and with force clears the flag first on both.
    bool wasReadOnly = false;
    platform::FoundEntry found;
    if (options_.viaTemporaryName && !platform::isLink(target) &&
        platform::findFirst(target, &found) &&
        (found.attributes & (platform::ATTR_READONLY | platform::ATTR_DIRECTORY)) ==
            platform::ATTR_READONLY) {
        if (!options_.forceOverwrite) {
            reportFailure(Outcome::ReadOnlyKept, platform::ERR_ACCESS_DENIED, target);
            return static_cast<std::int32_t>(platform::ERR_ACCESS_DENIED);
        }
        const std::uint32_t code = platform::setReadOnly(target, false);
        if (code != 0) {
            reportFailure(Outcome::EntryFailed, code, target);
            return static_cast<std::int32_t>(code);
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
            return static_cast<std::int32_t>(code);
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
    if (code != 0)
        reportFailure(Outcome::EntryFailed, code, target);
    else if (options_.entryDone)
        options_.entryDone(target, true);
    return static_cast<std::int32_t>(code);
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
        std::string key;
        for (const std::string &level : folderLevels(row->subdir))
            key += level + '\\';
        Target &target = targets[platform::nameMatchForm(key + fileNamePart(row->name))];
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
    std::uint8_t buffer[IO_BLOCK];
    std::uint32_t remaining = entry.size;
    std::uint32_t crc = 0;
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
        if (entry.crcKnown)
            crc = crc32Update(crc, buffer, got);
        std::uint32_t written = 0;
        code = platform::writeFile(out, buffer, got, written);
        if (code == 0 && written != got)
            code = platform::ERR_DISK_FULL;
        remaining -= got;
    }
    if (code == 0 && entry.crcKnown && crc != entry.crc)
        code = CRC_DIFFERS;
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
