#pragma once
// Serialises a setup data block: the header u32s, mainProgram, the 17 text
// slots and the file table rows in block order. Strings are Windows-1252
// already; the writer checks only what the block itself cannot hold.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "format/setup_data.h"

namespace orvanta {

struct BlockRow {
    std::string subdir;
    std::string name;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    bool overwrite = false;
};

struct SetupBlock {
    std::uint32_t gradientTop = 0;
    std::uint32_t gradientBottom = 0;
    std::uint32_t titleColor = 0;
    std::uint32_t totalSize = 0;
    std::uint32_t volumeCount = 0;
    std::string mainProgram;
    SetupTexts texts;
    std::vector<BlockRow> rows; // block order: the loader's list ends up reversed
};

inline constexpr std::size_t MAX_BLOCK_STRING = 255;

// utf8 in the block's code page; throws EPackError "<field>: <problem>" for
// text that code page cannot hold.
std::string toWindows1252(std::string_view utf8, const std::string &field);

// The manifest key of each text slot ("title", "diskPrompt", ...), also used
// in messages and in the listing.
const char *textSlotKey(int slot);

// Throws EPackError naming the field for a string over 255 bytes or one
// holding a zero byte (the loader would cut it there).
std::vector<std::uint8_t> serializeSetupBlock(const SetupBlock &block);

// The end of SETUP.EXE after the stub: the block followed by the 4-byte
// trailer holding blockOffset, the stub's length.
std::vector<std::uint8_t> packageTail(const SetupBlock &block, std::uint32_t blockOffset);

void appendU32(std::vector<std::uint8_t> &out, std::uint32_t value);

} // namespace orvanta
