#pragma once
// The staging file's name for one package. The staging file is deleted once
// the files are cut out of it, so its name must be one that no row of the
// package writes: a package that ships a file "1.$$$" would otherwise lose
// it, and on Windows have it written over the staging file while that is
// being read.

#include <string>

#include "format/setup_data.h"
#include "platform/platform.h"

namespace orvanta {

// directory joined with the first of 1.$$$, 2.$$$, ... that names nothing
// there (as stagingName) and is not the target of a row of data's file
// table; empty when none up to STAGING_NAME_LAST is left.
std::string stagingNameFor(const std::string &directory, const SetupData &data);

// Creates the staging file at path as a new file, open for reading and
// writing and not shared: never over a file that exists, never through a link
// planted at the name. When something of that name exists (another run in the
// same folder chose it too), moves on to the next number that no row of data
// writes, and path becomes the name created. 0, or the error code of the last
// attempt (ERR_FILE_EXISTS when every name up to STAGING_NAME_LAST is taken).
std::uint32_t createStagingFile(std::string &path, const SetupData &data,
                                platform::FileHandle &handle);

} // namespace orvanta
