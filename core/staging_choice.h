#pragma once
// The staging file's name for one package. The staging file is deleted once
// the files are cut out of it, so its name must be one that no row of the
// package writes: a package that ships a file "1.$$$" would otherwise lose
// it, and on Windows have it written over the staging file while that is
// being read.

#include <string>

#include "core/setup_data.h"

namespace orvanta {

// directory joined with the first of 1.$$$, 2.$$$, ... that names nothing
// there (as stagingName) and is not the target of a row of data's file
// table; empty when none up to STAGING_NAME_LAST is left.
std::string stagingNameFor(const std::string &directory, const SetupData &data);

} // namespace orvanta
