#pragma once
// The uninstaller's setup with the Win32 registry, the shell's Programs
// folder and the local date.

#include <string>

#include "install/uninstaller_setup.h"

namespace orvanta {

class Win32UninstallerSetup : public UninstallerSetup {
public:
    using UninstallerSetup::UninstallerSetup;

protected:
    std::string programsDir() override;
    std::uint32_t writeEntry(const std::string &keyPath,
                             const std::vector<RegistryValue> &values) override;
    void today(int &year, int &month, int &day) override;
};

// InstallLocation of the entry of id under HKEY_CURRENT_USER; empty when
// there is none.
std::string recordedInstallLocation(const std::string &id);

// The Programs folder with environment references expanded.
std::string expandedProgramsFolder();

} // namespace orvanta
