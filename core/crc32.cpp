#include "core/crc32.h"

#include <array>

namespace orvanta {

namespace {

// Half a byte per lookup: a 64-byte table instead of 1 KiB, which counts in
// setup.exe, at a speed that stays far above the decoder's.
constexpr std::array<std::uint32_t, 16> makeTable() {
    std::array<std::uint32_t, 16> table{};
    for (std::uint32_t n = 0; n < 16; ++n) {
        std::uint32_t c = n;
        for (int bit = 0; bit < 4; ++bit)
            c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 16> CRC_NIBBLES = makeTable();

} // namespace

std::uint32_t crc32Update(std::uint32_t crc, const void *data, std::size_t size) {
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        crc = CRC_NIBBLES[crc & 15u] ^ (crc >> 4);
        crc = CRC_NIBBLES[crc & 15u] ^ (crc >> 4);
    }
    return ~crc;
}

} // namespace orvanta
