#pragma once
// The package manifest: a TOML file naming the files of a package, its
// colours, texts, volume size and release date. Strings are UTF-8 in the
// manifest and Windows-1252 once read.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "format/setup_data.h"

namespace orvanta {

struct ManifestFile {
    std::filesystem::path source;
    std::string sourceShown; // UTF-8, for messages
    std::string subdir;      // Windows-1252, "\" between levels, none at either end
    std::string name;        // Windows-1252, a plain file name
    bool overwrite = true;
    std::uint64_t size = 0; // when the manifest was read
};

struct Manifest {
    std::string shownPath; // the manifest, for messages
    std::string packageName;
    std::uint32_t gradientTop = 0;
    std::uint32_t gradientBottom = 0;
    std::uint32_t titleColor = 0;
    std::string mainProgram;
    SetupTexts texts;
    std::uint64_t volumeSize = 0; // 0: everything in one volume
    bool hasRelease = false;
    std::int32_t releaseDosDateTime = 0; // local time, date in the high 16 bits
    std::vector<ManifestFile> files;     // block order
};

// Values for ${NAME} in the manifest's strings, from --define NAME=VALUE.
using ManifestDefines = std::map<std::string, std::string>;

// Throws EPackError "<manifest>:<line>: <key>: <problem>".
Manifest loadManifest(const std::filesystem::path &path, const ManifestDefines &defines);
// Relative sources are taken from baseDir.
Manifest parseManifest(std::string_view text, const std::string &shownPath,
                       const std::filesystem::path &baseDir, const ManifestDefines &defines);

// Named volume sizes: the space of an empty, freshly formatted diskette.
struct VolumePreset {
    const char *name;
    std::uint64_t bytes;
};
inline constexpr VolumePreset VOLUME_PRESETS[] = {
    {"360K", 362496}, {"720K", 730112}, {"1.2M", 1213952}, {"1.44M", 1457664}, {"2.88M", 2931712},
};

// The English text of each slot for a package of that name.
SetupTexts defaultTexts(const std::string &packageName);

} // namespace orvanta
