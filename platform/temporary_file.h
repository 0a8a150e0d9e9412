#pragma once
// A file written under a temporary name beside its final one and renamed into
// place only once it is whole, so that a file under its final name is never a
// partial one. The temporary name is created as a new file (never one that
// exists, never through a link planted at it): "<name>.orvanta-part", and when
// that is taken "<name>.orvanta-part1", "<name>.orvanta-part2", ... A name too
// long to carry the suffix keeps only as many whole characters as fit.

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace orvanta::platform {

class TemporaryFile {
public:
    TemporaryFile() = default;
    // Closes the file and removes it unless it was put in place.
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    // Creates the temporary file beside finalPath, open for writing. 0, or the
    // error code of the last attempt (every name taken: ERR_FILE_EXISTS).
    std::uint32_t create(const std::string &finalPath);

    FileHandle handle() const { return handle_; }
    // The temporary name; empty before create succeeded.
    const std::string &path() const { return path_; }

    // Writes all size bytes, in pieces the system takes at once; 0, the
    // write's error code, or ERR_DISK_FULL when the system took fewer.
    std::uint32_t write(const void *data, std::size_t size);
    // Closes the handle (once); 0 or the close's error code.
    std::uint32_t close();
    // Closes, then renames the file to its final name, replacing a file there
    // when replace is true. On any failure the temporary file is removed.
    std::uint32_t commit(bool replace);
    // Closes and removes the temporary file now.
    void discard();

private:
    std::string finalPath_;
    std::string path_;
    FileHandle handle_ = INVALID_FILE;
    bool committed_ = false;
};

// The temporary name number attempt (0 first) for a file named fileName: the
// suffix ".orvanta-part" with attempt appended when not 0, behind as much of
// fileName as leaves the whole within maxLength bytes. Only whole characters
// of fileName are kept (a UTF-8 sequence is never cut).
std::string temporaryFileName(const std::string &fileName, int attempt,
                              std::size_t maxLength = 255);

} // namespace orvanta::platform
