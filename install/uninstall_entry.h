#pragma once
// The values of an installation's entry among the user's installed programs:
// HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Uninstall\<id>.
// Worked out here, written by the Windows side as they are.

#include <cstdint>
#include <string>
#include <vector>

#include "format/uninstall_record.h"

namespace orvanta {

inline constexpr const char *UNINSTALL_KEY_PARENT =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline constexpr const char *UNINSTALLER_NAME = "UNINSTALL.EXE";
inline constexpr const char *UNINSTALL_LOG_NAME = "UNINSTALL.LOG";

struct RegistryValue {
    std::string name;
    bool isDword = false;
    std::string text;       // REG_SZ
    std::uint32_t number{}; // REG_DWORD
};

struct UninstallEntryFacts {
    std::string installDir;      // without a trailing "\" unless a drive's root
    std::string mainProgramPath; // empty: no DisplayIcon
    std::uint64_t installedBytes = 0;
    int year = 0, month = 0, day = 0; // local date of the installation
};

// The key's path below HKEY_CURRENT_USER.
std::string uninstallKeyPath(const UninstallRecord &record);

// DisplayName, UninstallString, QuietUninstallString, InstallLocation,
// DisplayIcon (with a main program), DisplayVersion and Publisher (when
// given), EstimatedSize (KiB, rounded up), InstallDate (YYYYMMDD), NoModify
// and NoRepair, in that order.
std::vector<RegistryValue> uninstallEntryValues(const UninstallRecord &record,
                                                const UninstallEntryFacts &facts);

} // namespace orvanta
