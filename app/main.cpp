// setup.exe: one installation from the package appended to this executable.

#include <windows.h>

#include <commctrl.h>

#include <exception>

#include "app/win32_installer_ui.h"
#include "install/installer_sequence.h"
#include "platform/library_search.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // Before anything loads a DLL: this program runs from a Downloads folder.
    orvanta::platform::restrictLibrarySearch();
    // The manifest asks for Common Controls 6; this registers its classes so
    // that the dialogs' buttons and edit fields are drawn with the system's
    // visual style.
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    try {
        orvanta::InstallState state;
        orvanta::SetupData data;
        orvanta::Win32InstallerUi ui(instance, state, data);
        return orvanta::runInstaller(state, data, ui);
    } catch (const std::exception &failure) {
        // Outside the extraction's protected steps nothing is left to clean
        // up; the exit code still tells that the installer failed.
        MessageBoxA(nullptr, failure.what(), "Setup", MB_ICONERROR);
        return 1;
    }
}
