#include "format/setup_data.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "format/pe_image.h"
#include "platform/platform.h"

namespace orvanta {

namespace {

// Reads the open package field by field like single reads would, with the
// same result codes, but fetches the file in chunks so that a large file
// table costs few system calls. position() is where unbuffered reads would
// have left the file.
//
// With a limit (a strict load), a field that would pass it is not read:
// overran() is then set and every later read fails too.
class BlockReader {
public:
    void attach(platform::FileHandle handle) { handle_ = handle; }
    platform::FileHandle handle() const { return handle_; }

    std::int32_t result() const { return result_; }
    bool failed() const { return result_ != 0 || overran_; }
    bool overran() const { return overran_; }
    std::int64_t position() const { return base_ + static_cast<std::int64_t>(next_); }

    void fail(std::int32_t code) {
        if (result_ == 0)
            result_ = code;
    }

    void setLimit(std::int64_t limit) { limit_ = limit; }

    // False, and overran() set, when count more bytes would pass the limit.
    bool room(std::int64_t count) {
        if (limit_ >= 0 && !failed() && position() + count > limit_)
            overran_ = true;
        return !overran_;
    }

    void seek(std::int32_t offset) {
        if (failed())
            return;
        const std::uint32_t code = platform::seekFile(handle_, offset);
        if (code != 0) {
            fail(static_cast<std::int32_t>(code));
            return;
        }
        base_ = offset;
        next_ = 0;
        filled_ = 0;
        atEnd_ = false;
    }

    // count bytes, or a failure: SHORT_READ when the file ends first.
    bool read(void *target, std::size_t count) {
        if (failed())
            return false;
        auto *out = static_cast<unsigned char *>(target);
        while (count > 0) {
            if (next_ == filled_ && !refill())
                return false;
            const std::size_t take = std::min(count, filled_ - next_);
            std::memcpy(out, chunk_ + next_, take);
            out += take;
            next_ += take;
            count -= take;
        }
        return true;
    }

    std::uint32_t readU32() {
        unsigned char bytes[4] = {};
        if (!read(bytes, sizeof bytes))
            return 0;
        return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
               static_cast<std::uint32_t>(bytes[2]) << 16 |
               static_cast<std::uint32_t>(bytes[3]) << 24;
    }

    // A length byte and that many bytes, all consumed; the value stops at the
    // first zero byte among them.
    std::string readString() {
        unsigned char length = 0;
        if (!room(1) || !read(&length, 1) || !room(length) || length == 0)
            return std::string();
        char text[255];
        if (!read(text, length))
            return std::string();
        return std::string(text, std::find(text, text + length, '\0'));
    }

    bool readFlag() {
        unsigned char flag = 0;
        return read(&flag, 1) && flag == 1;
    }

private:
    bool refill() {
        if (atEnd_) {
            fail(SHORT_READ);
            return false;
        }
        base_ += static_cast<std::int64_t>(filled_);
        next_ = 0;
        filled_ = 0;
        std::uint32_t actual = 0;
        const std::uint32_t code = platform::readFile(handle_, chunk_, sizeof chunk_, actual);
        if (code != 0) {
            fail(static_cast<std::int32_t>(code));
            return false;
        }
        filled_ = actual;
        if (actual < sizeof chunk_)
            atEnd_ = true;
        if (actual == 0) {
            fail(SHORT_READ);
            return false;
        }
        return true;
    }

    platform::FileHandle handle_ = platform::INVALID_FILE;
    std::int32_t result_ = 0;
    std::int64_t limit_ = -1; // none
    bool overran_ = false;
    std::int64_t base_ = 0; // file position of chunk_[0]
    std::size_t next_ = 0;
    std::size_t filled_ = 0;
    bool atEnd_ = false;
    unsigned char chunk_[4096] = {};
};

// What a strict load refused. The installer's lenient load is the same walk
// with Strict false: its refusals, and their messages, compile to nothing.
template <bool Strict> class BlockRefusal {
public:
    explicit BlockRefusal(BlockFault *fault) : fault_(fault) {}
    static constexpr bool strict() { return Strict; }
    bool refused() const { return Strict && *fault_; }
    // Keeps the first refusal; true when the load is strict. The message is
    // made only then.
    template <class Message> bool refuse(BlockFault::Kind kind, const Message &message) {
        if constexpr (Strict) {
            if (!*fault_)
                *fault_ = BlockFault{kind, message()};
        }
        return Strict;
    }

private:
    BlockFault *fault_;
};

// Rows up to endPos; in a strict load, the number of the row that passes it
// is refused.
template <class Refusal>
void readRows(BlockReader &reader, std::int64_t endPos, SetupData &data, Refusal &refusal) {
    std::uint64_t number = 0;
    while (!reader.failed() && reader.position() < endPos) {
        ++number;
        auto row = std::make_unique<LibRec>();
        row->subdir = reader.readString();
        row->name = reader.readString();
        if (reader.room(ROW_FIXED_BYTES)) {
            row->offset = reader.readU32();
            row->size = reader.readU32();
            row->overwrite = reader.readFlag();
        }
        if (reader.overran())
            refusal.refuse(BlockFault::Kind::Damaged, [number] {
                return "file table row " + std::to_string(number) + " is cut short by the trailer";
            });
        if (reader.failed())
            return; // a row that is not read in full is not kept
        row->next = std::move(data.fileTable);
        data.fileTable = std::move(row);
        ++data.entryCount;
    }
}

// Where the block lies: finds the trailer (before the certificate table of
// a signed package) and seeks to the offset it gives, which is returned. A
// strict load refuses a file that holds no package or whose trailer points
// outside it, and then sets the limit of the reads to the trailer.
template <class Refusal>
std::uint32_t findBlock(BlockReader &reader, Refusal &refusal, std::int64_t &endPos) {
    using Kind = BlockFault::Kind;
    std::uint64_t fileBytes = 0;
    std::uint64_t end = 0;
    std::uint64_t imageEnd = 0;
    PeLayout layout;
    const std::uint32_t sizeCode = readOpenFileLayout(reader.handle(), fileBytes, layout);
    if (sizeCode != 0) {
        reader.fail(static_cast<std::int32_t>(sizeCode));
        if (refusal.refuse(Kind::Unreadable, [sizeCode] {
                return "cannot read (" + platform::systemErrorText(sizeCode) + ")";
            }))
            return 0;
    } else {
        end = packageEnd(layout, fileBytes);
        imageEnd = layout.imageEnd;
        if (refusal.strict()) {
            const std::string absence = packageAbsence(layout, end);
            if (!absence.empty()) {
                refusal.refuse(Kind::NotPackage, [&absence] { return absence; });
                return 0;
            }
        }
    }
    // A file shorter than the trailer gives a negative end, which the signed
    // seek refuses; so is a file too large for the signed seek to reach.
    endPos = static_cast<std::int64_t>(end) - TRAILER_BYTES;
    if (endPos > std::numeric_limits<std::int32_t>::max()) {
        if (refusal.refuse(Kind::Damaged, [] { return "too large to be a package"; }))
            return 0;
        reader.fail(static_cast<std::int32_t>(platform::ERR_NEGATIVE_SEEK));
    }
    reader.seek(static_cast<std::int32_t>(endPos));
    const std::uint32_t blockOffset = reader.readU32();
    if (refusal.strict()) {
        if (reader.failed())
            refusal.refuse(Kind::Damaged, [] { return "cannot read the trailer"; });
        else if (blockOffset > endPos)
            refusal.refuse(Kind::Damaged, [blockOffset, fileBytes] {
                return "the trailer points outside the file (offset " +
                       std::to_string(blockOffset) + ", file of " + std::to_string(fileBytes) +
                       " bytes): the file is cut short, or its trailer is damaged";
            });
        // The last four bytes of a file cut inside its block are whatever
        // stood there, often a small number; walking the program's own
        // bytes as a block would blame some row of it.
        else if (blockOffset < imageEnd)
            refusal.refuse(Kind::Damaged, [blockOffset, imageEnd] {
                return "the setup data block is cut short, or its trailer is damaged: the "
                       "trailer points into the program (offset " +
                       std::to_string(blockOffset) + ", the program ends at " +
                       std::to_string(imageEnd) + ")";
            });
        if (refusal.refused())
            return 0;
    }
    // Offsets of 2^31 and more are negative for the seek and fail there.
    reader.seek(static_cast<std::int32_t>(blockOffset));
    if (refusal.strict()) {
        if (reader.failed() &&
            refusal.refuse(Kind::Damaged, [] { return "cannot seek to the setup data block"; }))
            return 0;
        reader.setLimit(endPos);
    }
    return blockOffset;
}

// The block's offset, as the trailer gives it.
template <class Refusal>
std::uint32_t readBlock(BlockReader &reader, SetupData &data, Refusal &refusal) {
    using Kind = BlockFault::Kind;
    std::int64_t endPos = 0;
    const std::uint32_t blockOffset = findBlock(reader, refusal, endPos);
    if (refusal.refused())
        return blockOffset;
    if (!reader.room(BLOCK_HEADER_BYTES)) {
        refusal.refuse(Kind::Damaged, [] { return "the setup data block ends inside its header"; });
        return blockOffset;
    }

    // Each field is stored only when it was read in full; what was read
    // before a failure stays.
    auto storeU32 = [&reader](std::uint32_t &field) {
        const std::uint32_t value = reader.readU32();
        if (!reader.failed())
            field = value;
    };
    // slot: the text slot, or -1 for mainProgram.
    auto storeString = [&reader, &refusal](std::string &field, int slot) {
        std::string value = reader.readString();
        if (reader.overran())
            refusal.refuse(Kind::Damaged, [slot] {
                return "the setup data block ends inside " +
                       (slot < 0 ? std::string("mainProgram")
                                 : "text slot " + std::to_string(slot));
            });
        if (!reader.failed())
            field = std::move(value);
    };
    storeU32(data.gradientTop);
    storeU32(data.gradientBottom);
    storeU32(data.titleColor);
    storeU32(data.totalSize);
    std::uint32_t volumeCount = data.volumeCount;
    storeU32(volumeCount);
    data.volumeCount = static_cast<std::uint8_t>(volumeCount & 0xFFu);
    storeString(data.mainProgram, -1);
    for (int slot = 0; slot < TEXT_SLOT_COUNT; ++slot)
        storeString(data.texts[static_cast<std::size_t>(slot)], slot);
    readRows(reader, endPos, data, refusal);
    return blockOffset;
}

// Reads the record and keeps it when it fits the block: its CRCs then go to
// the rows.
void readIntegrity(platform::FileHandle handle, std::uint32_t blockOffset, SetupData &data) {
    IntegrityRecord &record = data.integrity;
    readIntegrityRecord(handle, blockOffset, record);
    if (record.state != RecordState::Present)
        return;
    if (record.volumes.size() != volumesUsed(data) ||
        record.rowCrcs.size() != static_cast<std::size_t>(data.entryCount)) {
        record.state = RecordState::Damaged;
        record.problem = "it does not fit the setup data block";
        return;
    }
    // The list holds the rows in reverse block order.
    std::size_t index = record.rowCrcs.size();
    for (LibRec *row = data.fileTable.get(); row != nullptr; row = row->next.get()) {
        row->crc = record.rowCrcs[--index];
        row->crcKnown = true;
    }
}

// The one walk of a package file, lenient or strict (fault then not null).
// The language record is read by the strict walk alone: the installer does
// not show its texts yet.
template <bool Strict>
std::int32_t loadBlock(const std::string &path, SetupData &data, BlockFault *fault,
                       LanguageRecord *languages) {
    platform::FileHandle handle = platform::INVALID_FILE;
    BlockReader reader;
    BlockRefusal<Strict> refusal(fault);
    try {
        const std::uint32_t openCode =
            platform::openFile(path, platform::Access::Read, platform::Share::ReadWrite,
                               platform::Disposition::OpenExisting, handle);
        if (openCode != 0) {
            refusal.refuse(BlockFault::Kind::Unreadable, [openCode] {
                return "cannot open (" + platform::systemErrorText(openCode) + ")";
            });
            return static_cast<std::int32_t>(openCode);
        }
        reader.attach(handle);

        std::int32_t date = -1;
        data.setupFileDate = platform::getFileDosDateTime(handle, date) == 0 ? date : -1;
        const std::uint32_t blockOffset = readBlock(reader, data, refusal);
        if (!reader.failed() && !refusal.refused()) {
            readIntegrity(handle, blockOffset, data);
            readUninstallRecord(handle, blockOffset, data.uninstall);
            if constexpr (Strict) {
                if (languages)
                    readLanguageRecord(handle, blockOffset, *languages);
            }
        }
    } catch (const std::bad_alloc &) {
        // Memory for a row or a string that cannot be had ends the load like
        // a failed read: its code becomes the result, and the rows before
        // stay.
        reader.fail(static_cast<std::int32_t>(platform::ERR_NOT_ENOUGH_MEMORY));
    }
    if (handle != platform::INVALID_FILE) {
        const std::uint32_t closeCode = platform::closeFile(handle);
        if (closeCode != 0)
            reader.fail(static_cast<std::int32_t>(closeCode));
    }
    return reader.result();
}

} // namespace

SetupData::~SetupData() {
    releaseFileTable(*this);
}

void releaseFileTable(SetupData &data) {
    // One row at a time: letting the unique_ptr chain unwind itself would
    // recurse once per row.
    std::unique_ptr<LibRec> head = std::move(data.fileTable);
    while (head)
        head = std::move(head->next);
}

std::int32_t loadSetupData(SetupData &data) {
    return loadSetupDataFrom(platform::moduleFileName(), data);
}

std::int32_t loadSetupDataFrom(const std::string &path, SetupData &data) {
    return loadBlock<false>(path, data, nullptr, nullptr);
}

BlockFault loadSetupDataStrictly(const std::string &path, SetupData &data,
                                 LanguageRecord *languages) {
    BlockFault fault;
    const std::int32_t code = loadBlock<true>(path, data, &fault, languages);
    if (fault || code == 0)
        return fault;
    if (code == SHORT_READ)
        return {BlockFault::Kind::Damaged, "the setup data block is cut short"};
    return {BlockFault::Kind::Unreadable,
            "cannot read the setup data block (" +
                platform::systemErrorText(static_cast<std::uint32_t>(code)) + ")"};
}

std::string packageAbsence(const PeLayout &layout, std::uint64_t end) {
    if (!layout.isPe)
        return "not a setup program (not a Windows executable)";
    if (end <= layout.imageEnd + MAX_IMAGE_PADDING)
        return "a setup program with no package appended";
    return {};
}

} // namespace orvanta
