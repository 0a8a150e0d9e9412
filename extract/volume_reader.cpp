#include "extract/volume_reader.h"

#include <algorithm>

#include "platform/platform.h"

namespace orvanta {

VolumeReader::VolumeReader(const std::string &setupDir, const SetupData &data, Host &host,
                           std::int32_t &keepGoing, VolumeVerify verify)
    : setupDir_(setupDir), data_(data), host_(host), keepGoing_(keepGoing), verify_(verify),
      buffer_(VOLUME_READ_SIZE, 0) {}

VolumeReader::~VolumeReader() {
    close();
}

void VolumeReader::close() {
    if (handle_ != platform::INVALID_FILE)
        platform::closeFile(handle_);
    handle_ = platform::INVALID_FILE;
}

// With an integrity record, a volume counts as there only when its length
// and hash are the record's; read once here, before any of it is decoded.
VolumeReader::Opened VolumeReader::tryOpen(const std::string &path, std::int32_t number) {
    openError_ = platform::openFile(path, platform::Access::Read, platform::Share::None,
                                    platform::Disposition::OpenExisting, handle_);
    if (openError_ != 0)
        return Opened::Missing;
    if (verify_ == VolumeVerify::Skip || !hasIntegrityRecord(data_) ||
        static_cast<std::size_t>(number) > data_.integrity.volumes.size()) {
        host_.volumeOpened(number, Host::VolumeVerdict::NoRecord);
        return Opened::Yes;
    }
    std::uint64_t length = 0;
    const VolumeCheck check = checkVolume(handle_, data_.integrity.volumes[number - 1], length);
    // Without the system's hash the length is all that can be compared.
    if (check == VolumeCheck::Matches || check == VolumeCheck::HashFailed) {
        host_.volumeOpened(number, check == VolumeCheck::Matches ? Host::VolumeVerdict::Matches
                                                                 : Host::VolumeVerdict::LengthOnly);
        return Opened::Yes;
    }
    platform::closeFile(handle_);
    handle_ = platform::INVALID_FILE;
    wrongVolume_ = number;
    return Opened::Wrong;
}

bool VolumeReader::open(std::int32_t number) {
    close();
    number_ = number;
    read_ = 0;
    fill_ = 0;
    pos_ = 1;
    const std::string path = volumePath(setupDir_, number);
    Opened result = tryOpen(path, number);
    // A volume that is there but not the package's is the wrong disk at once.
    if (result == Opened::Wrong)
        host_.ask(wrongDisk(number, true));
    bool opened = result == Opened::Yes;
    while (!opened && keepGoing_ != 0) {
        if (!host_.ask(diskPrompt(number, result == Opened::Wrong))) {
            keepGoing_ = 0;
            break;
        }
        result = tryOpen(path, number);
        opened = result == Opened::Yes;
        if (!opened)
            host_.ask(wrongDisk(number, result == Opened::Wrong));
    }
    if (!opened)
        handle_ = platform::INVALID_FILE;
    return opened;
}

bool VolumeReader::refill() {
    std::uint32_t got = 0;
    for (;;) {
        std::int32_t start = fill_;
        if (fill_ >= read_) {
            start = 0;
            std::uint32_t came = 0;
            if (handle_ != platform::INVALID_FILE) {
                const std::uint32_t code = platform::readFile(
                    handle_, buffer_.data(), static_cast<std::uint32_t>(VOLUME_READ_SIZE), came);
                if (code != 0) {
                    came = 0;
                    if (readError_.volume == 0)
                        readError_ = {number_, code};
                }
            }
            read_ = static_cast<std::int32_t>(came);
        }
        got = static_cast<std::uint32_t>(
            std::min<std::int32_t>(read_ - start, static_cast<std::int32_t>(IO_BLOCK)));
        fill_ = start + static_cast<std::int32_t>(got);
        pos_ = static_cast<std::uint16_t>(start + 1);
        bool changed = false;
        if (got < IO_BLOCK && number_ < static_cast<std::int32_t>(data_.volumeCount)) {
            changeVolume();
            changed = true;
        }
        // An empty block leaves nothing to serve from the old volume, so the
        // new one is read at once.
        if (got == 0 && changed && handle_ != platform::INVALID_FILE && keepGoing_ != 0)
            continue;
        break;
    }
    return got != 0;
}

void VolumeReader::changeVolume() {
    // The bytes read before the change are still served: open() empties the
    // buffer, so the block is kept across it, and the new volume is read
    // once it is used up.
    const std::int32_t fill = fill_;
    const std::uint16_t pos = pos_;
    open(number_ + 1);
    read_ = fill;
    fill_ = fill;
    pos_ = pos;
}

} // namespace orvanta
