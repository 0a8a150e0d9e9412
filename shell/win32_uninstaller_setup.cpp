/*
 * Provides the Windows side of the uninstaller's setup: the expanded Programs folder, the registry
 * entry and the local date, and reads back the install location from such an entry. An entry is
 * written whole or not at all: writeEntry starts from a deleted key, stops at the first value that
 * fails, deletes the key again and returns the Windows error code, or 0 on success.
 */
#include "shell/win32_uninstaller_setup.h"

#include <windows.h>

#include "shell/program_folder.h"

namespace orvanta {

std::string expandedProgramsFolder() {
    const std::string stored = shell::programsFolder();
    if (stored.empty())
        return stored;
    char expanded[MAX_PATH];
    // The returned length counts the NUL, so MAX_PATH itself still fits. Zero is a failure and a
    // larger number means the buffer was too small; both fall back to the stored text.
    const DWORD length = ExpandEnvironmentStringsA(stored.c_str(), expanded, MAX_PATH);
    return length > 0 && length <= MAX_PATH ? std::string(expanded) : stored;
}

std::string Win32UninstallerSetup::programsDir() {
    return expandedProgramsFolder();
}

std::uint32_t Win32UninstallerSetup::writeEntry(const std::string &keyPath,
                                                const std::vector<RegistryValue> &values) {
    // The values of an earlier installation go with their key: the entry is
    // the newer package's alone.
    RegDeleteKeyA(HKEY_CURRENT_USER, keyPath.c_str());
    HKEY key = nullptr;
    LONG code = RegCreateKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr,
                                REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr);
    if (code != ERROR_SUCCESS)
        return static_cast<std::uint32_t>(code);
    for (const RegistryValue &value : values) {
        if (value.isDword) {
            const DWORD number = value.number;
            code = RegSetValueExA(key, value.name.c_str(), 0, REG_DWORD,
                                  reinterpret_cast<const BYTE *>(&number), sizeof number);
        } else {
            // A REG_SZ size includes the NUL: a text of 5 characters is stored as 6 bytes.
            code = RegSetValueExA(key, value.name.c_str(), 0, REG_SZ,
                                  reinterpret_cast<const BYTE *>(value.text.c_str()),
                                  static_cast<DWORD>(value.text.size() + 1));
        }
        if (code != ERROR_SUCCESS)
            break;
    }
    RegCloseKey(key);
    if (code != ERROR_SUCCESS) {
        // No half-written entry: it would point at an uninstaller by values
        // that are not all there.
        RegDeleteKeyA(HKEY_CURRENT_USER, keyPath.c_str());
        return static_cast<std::uint32_t>(code);
    }
    return 0;
}

void Win32UninstallerSetup::today(int &year, int &month, int &day) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    year = now.wYear;
    month = now.wMonth;
    day = now.wDay;
}

std::string recordedInstallLocation(const std::string &id) {
    HKEY key = nullptr;
    const std::string path = std::string(UNINSTALL_KEY_PARENT) + "\\" + id;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::string();
    char value[MAX_PATH + 1] = {};
    DWORD size = MAX_PATH;
    DWORD type = 0;
    std::string location;
    // A value longer than MAX_PATH bytes fails here and gives an empty location. strnlen stops at
    // size because registry text may lack its NUL.
    if (RegQueryValueExA(key, "InstallLocation", nullptr, &type, reinterpret_cast<BYTE *>(value),
                         &size) == ERROR_SUCCESS &&
        type == REG_SZ)
        location.assign(value, strnlen(value, size));
    RegCloseKey(key);
    return location;
}

} // namespace orvanta
