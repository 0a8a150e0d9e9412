#pragma once
// The uninstall record: what a package that wants an uninstaller says about
// it (the name of its entry among the installed programs, and the texts the
// removal shows). The packer writes it in the gap before the setup data
// block, right before the integrity record; a stub that does not know it
// never looks there, since the integrity record still ends where the block
// begins.
//
//   ... stub | uninstall body | footer (16) | integrity body | footer (16) | block | trailer
//
// Without an integrity record the uninstall record's footer ends where the
// block begins.
//
// Body (numbers u32, little-endian; strings Windows-1252):
//   0   "ORVU"       magic
//   4   version      1
//   8   S            number of strings that follow, 8 in version 1
//   12  S strings    each one length byte (0..255), then that many bytes:
//                    id, displayName, publisher, version, question, done,
//                    kept, refused
// Footer, ending where the next record (or the block) begins:
//   0   CRC-32 of the body
//   4   length of the body
//   8   "ORVUNINS"   magic
//
// A later version keeps the footer and the body's first 8 bytes as they are.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace orvanta {

inline constexpr std::uint32_t UNINSTALL_RECORD_VERSION = 1;
inline constexpr std::size_t UNINSTALL_FOOTER_SIZE = 16;

// The strings of the record, in their stored order.
enum UninstallText {
    UNINSTALL_ID,           // the name of the registry key under ...\Uninstall
    UNINSTALL_DISPLAY_NAME, // DisplayName
    UNINSTALL_PUBLISHER,    // Publisher; empty: none
    UNINSTALL_VERSION,      // DisplayVersion; empty: none
    UNINSTALL_QUESTION,     // asked before anything is removed (Yes/No)
    UNINSTALL_DONE,         // everything recorded was removed
    UNINSTALL_KEPT,         // followed by the names of what was kept
    UNINSTALL_REFUSED,      // followed by why nothing was removed
    UNINSTALL_TEXT_COUNT
};

// The manifest's key of each string ("id", "displayName", ...).
const char *uninstallTextKey(int text);

enum class UninstallRecordState {
    Absent,       // the package makes no uninstaller
    Present,      // read and sound
    Damaged,      // a footer, but the record behind it does not hold together
    NewerVersion, // sound, of a version this code does not read
};

struct UninstallRecord {
    UninstallRecordState state = UninstallRecordState::Absent;
    std::uint32_t version = 0;
    std::string texts[UNINSTALL_TEXT_COUNT];
    const char *problem = ""; // why Damaged, for messages

    const std::string &text(int which) const { return texts[which]; }
};

// Body and footer, ready to be written before the integrity record. Strings
// over 255 bytes are the caller's fault; they are cut there.
std::vector<std::uint8_t> encodeUninstallRecord(const UninstallRecord &record);

// Reads the record from the bytes of a file before its block: it ends where
// the integrity record begins, or at the end of bytesBefore when there is no
// integrity record. Looks only at the footers, never scans.
UninstallRecord decodeUninstallRecord(const std::uint8_t *bytesBefore, std::size_t size);
// The same from an open package whose block starts at blockOffset. Leaves
// the file position anywhere.
void readUninstallRecord(platform::FileHandle file, std::uint32_t blockOffset,
                         UninstallRecord &record);

// Why an id cannot name the registry key (empty when it can): 1 to 64
// characters, each a letter, a digit, '.', '_' or '-'.
std::string uninstallIdProblem(const std::string &id);
// An id made from a package's name: its letters, digits, '.', '_' and '-',
// at most 64; empty when the name has none.
std::string uninstallIdFromName(const std::string &name);

} // namespace orvanta
