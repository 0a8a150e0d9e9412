#pragma once
// The package manifest: a TOML file naming the files of a package, its
// colours, texts, volume size and release date. Strings are UTF-8 in the
// manifest and Windows-1252 once read.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "format/setup_data.h"
#include "format/uninstall_record.h"

namespace orvanta {

struct ManifestFile {
    std::filesystem::path source;
    std::string sourceShown; // UTF-8, for messages
    std::string subdir;      // Windows-1252, "\" between levels, none at either end
    std::string name;        // Windows-1252, a plain file name
    bool overwrite = true;
    std::uint64_t size = 0; // when the manifest was read
    // A folder entry's file: its path below the folder, "/" between levels,
    // as exclude and include patterns see it; empty for a source entry.
    std::string folderPath;
};

// One path a folder entry's walk met: taken, or left out and why.
struct FolderWalkItem {
    std::string path;      // below the folder, "/" between levels; a folder ends with "/"
    std::string leftOutBy; // empty when taken; else "exclude \"*.pyc\"", "no include pattern", ...
};

// What one folder entry took and left out, in the order of its walk.
struct FolderWalk {
    std::string where;  // "<manifest>:<line>" of its folder key
    std::string folder; // as the manifest gives it, joined to its folder (UTF-8)
    std::vector<FolderWalkItem> items;
};

// The texts of one language the package carries beside the block's: all
// UTF-8, with the package's name filled in.
struct ManifestLanguageSet {
    std::string tag;
    std::uint16_t langId = 0;   // Windows LANGID; sublanguage 0 for the language alone
    std::uint16_t codePage = 0; // the ANSI code page of a Windows in that language
    SetupTexts texts;
    // The removal's question, done, kept and refused; empty when the package
    // makes no uninstaller.
    std::string removalTexts[4];
};

struct Manifest {
    std::string shownPath; // the manifest, for messages
    std::string packageName;
    std::uint32_t gradientTop = 0;
    std::uint32_t gradientBottom = 0;
    std::uint32_t titleColor = 0;
    std::string mainProgram;
    SetupTexts texts;
    // The block's language ("language", English when not given), and the
    // sets of the other languages of "languages", in their order.
    std::string language;
    std::vector<ManifestLanguageSet> languageSets;
    std::uint64_t volumeSize = 0; // 0: everything in one volume
    bool hasRelease = false;
    std::int32_t releaseDosDateTime = 0; // local time, date in the high 16 bits
    // [uninstall]: the installer records what it creates and registers an
    // uninstaller. Absent without the table; the texts are Windows-1252.
    UninstallRecord uninstall;
    std::vector<ManifestFile> files;     // block order
    std::vector<FolderWalk> folderWalks; // one per folder entry, in manifest order
    // "<manifest>:<line>: <key>: <text>": what packing goes on despite
    // (a pattern that matches nothing), and what it did on its own (left out
    // its own output).
    std::vector<std::string> warnings;
    std::vector<std::string> notes;
};

// The folder a pack writes into, so that a folder entry that holds it leaves
// it out: the whole folder when it lies below the entry's folder, and the
// files of the package (ownFile) when it is that folder itself. Otherwise a
// second run from the manifest's folder would pack the first one's output.
struct PackOutput {
    std::filesystem::path folder; // empty: no output to leave out
    std::function<bool(const std::string &fileName)> ownFile;
};

// Values for ${NAME} in the manifest's strings, from --define NAME=VALUE.
using ManifestDefines = std::map<std::string, std::string>;

// Throws EPackError "<manifest>:<line>: <key>: <problem>".
Manifest loadManifest(const std::filesystem::path &path, const ManifestDefines &defines,
                      const PackOutput &output = {});
// Relative sources are taken from baseDir.
Manifest parseManifest(std::string_view text, const std::string &shownPath,
                       const std::filesystem::path &baseDir, const ManifestDefines &defines,
                       const PackOutput &output = {});

// Named volume sizes: the space of an empty, freshly formatted diskette.
struct VolumePreset {
    const char *name;
    std::uint64_t bytes;
};
inline constexpr VolumePreset VOLUME_PRESETS[] = {
    {"360K", 362496}, {"720K", 730112}, {"1.2M", 1213952}, {"1.44M", 1457664}, {"2.88M", 2931712},
};

struct BuiltinLanguage;

// The language of the block's texts when the manifest names none.
inline constexpr const char *BLOCK_LANGUAGE_DEFAULT = "en";

// The English texts the removal shows when [uninstall] gives none
// (Windows-1252, which holds them unchanged).
const char *defaultUninstallText(int text);

// The built-in text of each slot for a package of that name, UTF-8: the
// language's, or English.
SetupTexts defaultTexts(const std::string &packageName, const BuiltinLanguage &language);
SetupTexts defaultTexts(const std::string &packageName);

} // namespace orvanta
