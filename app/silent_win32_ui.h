#pragma once
// setup.exe /S: the window-less installer with the shell's program folder
// and launch, each reported to the log.

#include "extract/silent_installer_ui.h"

namespace orvanta {

class SilentWin32Ui : public SilentInstallerUi {
public:
    using SilentInstallerUi::SilentInstallerUi;

    void createProgramFolder() override;
    void launchMainProgram() override;
};

} // namespace orvanta
