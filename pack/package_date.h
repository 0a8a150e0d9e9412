#pragma once
// The date a package's files carry: SETUP.EXE's last-write time, which the
// installer stamps on every installed file, and the volumes'.

#include <cstdint>
#include <optional>
#include <string>

#include "pack/manifest.h"

namespace orvanta {

// A SOURCE_DATE_EPOCH value: whole seconds since 1970-01-01 00:00 UTC, digits
// only. Throws EPackError naming the variable otherwise.
std::int64_t parseSourceDateEpoch(const std::string &text);

// As a DOS date-time (date in the high 16 bits): the manifest's release date;
// else sourceDateEpoch, its UTC calendar fields taken as they are, so that
// every packer gives the same date whatever its time zone; else the current
// local time. DOS times count seconds in twos: an odd second goes one down.
// Throws EPackError when the date lies outside 1980 to 2107.
std::int32_t packageDate(const Manifest &manifest, std::optional<std::int64_t> sourceDateEpoch);

} // namespace orvanta
