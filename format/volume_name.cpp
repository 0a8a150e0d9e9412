#include "format/volume_name.h"

#include "platform/paths.h"

namespace orvanta {

std::string volumeFileName(std::uint32_t number) {
    return "DISK" + std::to_string(number) + ".CMP";
}

std::string volumePath(const std::string &setupDir, std::uint32_t number) {
    return joinPath(setupDir, volumeFileName(number));
}

} // namespace orvanta
