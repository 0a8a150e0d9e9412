// setup.exe: one installation from the package appended to this executable.
// Without arguments it asks everything in its dialogs and ends with 0; with
// switches (install/setup_switches.h) it may take the answers from the
// command line, run without a window, keep a log, and end with the status
// table of extract/setup_status.h.

#include <windows.h>

#include <commctrl.h>

#include <exception>
#include <memory>
#include <string>

#include "app/silent_win32_ui.h"
#include "app/single_instance.h"
#include "app/uninstall_mode.h"
#include "app/win32_installer_ui.h"
#include "extract/setup_status.h"
#include "install/installer_sequence.h"
#include "install/package_identity.h"
#include "install/setup_log.h"
#include "install/setup_switches.h"
#include "platform/library_search.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "shell/win32_uninstaller_setup.h"

namespace {

using namespace orvanta;

int statusCode(SetupStatus status) {
    return static_cast<int>(status);
}

// The log the switches ask for: /LOG=FILE, else with /S the default one in
// the temporary folder. It stays closed when it cannot be written.
void openLog(const SetupSwitches &switches, SetupLog &log) {
    std::string path = switches.logFile;
    if (path.empty() && switches.silent)
        path = platform::tempDirectory() + DEFAULT_SILENT_LOG;
    if (!path.empty())
        log.open(path);
}

void answerInAdvance(const SetupSwitches &switches, InstallState &state) {
    state.installDir = switches.directory;
    state.presetFolder = switches.folder == FolderChoice::Named ? switches.folderName : "";
    state.folderRefused = switches.folder == FolderChoice::None;
    state.runWithoutAsking = switches.run;
}

int install(HINSTANCE instance, const SetupSwitches &switches, SetupLog &log) {
    // Only one run of a package at a time. A package that cannot be read is
    // left to the sequence, which says so.
    std::string identity;
    std::string earlierLocation;
    {
        SetupData probe;
        if (loadSetupData(probe) == 0) {
            identity = packageIdentity(probe);
            // An upgrade offers the folder of the installation it replaces.
            if (probe.uninstall.state == UninstallRecordState::Present)
                earlierLocation = recordedInstallLocation(probe.uninstall.text(UNINSTALL_ID));
        }
    }
    std::unique_ptr<SingleInstance> single;
    if (!identity.empty()) {
        single = std::make_unique<SingleInstance>(identity);
        if (!single->first()) {
            logLine(&log, "error: another installation of this package is running; ended");
            if (!switches.silent)
                bringPackageWindowForward(identity);
            return switches.any ? statusCode(SetupStatus::Failed) : 0;
        }
    }

    InstallState state;
    SetupData data;
    answerInAdvance(switches, state);
    if (state.installDir.empty())
        state.installDir = earlierLocation;
    Win32UninstallerSetup uninstaller(platform::moduleFileName(), &log);
    InstallerRun run;
    run.log = &log;
    run.watcher = &uninstaller;
    ExtractionReport report;
    int exitCode = 0;
    if (switches.silent) {
        SilentWin32Ui ui(state, platform::moduleFileName(), &log);
        exitCode = runInstaller(state, data, ui, &run);
        report = ui.extractionReport();
    } else {
        Win32InstallerUi ui(instance, state, data);
        ui.windowMark = identity;
        ui.extraction().report = &report;
        if (log.isOpen()) {
            ui.extraction().entryDone = [&log](const std::string &target, bool written) {
                log.write((written ? "written " : "kept ") + target +
                          (written ? "" : " (it exists and the package does not replace it)"));
            };
        }
        exitCode = runInstaller(state, data, ui, &run);
        if (run.end == InstallerEnd::ExtractionUnfinished)
            logLine(&log, "error: " + extractionProblem(report));
    }
    if (!switches.any)
        return exitCode;
    const SetupStatus status = setupStatus(run.end, report, switches.silent);
    logLine(&log, std::string("end: ") + statusName(status) + ", exit status " +
                      std::to_string(statusCode(status)));
    return statusCode(status);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    // Before anything loads a DLL: this program runs from a Downloads folder.
    orvanta::platform::restrictLibrarySearch();
    // The manifest asks for Common Controls 6; this registers its classes so
    // that the dialogs' buttons and edit fields are drawn with the system's
    // visual style.
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    const SwitchParse parse = parseSetupSwitches(commandLine != nullptr ? commandLine : "");
    if (!parse.error.empty()) {
        if (!parse.switches.silent)
            MessageBoxA(nullptr, (parse.error + "\n\n" + setupSwitchesHelp()).c_str(), "Setup",
                        MB_ICONERROR);
        return parse.switches.uninstall ? REMOVAL_BAD_SWITCH
                                        : statusCode(SetupStatus::BadCommandLine);
    }
    const SetupSwitches &switches = parse.switches;
    if (switches.help) {
        MessageBoxA(nullptr, setupSwitchesHelp().c_str(), "Setup", MB_ICONINFORMATION);
        return 0;
    }

    SetupLog log;
    if (switches.uninstall) {
        // Only a log asked for: the temporary folder is no place for one
        // more file after a removal.
        if (!switches.logFile.empty())
            log.open(switches.logFile);
        try {
            return runUninstall(switches.silent, log);
        } catch (const std::exception &failure) {
            logLine(&log, std::string("error: ") + failure.what());
            if (!switches.silent)
                MessageBoxA(nullptr, failure.what(), "Setup", MB_ICONERROR);
            return REMOVAL_REFUSED;
        }
    }
    try {
        openLog(switches, log);
        logLine(&log, "setup " + platform::moduleFileName() + " " + commandLine);
        return install(instance, switches, log);
    } catch (const std::exception &failure) {
        // Outside the extraction's protected steps nothing is left to clean
        // up; the exit code still tells that the installer failed.
        logLine(&log, std::string("error: ") + failure.what());
        if (!switches.silent)
            MessageBoxA(nullptr, failure.what(), "Setup", MB_ICONERROR);
        return 1;
    }
}
