#pragma once
// CRC-32 as zip and PNG compute it (reflected polynomial 0xEDB88320, all
// bits inverted before and after).

#include <cstddef>
#include <cstdint>

namespace orvanta {

// Continues crc over size more bytes; start with 0. crc32Update(0, "123456789", 9)
// is 0xCBF43926.
std::uint32_t crc32Update(std::uint32_t crc, const void *data, std::size_t size);

} // namespace orvanta
