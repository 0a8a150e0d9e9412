/*
 * Writes a file under a temporary name beside its final path and moves it into place once
 * complete, so the final name does not show half-written content. create claims an unused name,
 * write fills it, and commit closes and renames it. Until commit succeeds, the destructor deletes
 * whatever path_ names.
 */
#include "platform/temporary_file.h"

#include <algorithm>

namespace orvanta::platform {

namespace {

const char *const SUFFIX = ".orvanta-part";
// Enough for the few writers that may share a folder at one time.
constexpr int ATTEMPTS = 100;

bool isTaken(std::uint32_t code) {
    return code == ERR_FILE_EXISTS || code == ERR_ALREADY_EXISTS;
}

// Bytes 0x80..0xBF continue a UTF-8 sequence. On Windows the names are
// Windows-1252, where those bytes are letters of their own; stepping back
// over them there only makes the kept part shorter.
bool continuesCharacter(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 && byte <= 0xBF;
}

} // namespace

std::string temporaryFileName(const std::string &fileName, int attempt, std::size_t maxLength) {
    const std::string suffix = SUFFIX + (attempt == 0 ? std::string() : std::to_string(attempt));
    std::size_t keep = fileName.size();
    if (keep + suffix.size() > maxLength) {
        keep = maxLength > suffix.size() ? maxLength - suffix.size() : 0;
        // fileName[keep] is the first byte dropped. If it continues a character, the cut would
        // split that character, so it moves back to the start.
        while (keep > 0 && continuesCharacter(fileName[keep]))
            --keep;
    }
    return fileName.substr(0, keep) + suffix;
}

TemporaryFile::~TemporaryFile() {
    if (!committed_)
        discard();
}

std::uint32_t TemporaryFile::create(const std::string &finalPath) {
    discard();
    finalPath_ = finalPath;
    committed_ = false;
    const std::size_t cut = finalPath.find_last_of("\\/:");
    // Staying in the same folder normally keeps the final move within one file system, where a
    // rename suffices.
    const std::string directory =
        cut == std::string::npos ? std::string() : finalPath.substr(0, cut + 1);
    const std::string fileName = cut == std::string::npos ? finalPath : finalPath.substr(cut + 1);
    // Starts as taken so that the loop runs at all. Another number is tried only for a taken name;
    // other errors end the search at once.
    std::uint32_t code = ERR_FILE_EXISTS;
    for (int attempt = 0; attempt < ATTEMPTS && isTaken(code); ++attempt) {
        const std::string candidate = directory + temporaryFileName(fileName, attempt);
        code = openFile(candidate, Access::Write, Share::None, Disposition::CreateNew, handle_);
        if (code == 0)
            path_ = candidate;
    }
    if (code != 0)
        handle_ = INVALID_FILE;
    return code;
}

std::uint32_t TemporaryFile::write(const void *data, std::size_t size) {
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    while (size > 0) {
        // writeFile counts in 32 bits, so 2.5 GiB goes out as 1, 1 and 0.5 GiB.
        const std::uint32_t piece =
            static_cast<std::uint32_t>(std::min<std::size_t>(size, 1u << 30));
        std::uint32_t actual = 0;
        const std::uint32_t code = writeFile(handle_, bytes, piece, actual);
        if (code != 0)
            return code;
        if (actual != piece)
            return ERR_DISK_FULL;
        bytes += piece;
        size -= piece;
    }
    return 0;
}

std::uint32_t TemporaryFile::close() {
    if (handle_ == INVALID_FILE)
        return 0;
    const std::uint32_t code = closeFile(handle_);
    handle_ = INVALID_FILE;
    return code;
}

std::uint32_t TemporaryFile::commit(bool replace) {
    // Closing comes first: its failure may mean lost data, which must not reach the final name.
    std::uint32_t code = close();
    if (code == 0)
        code = moveFile(path_, finalPath_, replace);
    if (code != 0) {
        discard();
        return code;
    }
    committed_ = true;
    return 0;
}

void TemporaryFile::discard() {
    // Closed before deletion, since Windows may refuse to delete an open file. Repeating the call
    // does nothing.
    close();
    if (!path_.empty())
        deleteFile(path_);
    path_.clear();
}

} // namespace orvanta::platform
