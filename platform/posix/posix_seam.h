#pragma once
// What the files of the POSIX seam share: the drive-prefix rule, the errno
// translation and the descriptor behind a FileHandle.
//
// Drive letters: this system has none. "\\" (or "") is the one fixed drive,
// and a path that begins with a letter and ":" names a drive that is not
// there: every call on such a path fails with ERR_PATH_NOT_FOUND, as Windows
// answers for a missing drive, instead of touching a relative "X:" entry in
// the current directory.

#include "platform/platform.h"

#include <cstdint>
#include <string>

namespace orvanta::platform::posix {

// True when path begins with a drive letter and ":" (names_posix.cpp).
bool hasDrivePrefix(const std::string &path);

// The Windows code for an errno, kept with the errno so that systemErrorText
// can give the system's own words for it (errors_posix.cpp).
std::uint32_t remember(std::uint32_t code, int error);
std::uint32_t mapErrno(int error);
// As mapErrno, telling a missing file (ERR_FILE_NOT_FOUND) from a missing
// directory on the way (ERR_PATH_NOT_FOUND) as Windows does.
std::uint32_t pathError(int error, const std::string &nativePath);

// The descriptor behind handle, or -1 for one that cannot be (files_posix.cpp).
int descriptor(FileHandle handle);

} // namespace orvanta::platform::posix
