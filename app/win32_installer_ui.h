#pragma once
// The installer sequence's window on the world: backdrop, dialogs, message
// boxes, program folder and launch, through Win32.

#include <windows.h>

#include "install/installer_sequence.h"
#include "ui/ui_session.h"
#include "ui/win32_host.h"

namespace orvanta {

class Win32InstallerUi : public InstallerUi {
public:
    Win32InstallerUi(HINSTANCE instance, InstallState &state, SetupData &data);
    ~Win32InstallerUi() override;

    void screenSize(std::int32_t &width, std::int32_t &height) override;
    bool createBackdrop(InstallState &state) override;
    std::int32_t loadSetupData(SetupData &data) override;
    void errorBox(const std::string &text) override;
    std::string moduleFileName() override;
    // Rethrows, once the dialog has returned, an exception that left the
    // extraction inside it.
    DialogOutcome showDialog(InstallerDialog dialog) override;
    bool ask(const Question &question) override;
    void createProgramFolder() override;
    void launchMainProgram() override;

    // The extraction's options and report, for the progress dialog's run.
    ExtractionOptions &extraction() { return session_.extraction; }
    // Marks the backdrop, once made, with this package's identity.
    std::string windowMark;

private:
    ui::UiSession session_;
    ui::Win32Host host_;
};

} // namespace orvanta
