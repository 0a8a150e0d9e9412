/*
 * Finds the current user's Programs folder in the registry, creates the package's folder inside it
 * and saves the planned shortcuts there. createProgramFolder drives the rest: the folder first,
 * then COM, then one shell-link object that saveShortcut refills for each plan. Every stage is
 * recorded in the result before the next begins, so an early return tells the caller how far the
 * work got.
 */
#include "shell/program_folder.h"

#include <windows.h>

#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include <vector>

#include "install/shortcut_plan.h"
#include "platform/paths.h"

namespace orvanta::shell {

namespace {

constexpr const char *EXPLORER_KEY = "Software\\microsoft\\windows\\currentversion\\explorer";
constexpr const char *SHELL_FOLDERS_KEY = "Shell Folders";
constexpr const char *PROGRAMS_VALUE = "programs";

// At most 254 characters and the terminating NUL; a longer path converts to
// an empty one.
constexpr int WIDE_PATH_CAPACITY = 255;

std::string readProgramsValue(HKEY shellFolders) {
    DWORD type = 0;
    DWORD size = 0;
    // This call passes no buffer and learns just the type and the byte count; the second call
    // fetches the data.
    if (RegQueryValueExA(shellFolders, PROGRAMS_VALUE, nullptr, &type, nullptr, &size) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return {};
    std::vector<char> buffer(static_cast<std::size_t>(size) + 1, '\0');
    DWORD readSize = size;
    // The type is checked again because the value can change between the calls; one that has grown
    // fails here and reads as empty.
    if (RegQueryValueExA(shellFolders, PROGRAMS_VALUE, nullptr, &type,
                         reinterpret_cast<BYTE *>(buffer.data()), &readSize) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return {};
    // Up to the first NUL, whether or not the stored data has one.
    return std::string(buffer.data());
}

// True when the shortcut was saved; the installer does not look.
bool saveShortcut(IShellLinkA *link, const ShortcutPlan &plan) {
    link->SetPath(plan.target.c_str());
    link->SetWorkingDirectory(plan.workingDirectory.c_str());
    link->SetShowCmd(SW_SHOWNORMAL);

    IPersistFile *file = nullptr;
    if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file))) || !file)
        return false;
    wchar_t widePath[WIDE_PATH_CAPACITY] = {};
    // The length -1 converts the terminating NUL as well, so success leaves widePath terminated.
    if (MultiByteToWideChar(CP_ACP, 0, plan.shortcutPath.c_str(), -1, widePath,
                            WIDE_PATH_CAPACITY) == 0)
        widePath[0] = L'\0';
    // FALSE saves a copy without making widePath the link's current file, which suits an object
    // used again for the next shortcut.
    const HRESULT saved = file->Save(widePath, FALSE);
    file->Release();
    return widePath[0] != L'\0' && SUCCEEDED(saved);
}

} // namespace

std::string programsFolder() {
    std::string path;
    HKEY explorer = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, EXPLORER_KEY, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ, nullptr, &explorer, &disposition) != ERROR_SUCCESS)
        return path;
    HKEY shellFolders = nullptr;
    if (RegOpenKeyExA(explorer, SHELL_FOLDERS_KEY, 0, KEY_READ, &shellFolders) == ERROR_SUCCESS) {
        path = readProgramsValue(shellFolders);
        RegCloseKey(shellFolders);
    }
    RegCloseKey(explorer);
    return path;
}

ProgramFolderResult createProgramFolder(const InstallState &state, const SetupData &data) {
    ProgramFolderResult result;
    result.folderPath = joinPath(programsFolder(), state.programFolder);
    if (!ensureDirectory(result.folderPath))
        return result;
    result.folderCreated = true;

    const HRESULT initialised = CoInitialize(nullptr);
    // S_FALSE means COM was already started on this thread; it still counts as a start and needs
    // its CoUninitialize. A failure needs none, hence the plain return.
    if (initialised != S_OK && initialised != S_FALSE)
        return result;
    IShellLinkA *link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void **>(&link))) &&
        link) {
        result.shellLinkAvailable = true;
        for (const ShortcutPlan &plan :
             planShortcuts(result.folderPath, state.installDir, data.fileTable.get())) {
            if (saveShortcut(link, plan))
                result.shortcutsSaved.push_back(plan.shortcutPath);
            else
                result.shortcutsFailed.push_back(plan.shortcutPath);
        }
        // The link must go before CoUninitialize, which may unload the library that implements it.
        link->Release();
    }
    CoUninitialize();
    return result;
}

} // namespace orvanta::shell
