#pragma once
// The installer's spine: backdrop, setup data, the MAIN, PROGRESS and GROUP
// dialogs, the run question and the cleanup, in a fixed order. Everything the
// user sees goes through InstallerUi, so the order and its outcomes run the
// same against the Win32 dialogs and against a scripted stand-in.

#include <cstdint>
#include <string>

#include "format/setup_data.h"
#include "install/install_state.h"
#include "install/question.h"
#include "install/setup_log.h"

namespace orvanta {

enum class InstallerDialog { Main, Progress, Group };

// The resource name the dialog is asked for ("Main", "Progress", "Group").
const char *dialogTemplateName(InstallerDialog dialog);

struct DialogOutcome {
    bool templateMissing = false;
    std::intptr_t result = 0; // what the modal dialog ended with
};

inline constexpr const char *UNABLE_TO_INITIALIZE = "Unable to initialize.";
inline constexpr const char *UNABLE_TO_ACCESS_SETUP_DATA =
    "Unable to access setup data, SETUP.EXE may be corrupted.";

class InstallerUi {
public:
    virtual ~InstallerUi() = default;

    virtual void screenSize(std::int32_t &width, std::int32_t &height) = 0;
    // Registers the backdrop class and creates the window of
    // state.screenWidth x state.screenHeight; sets state.backdropWindow.
    // False when no window was created.
    virtual bool createBackdrop(InstallState &state) = 0;
    // 0 on success, else a failure code.
    virtual std::int32_t loadSetupData(SetupData &data) = 0;
    // The system's own error box, for failures that come before or outside
    // the package's texts.
    virtual void errorBox(const std::string &text) = 0;
    virtual std::string moduleFileName() = 0;
    // Runs a dialog modally, owned by the backdrop.
    virtual DialogOutcome showDialog(InstallerDialog dialog) = 0;
    // The package's own message dialog: true exactly when its first button
    // answered it.
    virtual bool ask(const Question &question) = 0;
    virtual void createProgramFolder() = 0;
    virtual void launchMainProgram() = 0;
};

// Steps of an installation that do not depend on who answers the questions;
// setup.exe's sequence and the unattended `orvanta install` both run them.

// The setup directory (ending with "\" or empty), the two button label sets
// and the program folder's name as the package gives it.
void prepareInstallState(InstallState &state, const SetupData &data, const std::string &setupDir);
// The staging file's name in state.installDir, which must exist by now;
// clears mainProgramPath, which the split sets again. stagingPath is empty
// when no name is left.
void chooseStagingFile(InstallState &state, const SetupData &data);
// True when the package offers a program folder: text slot 3 is not empty.
bool offersProgramFolder(const SetupData &data);
// Deletes the staging file when there is one; the result is not needed.
void removeStagingFile(const InstallState &state);

// How an installation ended, for the exit status that a command line asks for.
enum class InstallerEnd {
    Installed,
    NoWindow,             // the backdrop could not be made
    SetupDataUnreadable,  // the package's block is missing or damaged
    DirectoryNotChosen,   // MAIN ended without a folder
    ExtractionUnfinished, // PROGRESS ended with the run cancelled or failed
    TemplateMissing,      // a dialog could not be shown
    Exception             // the decoder's exception left the protected steps
};

// Told of the steps that change the system, for a caller that records what
// an installation made (its uninstaller).
class InstallationWatcher {
public:
    virtual ~InstallationWatcher() = default;
    // The files are about to be written into state.installDir.
    virtual void beforeFiles(const InstallState &state, const SetupData &data) = 0;
    // The program folder state.programFolder is about to be made.
    virtual void beforeProgramFolder(const InstallState &state, const SetupData &data) = 0;
    // The installation succeeded: files written, program folder made or
    // declined; the main program has not been started.
    virtual void installed(const InstallState &state, const SetupData &data) = 0;
};

struct InstallerRun {
    InstallerEnd end = InstallerEnd::Installed;
    SetupLog *log = nullptr;                // when not null, the steps are written there
    InstallationWatcher *watcher = nullptr; // when not null, told of the steps
};

// One installation, start to end. Returns the process exit code: 0 after any
// orderly end, 1 when an exception (the decoder's) left the protected steps.
// Answers the state holds in advance (presetFolder, folderRefused,
// runWithoutAsking) replace the GROUP dialog's name, the GROUP dialog and the
// run question.
int runInstaller(InstallState &state, SetupData &data, InstallerUi &ui,
                 InstallerRun *run = nullptr);

// The run question: text slot 10, a blank, mainProgram in capitals, "?".
std::string runQuestion(const SetupData &data);

} // namespace orvanta
