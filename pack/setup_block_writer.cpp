/*
 * Turns a SetupBlock into the bytes that follow the stub in SETUP.EXE. packageTail calls
 * serializeSetupBlock, which builds everything from two encodings, appendU32 and appendString, and
 * then adds the trailer. The order of the append calls is the file format, so moving one changes
 * every byte after it. A string that does not fit throws EPackError, and no partial block is
 * returned.
 */
#include "pack/setup_block_writer.h"

#include "format/codepage.h"
#include "pack/pack_error.h"

namespace orvanta {

std::string toWindows1252(std::string_view utf8, const std::string &field) {
    std::string out;
    std::string problem;
    if (!utf8ToWindows1252(utf8, out, problem))
        throw EPackError(field + ": " + problem);
    return out;
}

namespace {

// Indexed by slot number, so the order must follow the slots: slot 0 is "title", slot 11
// "diskPrompt". A slot added without a key here would leave a null pointer.
constexpr const char *TEXT_SLOT_KEYS[TEXT_SLOT_COUNT] = {
    "title",
    "footer",
    "defaultDirectory",
    "defaultFolder",
    "ok",
    "cancel",
    "yes",
    "no",
    "directoryPrompt",
    "folderQuestion",
    "runQuestion",
    "diskPrompt",
    "wrongDisk",
    "terminated",
    "cancelQuestion",
    "dialogCaption",
    "progressCaption",
};

// One length byte, then the text without a terminator: "OK" becomes 2, 'O', 'K'. The 255 limit is
// what that byte can hold.
void appendString(std::vector<std::uint8_t> &out, const std::string &text,
                  const std::string &field) {
    if (text.size() > MAX_BLOCK_STRING)
        throw EPackError(field + ": " + std::to_string(text.size()) +
                         " bytes, a block string holds at most 255");
    if (text.find('\0') != std::string::npos)
        throw EPackError(field + ": holds a zero byte, which would cut it short");
    out.push_back(static_cast<std::uint8_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

} // namespace

const char *textSlotKey(int slot) {
    return slot >= 0 && slot < TEXT_SLOT_COUNT ? TEXT_SLOT_KEYS[slot] : "";
}

// Lowest byte first, whatever the host's byte order: 0x01020304 is appended as 04 03 02 01.
void appendU32(std::vector<std::uint8_t> &out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::vector<std::uint8_t> serializeSetupBlock(const SetupBlock &block) {
    std::vector<std::uint8_t> out;
    appendU32(out, block.gradientTop);
    appendU32(out, block.gradientBottom);
    appendU32(out, block.titleColor);
    appendU32(out, block.totalSize);
    appendU32(out, block.volumeCount);
    appendString(out, block.mainProgram, "mainProgram");
    for (int slot = 0; slot < TEXT_SLOT_COUNT; ++slot)
        appendString(out, block.texts[static_cast<std::size_t>(slot)],
                     std::string("texts.") + textSlotKey(slot));
    // No row count is written, so a reader must find the table's end from where the block ends.
    for (std::size_t i = 0; i < block.rows.size(); ++i) {
        const BlockRow &row = block.rows[i];
        const std::string field =
            "file " + std::to_string(i + 1) + " (" + windows1252ToUtf8(row.name) + ")";
        appendString(out, row.subdir, field + " subdir");
        appendString(out, row.name, field + " name");
        appendU32(out, row.offset);
        appendU32(out, row.size);
        out.push_back(row.overwrite ? 1 : 0);
    }
    return out;
}

std::vector<std::uint8_t> packageTail(const SetupBlock &block, std::uint32_t blockOffset) {
    std::vector<std::uint8_t> out = serializeSetupBlock(block);
    appendU32(out, blockOffset);
    return out;
}

} // namespace orvanta
