#pragma once
// What one installation made, for its uninstall log: the folder levels,
// files, program folder levels and shortcuts that the package's rows and
// shortcut plan lead to, told apart from what was there before by one look
// before the installation and one after it.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "format/setup_data.h"
#include "install/uninstall_log.h"

namespace orvanta {

class InstallationSurvey {
public:
    virtual ~InstallationSurvey() = default;
    virtual bool folderExists(const std::string &path) = 0;
    virtual bool fileExists(const std::string &path) = 0;
    // Size and CRC-32 of a file's content; false when it cannot be read.
    virtual bool digestOf(const std::string &path, std::uint64_t &size, std::uint32_t &crc) = 0;
};

// Paths relative to the installation folder (folders, files) or to the
// Programs folder (menu folders, shortcuts); each once, shallow levels first.
struct InstallationPlan {
    struct File {
        std::string path;
        bool overwrite = false; // some row for it may replace an existing file
    };
    std::vector<std::string> folders;
    std::vector<File> files;
    std::vector<std::string> menuFolders;
    std::vector<std::string> shortcuts;
};

// The plan of a package's rows whose targets are safe (the installer writes
// no other), and of the program folder programFolder (relative to the
// Programs folder; empty: none) with its shortcuts.
InstallationPlan planInstallation(const SetupData &data, const std::string &programFolder);

// Upper-cased full paths of what the plan names that exists already.
using PresentBefore = std::set<std::string>;

PresentBefore surveyBefore(const InstallationPlan &plan, const std::string &installDir,
                           const std::string &programsDir, InstallationSurvey &survey);

// The log of what exists now and was made by this run: folders and menu
// folders that were not there before, files that were not there or that a
// row may replace, every shortcut that exists, with each file's size and
// CRC-32 as it is now.
UninstallLog recordInstallation(const std::string &id, const InstallationPlan &plan,
                                const std::string &installDir, const std::string &programsDir,
                                const PresentBefore &before, InstallationSurvey &survey);

} // namespace orvanta
