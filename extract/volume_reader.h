#pragma once
// The decoder's byte source: the compressed stream read from DISK1.CMP,
// DISK2.CMP, ... beside the setup executable, served in blocks of 2048 bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "format/setup_data.h"
#include "format/volume_name.h"
#include "install/host.h"
#include "install/install_state.h"

namespace orvanta {

// Whether a volume is compared with the package's integrity record when it
// is opened. The tools compare every volume before they decode, and then
// skip it here.
enum class VolumeVerify { AgainstRecord, Skip };

// Bytes asked of the system per read of a volume. The stream is still served
// in blocks of IO_BLOCK cut from what came in, and a volume runs out at the
// same byte (its first short block) as if it were read a block at a time, so
// the moment of a disk prompt does not depend on it; only the number of reads
// does. A multiple of IO_BLOCK, and below 2^16 for the 16-bit position.
inline constexpr std::size_t VOLUME_READ_SIZE = 16 * IO_BLOCK;

// Serves the stream from its own buffer, refilling from the open volume and
// moving on to the next volume when one runs short. Lets the host drain its
// messages after every byte delivered. With the abort flag at 0 it delivers
// nothing and touches nothing. It owns the open volume, closing it when
// destroyed.
//
// A volume that fails to read counts as ended, and the stream goes on with
// the next one; firstReadError() says which failed first, and why.
class VolumeReader final {
public:
    // keepGoing is the run's abort flag, read and cleared here.
    VolumeReader(const std::string &setupDir, const SetupData &data, Host &host,
                 std::int32_t &keepGoing, VolumeVerify verify = VolumeVerify::AgainstRecord);
    ~VolumeReader();
    VolumeReader(const VolumeReader &) = delete;
    VolumeReader &operator=(const VolumeReader &) = delete;

    // Closes the open volume, then opens volume `number` (read only,
    // unshared, an existing file) and makes it the current one, the buffer
    // empty. While it cannot be opened and the abort flag is non-zero, asks
    // for the disk (a DiskPrompt question): OK tries again and, failing,
    // shows the WrongDisk message before asking again; Cancel clears the
    // abort flag. A volume that is there but not the package's is a
    // WrongDisk at once. True when the volume is open; otherwise openError()
    // holds why the last try failed.
    bool open(std::int32_t number);
    // Closes the open volume, if any.
    void close();

    struct ReadError {
        std::int32_t volume = 0; // 0: none
        std::uint32_t code = 0;
    };
    const ReadError &firstReadError() const { return readError_; }
    // The volume read now (or last tried).
    std::int32_t volumeNumber() const { return number_; }
    bool isOpen() const { return handle_ != platform::INVALID_FILE; }
    // The system's code for why the last try to open a volume failed; 0
    // when it succeeded.
    std::uint32_t openError() const { return openError_; }
    // The last volume refused because its length or hash differs from the
    // package's integrity record; 0 when none was.
    std::int32_t wrongVolume() const { return wrongVolume_; }

    // Delivers up to count bytes (the decoder asks for one at a time);
    // actual is the number delivered, 0 once the last volume is used up.
    void operator()(std::uint8_t *buffer, std::uint16_t count, std::uint16_t &actual) {
        actual = 0;
        while (actual < count) {
            if (keepGoing_ == 0)
                return;
            if (pos_ > fill_ && !refill())
                return;
            buffer[actual++] = buffer_[pos_ - 1u];
            ++pos_;
            host_.drainMessages();
        }
    }

private:
    enum class Opened { Yes, Missing, Wrong };
    Opened tryOpen(const std::string &path, std::int32_t number);
    // Takes the next block, reading the volume when the last read is used
    // up and changing volume as needed; false when nothing came.
    bool refill();
    void changeVolume();

    std::string setupDir_;
    const SetupData &data_;
    Host &host_;
    std::int32_t &keepGoing_;
    VolumeVerify verify_;
    platform::FileHandle handle_ = platform::INVALID_FILE;
    std::int32_t number_ = 1;
    std::vector<std::uint8_t> buffer_;
    std::int32_t read_ = 0; // bytes of buffer_ the last read of the volume brought
    std::int32_t fill_ = 0; // end of the block being served, as an index into buffer_
    std::uint16_t pos_ = 1; // 1-based index into buffer_ of the next byte
    std::int32_t wrongVolume_ = 0;
    std::uint32_t openError_ = 0;
    ReadError readError_;
};

} // namespace orvanta
