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

// The one walk of a package file. The installer's walk (Strict false) reads
// on wherever it can, as the installer always has; the tools' walk (Strict
// true) also stops where the file is not what a package must be. Lines that
// begin "if (Strict &&" are the tools' alone and compile to nothing in the
// installer. Where the walk stopped is a value either way: its words live
// with the tools.
template <bool Strict> class BlockWalk {
public:
    // languages: where the walk puts the language record, if wanted.
    explicit BlockWalk(SetupData &data, LanguageRecord *languages = nullptr)
        : data_(data), languages_(languages) {}

    // The stop, if any; result() has the installer's result code.
    BlockStop run(const std::string &path) {
        platform::FileHandle handle = platform::INVALID_FILE;
        try {
            const std::uint32_t openCode =
                platform::openFile(path, platform::Access::Read, platform::Share::ReadWrite,
                                   platform::Disposition::OpenExisting, handle);
            if (openCode != 0) {
                reader_.fail(static_cast<std::int32_t>(openCode));
                stop_.systemCode = openCode;
                stopAt(Reason::CannotOpen);
                return stop_;
            }
            reader_.attach(handle);
            std::int32_t date = -1;
            data_.setupFileDate = platform::getFileDosDateTime(handle, date) == 0 ? date : -1;
            if (findBlock() && readHeader() && readRows()) {
                readIntegrity(handle);
                readUninstallRecord(handle, static_cast<std::uint32_t>(stop_.offset),
                                    data_.uninstall);
                if (languages_)
                    readLanguageRecord(handle, static_cast<std::uint32_t>(stop_.offset),
                                       *languages_);
            }
        } catch (const std::bad_alloc &) {
            // Memory for a row or a string that cannot be had ends the load like
            // a failed read: its code becomes the result, and the rows before
            // stay.
            reader_.fail(static_cast<std::int32_t>(platform::ERR_NOT_ENOUGH_MEMORY));
        }
        if (handle != platform::INVALID_FILE) {
            const std::uint32_t closeCode = platform::closeFile(handle);
            if (closeCode != 0)
                reader_.fail(static_cast<std::int32_t>(closeCode));
        }
        if (!stop_ && reader_.result() == SHORT_READ) {
            stopAt(Reason::BlockCut);
        } else if (!stop_ && reader_.result() != 0) {
            stop_.systemCode = static_cast<std::uint32_t>(reader_.result());
            stopAt(Reason::BlockUnreadable);
        }
        return stop_;
    }

    std::int32_t result() const { return reader_.result(); }

private:
    using Reason = BlockStop::Reason;

    // Keeps the first stop; false, so that a step can return it.
    bool stopAt(Reason reason) {
        if (!stop_)
            stop_.reason = reason;
        return false;
    }

    // Finds the trailer (before the certificate table of a signed package)
    // and seeks to the block it gives. The tools' walk then limits the reads
    // to the trailer.
    bool findBlock() {
        PeLayout layout;
        const std::uint32_t sizeCode =
            readOpenFileLayout(reader_.handle(), stop_.fileBytes, layout);
        if (sizeCode != 0) {
            reader_.fail(static_cast<std::int32_t>(sizeCode));
            stop_.systemCode = sizeCode;
            return stopAt(Reason::LayoutUnreadable);
        }
        const std::uint64_t end = packageEnd(layout, stop_.fileBytes);
        stop_.imageEnd = layout.imageEnd;
        if constexpr (Strict) {
            if (const Reason absence = packageAbsence(layout, end); absence != Reason::None)
                return stopAt(absence);
        }
        // A file shorter than the trailer gives a negative end, which the
        // signed seek refuses; so is a file too large for the seek to reach.
        const std::int64_t endPos = static_cast<std::int64_t>(end) - TRAILER_BYTES;
        if (endPos > std::numeric_limits<std::int32_t>::max()) {
            reader_.fail(static_cast<std::int32_t>(platform::ERR_NEGATIVE_SEEK));
            return stopAt(Reason::TooLarge);
        }
        reader_.seek(static_cast<std::int32_t>(endPos));
        stop_.offset = reader_.readU32();
        if (reader_.failed())
            return stopAt(Reason::TrailerUnreadable);
        if (Strict && stop_.offset > static_cast<std::uint64_t>(endPos))
            return stopAt(Reason::TrailerOutside);
        // The last four bytes of a file cut inside its block are whatever
        // stood there, often a small number; walking the program's own bytes
        // as a block would blame some row of it.
        if (Strict && stop_.offset < stop_.imageEnd)
            return stopAt(Reason::TrailerInProgram);
        // Offsets of 2^31 and more are negative for the seek and fail there.
        reader_.seek(static_cast<std::int32_t>(stop_.offset));
        if (reader_.failed())
            return stopAt(Reason::BlockUnreachable);
        endPos_ = endPos;
        if (Strict)
            reader_.setLimit(endPos);
        return true;
    }

    // The header and the texts. Each field is stored only when it was read
    // in full; what was read before a failure stays.
    bool readHeader() {
        if (Strict && !reader_.room(BLOCK_HEADER_BYTES))
            return stopAt(Reason::HeaderCut);
        storeU32(data_.gradientTop);
        storeU32(data_.gradientBottom);
        storeU32(data_.titleColor);
        storeU32(data_.totalSize);
        std::uint32_t volumeCount = data_.volumeCount;
        storeU32(volumeCount);
        data_.volumeCount = static_cast<std::uint8_t>(volumeCount & 0xFFu);
        storeString(data_.mainProgram, -1);
        for (int slot = 0; slot < TEXT_SLOT_COUNT && !stop_; ++slot)
            storeString(data_.texts[static_cast<std::size_t>(slot)], slot);
        return !stop_ && !reader_.failed();
    }

    void storeU32(std::uint32_t &field) {
        const std::uint32_t value = reader_.readU32();
        if (!reader_.failed())
            field = value;
    }

    // field: the text slot, or -1 for mainProgram.
    void storeString(std::string &target, int field) {
        std::string value = reader_.readString();
        if (Strict && reader_.overran()) {
            stop_.field = field;
            stopAt(Reason::FieldCut);
        }
        if (!reader_.failed())
            target = std::move(value);
    }

    // Rows up to the trailer; a row that is not read in full is not kept.
    bool readRows() {
        while (!reader_.failed() && reader_.position() < endPos_) {
            auto row = std::make_unique<LibRec>();
            row->subdir = reader_.readString();
            row->name = reader_.readString();
            if (reader_.room(ROW_FIXED_BYTES)) {
                row->offset = reader_.readU32();
                row->size = reader_.readU32();
                row->overwrite = reader_.readFlag();
            }
            if (Strict && reader_.overran()) {
                stop_.row = static_cast<std::uint64_t>(data_.entryCount) + 1;
                return stopAt(Reason::RowCut);
            }
            if (reader_.failed())
                return false;
            row->next = std::move(data_.fileTable);
            data_.fileTable = std::move(row);
            ++data_.entryCount;
        }
        return !reader_.failed();
    }

    // Reads the record and keeps it when it fits the block: its CRCs then go
    // to the rows.
    void readIntegrity(platform::FileHandle handle) {
        IntegrityRecord &record = data_.integrity;
        readIntegrityRecord(handle, static_cast<std::uint32_t>(stop_.offset), record);
        if (record.state != RecordState::Present)
            return;
        if (record.volumes.size() != volumesUsed(data_) ||
            record.rowCrcs.size() != static_cast<std::size_t>(data_.entryCount)) {
            record.state = RecordState::Damaged;
            record.problem = "it does not fit the setup data block";
            return;
        }
        // The list holds the rows in reverse block order.
        std::size_t index = record.rowCrcs.size();
        for (LibRec *row = data_.fileTable.get(); row != nullptr; row = row->next.get()) {
            row->crc = record.rowCrcs[--index];
            row->crcKnown = true;
        }
    }

    SetupData &data_;
    LanguageRecord *languages_;
    BlockReader reader_;
    BlockStop stop_;
    std::int64_t endPos_ = 0; // where the trailer begins
};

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

std::int32_t loadSetupData(SetupData &data, LanguageRecord *languages) {
    return loadSetupDataFrom(platform::moduleFileName(), data, languages);
}

std::int32_t loadSetupDataFrom(const std::string &path, SetupData &data,
                               LanguageRecord *languages) {
    BlockWalk<false> walk(data, languages);
    walk.run(path);
    return walk.result();
}

BlockStop loadSetupDataStrictly(const std::string &path, SetupData &data,
                                LanguageRecord *languages) {
    return BlockWalk<true>(data, languages).run(path);
}

BlockStop::Kind BlockStop::kind() const {
    switch (reason) {
    case Reason::None:
        return Kind::None;
    case Reason::CannotOpen:
    case Reason::LayoutUnreadable:
    case Reason::BlockUnreadable:
        return Kind::Unreadable;
    case Reason::NotProgram:
    case Reason::NoPackage:
        return Kind::NotPackage;
    default:
        return Kind::Damaged;
    }
}

BlockStop::Reason packageAbsence(const PeLayout &layout, std::uint64_t end) {
    if (!layout.isPe)
        return BlockStop::Reason::NotProgram;
    if (end <= layout.imageEnd + MAX_IMAGE_PADDING)
        return BlockStop::Reason::NoPackage;
    return BlockStop::Reason::None;
}

} // namespace orvanta
