#pragma once
// The setup data block appended to SETUP.EXE, in memory.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "format/integrity_record.h"
#include "format/language_record.h"
#include "format/pe_image.h"
#include "format/result_codes.h"
#include "format/uninstall_record.h"

namespace orvanta {

// The block, as the trailer finds it:
//   gradientTop, gradientBottom, titleColor, totalSize, volumeCount   5 x u32
//   mainProgram, then the 17 text slots                 length byte + bytes each
//   file table rows up to the trailer:
//     subdir, name (length byte + bytes each), offset u32, size u32, overwrite u8
//   trailer: u32, the block's offset in the file
// followed by a signer's certificate table when the package is signed.
inline constexpr std::uint32_t BLOCK_HEADER_BYTES = 20;
// A row's bytes after its two strings.
inline constexpr std::uint32_t ROW_FIXED_BYTES = 9;
inline constexpr std::uint32_t TRAILER_BYTES = 4;

// The most bytes of files a package holds: progressTotal then stays below
// 2^31 (the installer's counters are signed 32-bit and add a third for the
// split).
inline constexpr std::uint64_t MAX_PACKAGE_SIZE = 1610612735;

// Text slots of the block, in stored order.
enum TextSlot : int {
    TEXT_TITLE = 0,
    TEXT_FOOTER = 1,
    TEXT_DEFAULT_DIRECTORY = 2,
    TEXT_DEFAULT_FOLDER = 3,
    TEXT_OK = 4,
    TEXT_CANCEL = 5,
    TEXT_YES = 6,
    TEXT_NO = 7,
    TEXT_DIRECTORY_PROMPT = 8,
    TEXT_FOLDER_QUESTION = 9,
    TEXT_RUN_QUESTION = 10,
    TEXT_DISK_PROMPT = 11,
    TEXT_WRONG_DISK = 12,
    TEXT_TERMINATED = 13,
    TEXT_CANCEL_QUESTION = 14,
    TEXT_DIALOG_CAPTION = 15,
    TEXT_PROGRESS_CAPTION = 16,
    TEXT_SLOT_COUNT = 17,
};

using SetupTexts = std::array<std::string, TEXT_SLOT_COUNT>;

// One row of the file table. The table is a singly linked list that owns its
// rows; the head is the block's last row.
struct LibRec {
    std::string subdir;
    std::string name;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    bool overwrite = false;
    // The CRC-32 of the file's content, when the package's integrity record
    // gives it.
    bool crcKnown = false;
    std::uint32_t crc = 0;
    std::unique_ptr<LibRec> next;
};

struct SetupData {
    std::uint32_t gradientTop = 0;
    std::uint32_t gradientBottom = 0;
    std::uint32_t titleColor = 0;
    std::uint32_t totalSize = 0;
    std::uint8_t volumeCount = 0;
    std::string mainProgram;
    SetupTexts texts;
    std::unique_ptr<LibRec> fileTable; // head: the block's last row
    std::int32_t entryCount = 0;
    std::int32_t setupFileDate = -1; // local DOS date-time of SETUP.EXE, or -1
    // Read after the block. Present only when it also fits the block: one
    // digest per volume (volumeCount, at least one) and one CRC per row,
    // which are then on the rows too.
    IntegrityRecord integrity;
    // Read after the block: present when the package makes an uninstaller.
    UninstallRecord uninstall;

    SetupData() = default;
    SetupData(const SetupData &) = delete;
    SetupData &operator=(const SetupData &) = delete;
    ~SetupData();

    const std::string &text(int slot) const { return texts[static_cast<std::size_t>(slot)]; }
};

// True when the package states its content: its volumes are checked when
// opened and its files after their split.
inline bool hasIntegrityRecord(const SetupData &data) {
    return data.integrity.state == RecordState::Present;
}

// The number of volumes the installer reads: volumeCount, at least one.
inline std::uint32_t volumesUsed(const SetupData &data) {
    return data.volumeCount == 0 ? 1u : data.volumeCount;
}

// Loads the block of the running executable. 0 on success, else the Windows
// error code of the first step that failed, or SHORT_READ. With languages,
// the language record is read too, after a whole block; a damaged one is a
// state of the record, never a failure of the load.
std::int32_t loadSetupData(SetupData &data, LanguageRecord *languages = nullptr);
// The same for any package file, in the installer's path form. The block
// alone decides the result; what became of the integrity record is in
// data.integrity.
std::int32_t loadSetupDataFrom(const std::string &path, SetupData &data,
                               LanguageRecord *languages = nullptr);

// Bytes behind a program's image that are not yet a package: the zero
// padding that a signer (or the packer) puts before a certificate table.
// Anything longer is a package, whole or damaged.
inline constexpr std::uint64_t MAX_IMAGE_PADDING = 7;

// Where a walk of a package file stopped before the end of its block, and
// why: a value, so that the installer's walk carries no words. The tools
// word it (package/block_stop_words.h). Reasons marked "strict" stop only
// the tools' walk; the installer reads on there.
struct BlockStop {
    enum class Reason {
        None,             // the walk reached the trailer
        CannotOpen,       // systemCode
        LayoutUnreadable, // the file's size or PE layout; systemCode
        NotProgram,       // strict: not a Windows executable
        NoPackage,        // strict: nothing appended to the program
        TooLarge,         // the trailer lies beyond a signed 32-bit seek
        TrailerUnreadable,
        TrailerOutside,   // strict: offset, fileBytes
        TrailerInProgram, // strict: offset, imageEnd
        BlockUnreachable, // the seek to the block failed
        HeaderCut,        // strict: the header passes the trailer
        FieldCut,         // strict: field (the text slot, or -1 for mainProgram) passes it
        RowCut,           // strict: row (from 1) passes it
        BlockCut,         // the file ends inside the block
        BlockUnreadable,  // a read inside the block failed; systemCode
    };
    // What a stop means for the tools.
    enum class Kind { None, Unreadable, NotPackage, Damaged };

    Reason reason = Reason::None;
    std::uint32_t systemCode = 0;
    std::int64_t field = 0;
    std::uint64_t row = 0;
    std::uint64_t offset = 0;    // the block's offset as the trailer gives it
    std::uint64_t fileBytes = 0; // the whole file's
    std::uint64_t imageEnd = 0;  // where the program's image ends

    Kind kind() const;
    explicit operator bool() const { return reason != Reason::None; }
};

// Why a file with this layout, whose package part ends at end (see
// packageEnd), holds no package: NotProgram, NoPackage, or None when it may
// hold one.
BlockStop::Reason packageAbsence(const PeLayout &layout, std::uint64_t end);

// Loads the block of path (installer path form) as the tools read it, by
// the same walk as loadSetupDataFrom, but stops where the installer reads
// on leniently: at a file that is not a setup program with a package
// appended, a trailer outside the file, and a block whose header, texts and
// whole rows do not fill the space up to the trailer exactly. The walk stops
// at the first field that passes the trailer; the integrity record is read
// as loadSetupDataFrom reads it. With languages, the language record is read
// there as well, leniently: a damaged one is a state of the record, no stop.
BlockStop loadSetupDataStrictly(const std::string &path, SetupData &data,
                                LanguageRecord *languages = nullptr);

// Frees every row, head first, iteratively; entryCount keeps its value.
void releaseFileTable(SetupData &data);

} // namespace orvanta
