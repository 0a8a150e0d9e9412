#pragma once
// The language record: the package's texts in every language it speaks,
// in UTF-16, so that an installer can show them whatever the ANSI code page
// of the Windows it runs on. The packer writes it in the gap before the setup
// data block, in front of the uninstall and integrity records; a stub that
// does not know it never looks there, since the records behind it still end
// where the block begins.
//
//   ... stub | language body | footer (16) | [uninstall record] | [integrity record] | block
//
// Body (numbers little-endian):
//   0   "ORVL"       magic
//   4   version      u32, 1
//   8   N            u32, number of sets that follow (1 to 64)
//   12  N sets, each:
//       tag          length byte (1 to 15), then that many ASCII bytes ("de", "pt-BR")
//       langId       u16, Windows LANGID: primary language in the low 10 bits,
//                    sublanguage above; sublanguage 0 stands for the language alone
//       codePage     u16, the ANSI code page the language is written in on Windows;
//                    for the first set the code page of the block's texts (1252)
//       T            u8, number of texts that follow, 21 in version 1
//       T texts      each a length byte (0 to 255) counting UTF-16 units, then
//                    that many u16 units: the 17 text slots in block order, then
//                    the removal's question, done, kept and refused (empty when
//                    the package makes no uninstaller)
// The first set is the block's own: its texts are the block's, in UTF-16.
// Footer, ending where the next record (or the block) begins:
//   0   CRC-32 of the body
//   4   length of the body
//   8   "ORVLANGS"   magic
//
// A later version keeps the footer and the body's first 8 bytes as they are.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace orvanta {

inline constexpr std::uint32_t LANGUAGE_RECORD_VERSION = 1;
inline constexpr std::size_t LANGUAGE_FOOTER_SIZE = 16;
// 17 text slots, then the removal's four messages.
inline constexpr int LANGUAGE_TEXT_COUNT = 21;
// Where a set keeps the removal's messages, after the text slots.
enum LanguageRemovalText : int {
    SET_REMOVAL_QUESTION = 17,
    SET_REMOVAL_DONE,
    SET_REMOVAL_KEPT,
    SET_REMOVAL_REFUSED,
};
inline constexpr std::size_t MAX_LANGUAGE_SETS = 64;
inline constexpr std::size_t MAX_LANGUAGE_TAG = 15;

struct LanguageSet {
    std::string tag;
    std::uint16_t langId = 0;
    std::uint16_t codePage = 0;
    std::u16string texts[LANGUAGE_TEXT_COUNT];
};

enum class LanguageRecordState {
    Absent,       // a package of an older packer
    Present,      // read and sound
    Damaged,      // a footer, but the record behind it does not hold together
    NewerVersion, // sound, of a version this code does not read
};

struct LanguageRecord {
    LanguageRecordState state = LanguageRecordState::Absent;
    std::uint32_t version = 0;
    std::vector<LanguageSet> sets; // the block's own first
    const char *problem = "";      // why Damaged, for messages
};

// Why a set cannot be stored (empty when it can): a tag of 1 to 15 ASCII
// letters, digits and '-', texts of at most 255 UTF-16 units.
std::string languageSetProblem(const LanguageSet &set);

// Body and footer, ready to be written before the uninstall record. The
// sets must pass languageSetProblem, and there must be 1 to 64 of them.
std::vector<std::uint8_t> encodeLanguageRecord(const std::vector<LanguageSet> &sets);

// Reads the record from the bytes of a file before its block, stepping back
// from the block over the integrity and uninstall records' footers; never
// scans. A record that does not hold together is Damaged, nothing more.
LanguageRecord decodeLanguageRecord(const std::uint8_t *bytesBefore, std::size_t size);
// The same from an open package whose block starts at blockOffset. Leaves
// the file position anywhere.
void readLanguageRecord(platform::FileHandle file, std::uint32_t blockOffset,
                        LanguageRecord &record);

} // namespace orvanta
