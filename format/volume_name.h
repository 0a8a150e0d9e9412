#pragma once
// How the volumes of a package are named: DISK1.CMP, DISK2.CMP, ... beside
// the setup program. The packer writes them under these names and every
// reader (the installer, list, test, extract) looks for them by them.

#include <cstdint>
#include <string>

namespace orvanta {

// "DISK<number>.CMP".
std::string volumeFileName(std::uint32_t number);

// setupDir joined with volumeFileName(number), in the installer's path form.
std::string volumePath(const std::string &setupDir, std::uint32_t number);

} // namespace orvanta
