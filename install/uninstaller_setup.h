#pragma once
// What an installation of a package with an uninstall record leaves behind
// for its removal: UNINSTALL.LOG (what this run made, joined with the log of
// an earlier installation of the same id in that folder), UNINSTALL.EXE (a
// byte copy of the running installer, so a signature over it stays valid)
// and the entry among the user's installed programs. Nothing is written for
// an installation that did not succeed, and the entry only once the
// uninstaller and its log are in place.

#include <string>
#include <vector>

#include "install/installation_record.h"
#include "install/installer_sequence.h"
#include "install/system_files.h"
#include "install/uninstall_entry.h"

namespace orvanta {

class UninstallerSetup : public InstallationWatcher {
public:
    // uninstallerSource: the file copied as UNINSTALL.EXE (the running
    // installer). log may be null.
    UninstallerSetup(std::string uninstallerSource, SetupLog *log);

    void beforeFiles(const InstallState &state, const SetupData &data) override;
    void beforeProgramFolder(const InstallState &state, const SetupData &data) override;
    void installed(const InstallState &state, const SetupData &data) override;

    // After installed(): why the uninstaller or its entry is missing (empty
    // when everything was written or the package asks for none).
    const std::string &problem() const { return problem_; }
    bool registered() const { return registered_; }

protected:
    // The current user's Start-menu Programs folder; empty when unknown.
    virtual std::string programsDir() = 0;
    // Writes the key below HKEY_CURRENT_USER with exactly these values; 0 or
    // the system's error code.
    virtual std::uint32_t writeEntry(const std::string &keyPath,
                                     const std::vector<RegistryValue> &values) = 0;
    virtual void today(int &year, int &month, int &day) = 0;

private:
    bool wanted(const SetupData &data) const;

    std::string source_;
    SetupLog *log_;
    SystemSurvey files_;
    PresentBefore before_;
    bool programFolderMade_ = false;
    std::string problem_;
    bool registered_ = false;
};

// The installation folder as the entry names it: no trailing "\" but on a
// drive's root.
std::string entryFolder(const std::string &installDir);

// Copies the file from to to, under a temporary name renamed into place,
// replacing a file there. 0 or the system's error code.
std::uint32_t copyWholeFile(const std::string &from, const std::string &to);

// Reads a file of at most limit bytes; false when it cannot be read whole.
bool readSmallFile(const std::string &path, std::uint64_t limit, std::string &text);

} // namespace orvanta
