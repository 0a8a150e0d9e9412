#pragma once
// How the volumes of a package are named: DISK1.CMP, DISK2.CMP, ... beside
// the setup program. The packer writes them under these names and every
// reader (the installer, list, test, extract) looks for them by them.

#include <cstdint>
#include <string>
#include <vector>

namespace orvanta {

// "DISK<number>.CMP".
std::string volumeFileName(std::uint32_t number);

// setupDir joined with volumeFileName(number), in the installer's path form.
// Where file names keep their case (POSIX), a volume copied as "disk1.cmp"
// is found as Windows finds it: the exact name first, else the one file
// whose name differs only in case. With none, or several such, the exact
// name is answered (volumeNameClash tells the two apart).
std::string volumePath(const std::string &setupDir, std::uint32_t number);

// The files beside setupDir that could each be the volume, when there are
// two or more of them differing only in case and none has the exact name;
// empty otherwise.
std::vector<std::string> volumeNameClash(const std::string &setupDir, std::uint32_t number);

} // namespace orvanta
