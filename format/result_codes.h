#pragma once
// The result codes this application makes itself, beside the system's error
// codes that platform/platform.h names. Both travel in the same i32/u32
// results (0 = success).

#include <cstdint>

namespace orvanta {

// The bit that Windows leaves to applications for codes of their own: no
// system error code has it set.
inline constexpr std::uint32_t APPLICATION_CODE_BIT = 0x20000000u;

// A read delivered fewer bytes than asked (the setup data block runs past the
// end of the file). Its value, 100, is part of the loader's stated interface
// and is kept although it lacks APPLICATION_CODE_BIT: Windows's own 100
// (ERROR_TOO_MANY_SEMAPHORES) is not returned by any call the loader makes.
inline constexpr std::int32_t SHORT_READ = 100;

// The bytes cut out for a file do not have the CRC the integrity record gives.
inline constexpr std::uint32_t CRC_MISMATCH = APPLICATION_CODE_BIT | 23u;

} // namespace orvanta
