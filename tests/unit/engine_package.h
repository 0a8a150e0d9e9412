#pragma once
// Packages for the extraction tests, made in memory: sample content, the
// compressed stream cut into DISKn.CMP volumes, and file table rows.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "codec/lzhuf_encoder.h"
#include "extract/volume_reader.h"
#include "format/setup_data.h"
#include "test_support.h"

namespace orvanta::test {

inline const char *const DISK_PROMPT = "Please insert disk #";
inline const char *const WRONG_DISK = "That's not the correct disk, try again.";

// Deterministic content that compresses about as well as ordinary files:
// runs of words from a small vocabulary mixed with noise.
inline std::vector<std::uint8_t> sampleBytes(std::size_t size, std::uint32_t seed) {
    static const char *const words[] = {"setup ", "volume ",  "disk ", "stream ", "file ",
                                        "\r\n",   "install ", "the ",  "of ",     "0123456789"};
    std::vector<std::uint8_t> bytes;
    bytes.reserve(size);
    std::uint32_t x = seed;
    auto next = [&x] {
        x = x * 1664525u + 1013904223u;
        return x >> 8;
    };
    while (bytes.size() < size) {
        const std::uint32_t r = next();
        if (r % 3 == 0) {
            bytes.push_back(static_cast<std::uint8_t>(next()));
        } else {
            for (const char *w = words[r % 10]; *w != 0 && bytes.size() < size; ++w)
                bytes.push_back(static_cast<std::uint8_t>(*w));
        }
    }
    return bytes;
}

inline std::vector<std::uint8_t> encode(const std::vector<std::uint8_t> &content) {
    return lzhufEncode(content.data(), content.size());
}

// Writes the stream into DISK1.CMP, DISK2.CMP, ... of setupDir, cut at the
// given ascending offsets; returns the number of volumes.
inline int writeVolumes(const std::string &setupDir, const std::vector<std::uint8_t> &stream,
                        const std::vector<std::size_t> &cuts) {
    std::size_t from = 0;
    int number = 1;
    for (std::size_t i = 0; i <= cuts.size(); ++i, ++number) {
        const std::size_t to = i < cuts.size() ? cuts[i] : stream.size();
        if (to < from || to > stream.size())
            throw std::invalid_argument("volume cut outside the stream");
        writeWholeFile(volumePath(setupDir, number),
                       std::vector<std::uint8_t>(stream.begin() + static_cast<std::ptrdiff_t>(from),
                                                 stream.begin() + static_cast<std::ptrdiff_t>(to)));
        from = to;
    }
    return number - 1;
}

inline void setEngineTexts(SetupData &data) {
    data.texts[TEXT_DISK_PROMPT] = DISK_PROMPT;
    data.texts[TEXT_WRONG_DISK] = WRONG_DISK;
}

// Inserts a row at the head of the file table, as the loader does.
inline void addEntry(SetupData &data, const std::string &subdir, const std::string &name,
                     std::uint32_t offset, std::uint32_t size, bool overwrite = true) {
    auto row = std::make_unique<LibRec>();
    row->subdir = subdir;
    row->name = name;
    row->offset = offset;
    row->size = size;
    row->overwrite = overwrite;
    row->next = std::move(data.fileTable);
    data.fileTable = std::move(row);
    ++data.entryCount;
}

} // namespace orvanta::test
