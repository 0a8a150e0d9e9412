#pragma once
// A name for one package that two runs of the same SETUP.EXE agree on and
// two different packages almost surely do not: a hash over what the setup
// data block says (texts, sizes, the file table). Used to let only one
// installation of a package run at a time.

#include <string>

#include "format/setup_data.h"

namespace orvanta {

// 16 hexadecimal digits.
std::string packageIdentity(const SetupData &data);

} // namespace orvanta
