/*
 * Builds volume names and resolves them on disk, both lookups asking platform::namesIgnoringCase
 * about the same joined path.
 */
#include "format/volume_name.h"

#include "platform/paths.h"
#include "platform/platform.h"

namespace orvanta {

std::string volumeFileName(std::uint32_t number) {
    return "DISK" + std::to_string(number) + ".CMP";
}

std::string volumePath(const std::string &setupDir, std::uint32_t number) {
    const std::string exact = joinPath(setupDir, volumeFileName(number));
    const std::vector<std::string> found = platform::namesIgnoringCase(exact);
    // The result may name a file that does not exist, so opening it can still fail.
    return found.size() == 1 ? found.front() : exact;
}

std::vector<std::string> volumeNameClash(const std::string &setupDir, std::uint32_t number) {
    std::vector<std::string> found =
        platform::namesIgnoringCase(joinPath(setupDir, volumeFileName(number)));
    // A single match is no clash, since volumePath uses it.
    if (found.size() < 2)
        found.clear();
    return found;
}

} // namespace orvanta
