// orvanta install on Windows: the installer's own steps without its windows.

#include <algorithm>
#include <cstdio>
#include <memory>

#include "cli/command.h"
#include "cli/installation_run.h"
#include "cli/package_extraction.h"
#include "cli/package_support.h"
#include "install/installer_sequence.h"
#include "install/shortcut_plan.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "shell/program_folder.h"
#include "shell/program_launch.h"
#include "shell/win32_uninstaller_setup.h"

namespace orvanta::cli {

namespace {

std::string quoted(const std::string &text) {
    return "\"" + text + "\"";
}

// The installation folder: -d, else the package's default (text slot 2).
std::string installDirectory(const InstallArguments &arguments, const SetupData &data) {
    // A directory given with -d wins, and the package's default is then not looked at.
    if (!arguments.directory.empty())
        return userDirectory(arguments.directory);
    const std::string directory = data.text(TEXT_DEFAULT_DIRECTORY);
    if (directory.empty())
        throw CommandError{arguments.package +
                               ": the package names no installation folder; give one with -d",
                           EXIT_USAGE};
    return directory;
}

// Settles the program folder's name into folder, as the GROUP dialog does,
// before anything is written: --group, else the package's (text slot 3).
// False when no folder is to be made.
bool settleProgramFolder(const InstallArguments &arguments, const SetupData &data,
                         std::string &folder) {
    // Each return of false leaves folder empty, as the caller passed it in or as the package named
    // it, so runInstall can store it in the state without asking again.
    if (arguments.noGroup)
        return false;
    folder = data.text(TEXT_DEFAULT_FOLDER);
    if (arguments.groupGiven) {
        // An empty --group is an error and not a way to ask for no folder; --no-group does that.
        if (arguments.group.empty() || !staysInside(arguments.group))
            throw CommandError{"--group " + quoted(arguments.group) +
                                   ": give a folder name inside the Start menu's Programs folder",
                               EXIT_USAGE};
        folder = arguments.group;
    }
    // Only the package's own text can still be empty here, and that means it wants no program
    // folder.
    if (folder.empty())
        return false;
    // Nobody sees the name before it is used, so a package may not steer the
    // folder out of the Programs folder.
    if (!arguments.groupGiven) {
        std::vector<std::string> warnings; // test shows them; the folder is made as named
        if (const PackageProblem problem =
                checkFolderTexts(userPath(arguments.package), data, warnings))
            failWith(problem);
    }
    // Looked up only once a folder is wanted, so a missing registry value does not stop an
    // installation with --no-group.
    if (shell::programsFolder().empty())
        throw CommandError{"the Start menu's Programs folder is not recorded in the registry "
                           "(HKEY_CURRENT_USER Shell Folders, \"Programs\"); use --no-group",
                           EXIT_FAILURE_GENERAL};
    return true;
}

// Tests the result from the broadest failure to the narrowest: no folder, no shortcut object, then
// single shortcuts, of which only the first that failed is named. Each one throws, but the files
// extracted before stay in place.
void makeProgramFolder(const InstallState &state, const SetupData &data) {
    const shell::ProgramFolderResult folder = shell::createProgramFolder(state, data);
    if (!folder.folderCreated)
        throw CommandError{folder.folderPath +
                               ": cannot create the program folder (the files are installed)",
                           EXIT_FAILURE_GENERAL};
    if (!folder.shellLinkAvailable)
        throw CommandError{folder.folderPath +
                               ": the shell's shortcut object is not available; no shortcut made",
                           EXIT_FAILURE_GENERAL};
    if (!folder.shortcutsFailed.empty())
        throw CommandError{folder.shortcutsFailed.front() + ": cannot save the shortcut",
                           EXIT_FAILURE_GENERAL};
    std::printf("%s: program folder with %zu shortcut%s\n", folder.folderPath.c_str(),
                folder.shortcutsSaved.size(), folder.shortcutsSaved.size() == 1 ? "" : "s");
}

} // namespace

// Settles the directory and the program folder first, then surveys, extracts, makes the shortcuts,
// registers the uninstaller and last starts the program. A step that throws ends the command, so
// the steps after it do not run.
int runInstall(const InstallArguments &arguments) {
    ExtractionSettings settings;
    settings.volumeNote = "install asks for no disk";
    settings.followLinks = true; // as the installer does
    LoadedPackage loaded;
    loadPackage(arguments.package, settings, loaded);
    const SetupData &data = loaded.data;
    const std::string directory = installDirectory(arguments, data);
    std::string folder;
    const bool programFolder = settleProgramFolder(arguments, data, folder);

    // As setup.exe: what is there before is surveyed, so that the log
    // records only what this installation makes.
    std::unique_ptr<Win32UninstallerSetup> uninstaller;
    // The pointer stays null with --no-uninstall or when the package has no uninstall record; the
    // later steps test it instead of repeating this condition.
    if (!arguments.noUninstall && data.uninstall.state == UninstallRecordState::Present) {
        uninstaller = std::make_unique<Win32UninstallerSetup>(loaded.setupPath, nullptr);
        // A state of its own for the survey, with just the two places this installation will write
        // to, because the real one is filled only by the extraction below.
        InstallState before;
        before.installDir = directory;
        before.programFolder = folder;
        uninstaller->beforeFiles(before, data);
    }

    InstallState state;
    extractInto(loaded, directory, settings, state);
    // Set before makeProgramFolder and the uninstaller's steps, which are handed this state.
    state.programFolder = folder;
    std::printf(
        "%s: %s installed from %s\n", directory.c_str(),
        countOf(static_cast<unsigned long long>(std::max(data.entryCount, 0)), "file").c_str(),
        arguments.package.c_str());

    if (programFolder) {
        // Has to come before makeProgramFolder: afterwards a folder that was already there could
        // not be told from one made here.
        if (uninstaller)
            uninstaller->beforeProgramFolder(state, data);
        makeProgramFolder(state, data);
    }
    if (uninstaller) {
        // Comes after the shortcuts, so that what makeProgramFolder created exists by the time the
        // uninstaller is set up.
        uninstaller->installed(state, data);
        // Without a registered entry the command fails although the files are in place, and --run
        // is not reached.
        if (!uninstaller->registered())
            throw CommandError{uninstaller->problem() +
                                   " (the files are installed, without an uninstaller)",
                               EXIT_FAILURE_GENERAL};
        std::printf("%s: uninstaller, and the entry HKEY_CURRENT_USER\\%s\n",
                    joinPath(state.installDir, UNINSTALLER_NAME).c_str(),
                    uninstallKeyPath(data.uninstall).c_str());
    }

    if (arguments.run) {
        // A package without a main program gets a note on stderr, and the status stays EXIT_OK; a
        // program that is named but does not start is a failure.
        if (state.mainProgramPath.empty()) {
            std::fprintf(stderr, "orvanta: note: %s names no installed main program to run\n",
                         arguments.package.c_str());
        } else if (!shell::launchMainProgram(state)) {
            throw CommandError{state.mainProgramPath + ": cannot start the main program",
                               EXIT_FAILURE_GENERAL};
        } else {
            std::printf("%s: started\n", state.mainProgramPath.c_str());
        }
    }
    return EXIT_OK;
}

} // namespace orvanta::cli
