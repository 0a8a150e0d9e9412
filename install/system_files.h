#pragma once
// The installation survey and the removal host over this system's files,
// through the platform layer: what setup.exe and `orvanta install` record,
// and what the uninstaller removes.

#include <cstdint>
#include <string>
#include <vector>

#include "install/installation_record.h"
#include "install/removal_plan.h"

namespace orvanta {

// Size and CRC-32 of a file's content: 0, or the system's error code.
std::uint32_t fileDigest(const std::string &path, std::uint64_t &size, std::uint32_t &crc);
// What is at path: Missing, File, Folder, or Link for a symbolic link or
// reparse point (whatever it leads to).
RemovalHost::Kind pathKind(const std::string &path);

// Two classes rather than one with both bases: the installer links no
// run-time type support for multiple inheritance.
class SystemSurvey : public InstallationSurvey {
public:
    bool folderExists(const std::string &path) override;
    bool fileExists(const std::string &path) override;
    bool digestOf(const std::string &path, std::uint64_t &size, std::uint32_t &crc) override;
};

class SystemRemovalHost : public RemovalHost {
public:
    std::uint32_t digestOf(const std::string &path, std::uint64_t &size,
                           std::uint32_t &crc) override;
    Kind kindOf(const std::string &path) override;
    std::uint32_t deleteFile(const std::string &path) override;
    std::uint32_t removeFolder(const std::string &path) override;
    std::vector<std::string> folderContents(const std::string &path) override;
};

} // namespace orvanta
