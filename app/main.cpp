// setup.exe: one installation from the package appended to this executable.

#include <windows.h>

#include "app/win32_installer_ui.h"
#include "core/installer_sequence.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    orvanta::InstallState state;
    orvanta::SetupData data;
    orvanta::Win32InstallerUi ui(instance, state, data);
    return orvanta::runInstaller(state, data, ui);
}
