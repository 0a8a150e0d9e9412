/*
 * Hashes what the setup data says, single fields first, then the texts, then the file table rows
 * in list order, and writes the 64-bit result as text. The contents of the packed files are not
 * read. Changing the order or choice of the hashed fields changes the identities.
 */
#include "install/package_identity.h"

#include <cstdint>

namespace orvanta {

namespace {

// FNV-1a, 64 bits: stable across builds and platforms, and small.
class Fnv64 {
public:
    void add(const void *bytes, std::size_t count) {
        const auto *p = static_cast<const std::uint8_t *>(bytes);
        for (std::size_t i = 0; i < count; ++i) {
            hash_ ^= p[i];
            hash_ *= 0x100000001b3ull;
        }
    }
    // With its length first, so that "ab"+"c" and "a"+"bc" differ.
    void add(const std::string &text) {
        add(static_cast<std::uint32_t>(text.size()));
        add(text.data(), text.size());
    }
    // The bytes are taken low end first by shifts, so the result does not depend on the machine's
    // byte order: 0x0102 goes in as 2, 1, 0, 0.
    void add(std::uint32_t value) {
        const std::uint8_t bytes[4] = {
            static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
        add(bytes, sizeof bytes);
    }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

} // namespace

std::string packageIdentity(const SetupData &data) {
    Fnv64 hash;
    hash.add(data.gradientTop);
    hash.add(data.gradientBottom);
    hash.add(data.titleColor);
    hash.add(data.totalSize);
    hash.add(data.volumeCount);
    hash.add(data.mainProgram);
    for (const std::string &text : data.texts)
        hash.add(text);
    for (const LibRec *row = data.fileTable.get(); row != nullptr; row = row->next.get()) {
        hash.add(row->subdir);
        hash.add(row->name);
        hash.add(row->offset);
        hash.add(row->size);
        hash.add(row->overwrite ? 1u : 0u);
    }
    static const char DIGITS[] = "0123456789abcdef";
    std::string hex(16, '0');
    std::uint64_t value = hash.value();
    // Fills from the last digit back and keeps leading zeros: 0x2f gives fourteen "0", then "2f".
    for (int i = 15; i >= 0; --i, value >>= 4)
        hex[static_cast<std::size_t>(i)] = DIGITS[value & 15];
    return hex;
}

} // namespace orvanta
