#include "extract/volume_reader.h"

#include "core/paths.h"
#include "platform/platform.h"

namespace orvanta {

std::string volumePath(const std::string &setupDir, std::int32_t number) {
    return joinPath(setupDir, "DISK" + std::to_string(number) + ".CMP");
}

namespace {

bool tryOpen(InstallState &state, const std::string &path) {
    return platform::openFile(path, platform::Access::Read, platform::Share::None,
                              platform::Disposition::OpenExisting, state.volumeHandle) == 0;
}

} // namespace

bool openVolume(InstallState &state, const SetupData &data, Host &host, std::int32_t number) {
    const std::string prompt = data.text(TEXT_DISK_PROMPT) + std::to_string(number);
    const std::string path = volumePath(state.setupDir, number);
    bool opened = tryOpen(state, path);
    while (!opened && state.keepGoing != 0) {
        if (!host.ask(prompt, 2, LABELS_OK_CANCEL)) {
            state.keepGoing = 0;
            break;
        }
        opened = tryOpen(state, path);
        if (!opened)
            host.ask(data.text(TEXT_WRONG_DISK), 1, LABELS_OK_CANCEL);
    }
    if (!opened)
        state.volumeHandle = platform::INVALID_FILE;
    return opened;
}

VolumeReader::VolumeReader(InstallState &state, const SetupData &data, Host &host)
    : state_(state), data_(data), host_(host) {
    if (state_.inputBuffer.size() < IO_BUFFER_ALLOCATED)
        state_.inputBuffer.resize(IO_BUFFER_ALLOCATED);
}

bool VolumeReader::refill() {
    for (;;) {
        std::uint32_t got = 0;
        if (state_.volumeHandle == platform::INVALID_FILE ||
            platform::readFile(state_.volumeHandle, state_.inputBuffer.data(),
                               static_cast<std::uint32_t>(IO_BLOCK), got) != 0)
            got = 0;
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
    openVolume(state_, data_, host_, state_.volumeNumber);
}

} // namespace orvanta
