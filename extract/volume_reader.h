#pragma once
// The decoder's byte source: the compressed stream read from DISK1.CMP,
// DISK2.CMP, ... beside the setup executable, 2048 bytes at a time.

#include <cstdint>
#include <string>

#include "format/setup_data.h"
#include "format/volume_name.h"
#include "install/host.h"
#include "install/install_state.h"

namespace orvanta {

// Whether a volume is compared with the package's integrity record when it
// is opened. The tools compare every volume before they decode, and then
// skip it here.
enum class VolumeVerify { AgainstRecord, Skip };

// Opens volume `number` into state.volumeHandle (read only, unshared, an
// existing file). While it cannot be opened and the abort flag is non-zero,
// asks for the disk (a DiskPrompt question): OK tries again and, failing,
// shows the WrongDisk message before asking again; Cancel clears the abort
// flag. A volume that is there but not the package's is a WrongDisk at once. True when the volume
// is open; otherwise state.volumeOpenError holds why the last try failed.
bool openVolume(InstallState &state, const SetupData &data, Host &host, std::int32_t number,
                VolumeVerify verify = VolumeVerify::AgainstRecord);

// Serves the stream from state.inputBuffer (positions are 1-based in
// inputPos/inputFill), refilling from the open volume and moving on to the
// next volume when one runs short. Lets the host drain its messages after
// every byte delivered. With the abort flag at 0 it delivers nothing and
// touches nothing. The run sets the starting state (volume 1 open,
// volumeNumber 1, inputPos 1, inputFill 0).
//
// A volume that fails to read counts as ended, and the stream goes on with
// the next one; firstReadError() says which failed first, and why.
class VolumeReader final {
public:
    VolumeReader(InstallState &state, const SetupData &data, Host &host,
                 VolumeVerify verify = VolumeVerify::AgainstRecord);

    struct ReadError {
        std::int32_t volume = 0; // 0: none
        std::uint32_t code = 0;
    };
    const ReadError &firstReadError() const { return readError_; }

    // Delivers up to count bytes (the decoder asks for one at a time);
    // actual is the number delivered, 0 once the last volume is used up.
    void operator()(std::uint8_t *buffer, std::uint16_t count, std::uint16_t &actual) {
        actual = 0;
        while (actual < count) {
            if (state_.keepGoing == 0)
                return;
            if (state_.inputPos > state_.inputFill && !refill())
                return;
            buffer[actual++] = state_.inputBuffer[state_.inputPos - 1u];
            ++state_.inputPos;
            host_.drainMessages();
        }
    }

private:
    // Reads the next block, changing volume as needed; false when nothing came.
    bool refill();
    void changeVolume();

    InstallState &state_;
    const SetupData &data_;
    Host &host_;
    VolumeVerify verify_;
    ReadError readError_;
};

} // namespace orvanta
