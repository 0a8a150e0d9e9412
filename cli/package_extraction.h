#pragma once
// The extraction that `orvanta extract` and `orvanta install` share: the
// package loaded and checked before anything is written, the folder created,
// the staging file chosen as the installer chooses it, the engine run with
// the terminal as its host, and every way it can end turned into one message
// and an exit status.

#include <string>

#include "format/setup_data.h"
#include "install/install_state.h"

namespace orvanta::cli {

struct ExtractionSettings {
    // Ask for a missing volume on the terminal; otherwise a missing volume
    // ends the command with a message naming it, followed by volumeNote in
    // parentheses.
    bool askForVolumes = false;
    std::string volumeNote;
    // Replace existing files whatever the row's overwrite flag says.
    bool force = false;
    // No progress bars; verbose lists each file on stdout as it is written.
    bool quiet = false;
    bool verbose = false;
    // Follow levels of the rows' folders that are symbolic links.
    bool followLinks = false;
};

// Rows written, and rows kept because the target exists and the package
// says not to replace it.
struct ExtractionCounts {
    int written = 0;
    int kept = 0;
};

struct LoadedPackage {
    std::string package;   // as the user gave it, for messages
    std::string setupPath; // installer form
    std::string setupDir;  // ends with "\" or is empty
    SetupData data;
    // Every volume was there and matched the integrity record when loaded.
    bool volumesProven = false;
};

// Loads the block strictly and checks the file table; when every volume is
// present, checks them: with an integrity record that gives every file's
// CRC, by their lengths and hashes (the extraction then checks each file's
// CRC before its rename, so the stream is decoded once); without one, by
// decoding the whole stream once without writing it. Ends the
// command on a damaged package, and on a missing volume unless
// settings.askForVolumes (it is then asked for during the run).
void loadPackage(const std::string &package, const ExtractionSettings &settings,
                 LoadedPackage &loaded);

// Creates directory (installer form; make it absolute, see userDirectory)
// and installs the package's files into it through the engine, each under a
// temporary name until it is whole and dated. On return state holds
// installDir and mainProgramPath as the split left them; the staging file is
// gone whatever happened, and so are the levels of directory it made when
// they are still empty. Ends the command on any failure or cancel.
ExtractionCounts extractInto(LoadedPackage &loaded, const std::string &directory,
                             const ExtractionSettings &settings, InstallState &state);

} // namespace orvanta::cli
