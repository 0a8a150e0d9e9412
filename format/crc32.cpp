#include "format/crc32.h"

#include <atomic>

namespace orvanta {

namespace {

// Eight bytes per step through eight 256-entry tables ("slicing by 8"): about
// twenty times the speed of the half-byte table used before, which mattered
// once every file the installer writes is checked. The tables are made on the
// heap at the first call, so that they take nothing of the program's file: a
// table the compiler can compute, or a zeroed array, would be stored in
// setup.exe (MinGW places such arrays in .data).
struct CrcTables {
    std::uint32_t t[8][256];
};

const CrcTables &makeTables() {
    auto *tables = new CrcTables; // kept for the program's life
    auto &t = tables->t;
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][n] = c;
    }
    // [k][n]: the CRC of byte n followed by k zero bytes.
    for (int k = 1; k < 8; ++k)
        for (std::uint32_t n = 0; n < 256; ++n)
            t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFFu];
    return *tables;
}

// Without a function-local static, whose guard brings locking code into
// setup.exe: a thread that loses the race to publish its tables drops them.
const CrcTables &crcTables() {
    static std::atomic<const CrcTables *> published{nullptr};
    const CrcTables *tables = published.load(std::memory_order_acquire);
    if (tables == nullptr) {
        const CrcTables *made = &makeTables();
        if (published.compare_exchange_strong(tables, made, std::memory_order_acq_rel))
            tables = made;
        else
            delete made;
    }
    return *tables;
}

std::uint32_t littleEndian32(const std::uint8_t *p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace

std::uint32_t crc32Update(std::uint32_t crc, const void *data, std::size_t size) {
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    const auto &t = crcTables().t;
    crc = ~crc;
    for (; size >= 8; size -= 8, bytes += 8) {
        crc ^= littleEndian32(bytes);
        crc = t[7][crc & 0xFFu] ^ t[6][(crc >> 8) & 0xFFu] ^ t[5][(crc >> 16) & 0xFFu] ^
              t[4][crc >> 24] ^ t[3][bytes[4]] ^ t[2][bytes[5]] ^ t[1][bytes[6]] ^ t[0][bytes[7]];
    }
    for (; size > 0; --size, ++bytes)
        crc = t[0][(crc ^ *bytes) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

} // namespace orvanta
