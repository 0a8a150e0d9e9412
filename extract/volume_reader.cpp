#include "extract/volume_reader.h"

#include "platform/platform.h"

namespace orvanta {

namespace {

enum class Opened { Yes, Missing, Wrong };

// With an integrity record, a volume counts as there only when its length
// and hash are the record's; read once here, before any of it is decoded.
Opened tryOpen(InstallState &state, const SetupData &data, const std::string &path,
               std::int32_t number, VolumeVerify verify) {
    state.volumeOpenError =
        platform::openFile(path, platform::Access::Read, platform::Share::None,
                           platform::Disposition::OpenExisting, state.volumeHandle);
    if (state.volumeOpenError != 0)
        return Opened::Missing;
    if (verify == VolumeVerify::Skip || !hasIntegrityRecord(data) ||
        static_cast<std::size_t>(number) > data.integrity.volumes.size())
        return Opened::Yes;
    std::uint64_t length = 0;
    const VolumeCheck check =
        checkVolume(state.volumeHandle, data.integrity.volumes[number - 1], length);
    // Without the system's hash the length is all that can be compared.
    if (check == VolumeCheck::Matches || check == VolumeCheck::HashFailed)
        return Opened::Yes;
    platform::closeFile(state.volumeHandle);
    state.volumeHandle = platform::INVALID_FILE;
    state.wrongVolume = number;
    return Opened::Wrong;
}

} // namespace

bool openVolume(InstallState &state, const SetupData &data, Host &host, std::int32_t number,
                VolumeVerify verify) {
    const std::string path = volumePath(state.setupDir, number);
    Opened result = tryOpen(state, data, path, number, verify);
    // A volume that is there but not the package's is the wrong disk at once.
    if (result == Opened::Wrong)
        host.ask(wrongDisk(number, true));
    bool opened = result == Opened::Yes;
    while (!opened && state.keepGoing != 0) {
        if (!host.ask(diskPrompt(number, result == Opened::Wrong))) {
            state.keepGoing = 0;
            break;
        }
        result = tryOpen(state, data, path, number, verify);
        opened = result == Opened::Yes;
        if (!opened)
            host.ask(wrongDisk(number, result == Opened::Wrong));
    }
    if (!opened)
        state.volumeHandle = platform::INVALID_FILE;
    return opened;
}

VolumeReader::VolumeReader(InstallState &state, const SetupData &data, Host &host,
                           VolumeVerify verify)
    : state_(state), data_(data), host_(host), verify_(verify) {
    if (state_.inputBuffer.size() < IO_BUFFER_ALLOCATED)
        state_.inputBuffer.resize(IO_BUFFER_ALLOCATED);
}

bool VolumeReader::refill() {
    for (;;) {
        std::uint32_t got = 0;
        if (state_.volumeHandle != platform::INVALID_FILE) {
            const std::uint32_t code =
                platform::readFile(state_.volumeHandle, state_.inputBuffer.data(),
                                   static_cast<std::uint32_t>(IO_BLOCK), got);
            if (code != 0) {
                got = 0;
                if (readError_.volume == 0)
                    readError_ = {state_.volumeNumber, code};
            }
        }
        state_.inputFill = static_cast<std::int32_t>(got);
        bool changed = false;
        if (got < IO_BLOCK && state_.volumeNumber < static_cast<std::int32_t>(data_.volumeCount)) {
            changeVolume();
            changed = true;
        }
        // An empty read leaves nothing to serve from the old volume, so the
        // new one is read at once.
        if (got == 0 && changed && state_.volumeHandle != platform::INVALID_FILE &&
            state_.keepGoing != 0)
            continue;
        break;
    }
    if (state_.inputFill == 0)
        return false;
    state_.inputPos = 1;
    return true;
}

void VolumeReader::changeVolume() {
    ++state_.volumeNumber;
    if (state_.volumeHandle != platform::INVALID_FILE) {
        platform::closeFile(state_.volumeHandle);
        state_.volumeHandle = platform::INVALID_FILE;
    }
    openVolume(state_, data_, host_, state_.volumeNumber, verify_);
}

} // namespace orvanta
