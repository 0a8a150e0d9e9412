/*
 * Builds the registry key path and the list of values for an installation's uninstall entry from
 * its record and the facts of the installation. It only computes: the values are returned in the
 * order they are to be listed, and the registry is not touched.
 */
#include "install/uninstall_entry.h"

#include <cstddef>

#include "platform/paths.h"

namespace orvanta {

namespace {

RegistryValue text(const char *name, const std::string &value) {
    return RegistryValue{name, false, value, 0};
}

RegistryValue dword(const char *name, std::uint32_t value) {
    return RegistryValue{name, true, "", value};
}

// value in decimal with at least width digits (no printf: the installer
// links none).
std::string digits(int value, std::size_t width) {
    // A negative number counts as 0, which keeps a minus sign out of the result.
    std::string text = std::to_string(value < 0 ? 0 : value);
    // Pads but never cuts: 7 at width 2 gives "07", while 123 at width 2 stays "123".
    return std::string(text.size() < width ? width - text.size() : 0, '0') + text;
}

} // namespace

std::string uninstallKeyPath(const UninstallRecord &record) {
    return std::string(UNINSTALL_KEY_PARENT) + "\\" + record.text(UNINSTALL_ID);
}

std::vector<RegistryValue> uninstallEntryValues(const UninstallRecord &record,
                                                const UninstallEntryFacts &facts) {
    // Quoted: the folder may hold blanks, and Settings runs the string as a
    // command line.
    const std::string command =
        "\"" + joinPath(facts.installDir, UNINSTALLER_NAME) + "\" /UNINSTALL";
    std::vector<RegistryValue> values = {
        text("DisplayName", record.text(UNINSTALL_DISPLAY_NAME)),
        text("UninstallString", command),
        text("QuietUninstallString", command + " /S"),
        text("InstallLocation", facts.installDir),
    };
    // An optional value without content is left out of the list, not added as an empty string.
    if (!facts.mainProgramPath.empty())
        values.push_back(text("DisplayIcon", facts.mainProgramPath));
    if (!record.text(UNINSTALL_VERSION).empty())
        values.push_back(text("DisplayVersion", record.text(UNINSTALL_VERSION)));
    if (!record.text(UNINSTALL_PUBLISHER).empty())
        values.push_back(text("Publisher", record.text(UNINSTALL_PUBLISHER)));
    // Adding 1023 before dividing rounds up: 1 byte and 1024 bytes both give 1, 1025 bytes give 2.
    const std::uint64_t kib = (facts.installedBytes + 1023) / 1024;
    // A DWORD holds 32 bits, so a larger size is held at the maximum; a plain cast would wrap
    // round to a small number.
    values.push_back(
        dword("EstimatedSize", kib > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(kib)));
    values.push_back(
        text("InstallDate", digits(facts.year, 4) + digits(facts.month, 2) + digits(facts.day, 2)));
    values.push_back(dword("NoModify", 1));
    values.push_back(dword("NoRepair", 1));
    return values;
}

} // namespace orvanta
