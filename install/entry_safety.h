#pragma once
// Why a file table row's target would leave the installation directory.
//
// The installer writes a row to installDir\subdir\<file-name part of name>.
// Windows also takes "/" as a separator, so both count here, whatever the
// platform that reads the package.

#include <string>

namespace orvanta {

// Empty when the target is safe, else the problem ("subdir is absolute",
// "subdir holds \"..\"", ...). Strings are as stored in the block.
std::string entryTargetProblem(const std::string &subdir, const std::string &name);

} // namespace orvanta
