/*
 * Drives one installation through InstallerUi: runInstaller makes the backdrop, loads the setup
 * data and shows Main, then extractAndFinish shows Progress and Group and offers to start the main
 * program. The steps share their answers through InstallState, while run.end keeps the outcome and
 * state.terminated holds back the later steps. Once Main was accepted, the staging file is removed
 * on both the normal and the exception path.
 */
#include "install/installer_sequence.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "format/volume_name.h"
#include "install/host.h"
#include "install/staging_choice.h"
#include "platform/paths.h"
#include "platform/platform.h"

namespace orvanta {

namespace {

// Steps from the staging name to the run question. An exception leaves them
// at once; the caller removes the staging file either way.
void extractAndFinish(InstallState &state, SetupData &data, InstallerUi &ui, InstallerRun &run) {
    // Comes after Main because the staging name is chosen for state.installDir, and ahead of the
    // watcher, which so gets a state with the staging path set.
    chooseStagingFile(state, data);
    if (run.watcher != nullptr)
        run.watcher->beforeFiles(state, data);

    const DialogOutcome progress = ui.showDialog(InstallerDialog::Progress);
    // Result 1 is the only success. Without the return below, the watcher would be told of an
    // installation whose extraction did not finish.
    if (progress.templateMissing || progress.result != 1) {
        state.terminated = true;
        run.end = progress.templateMissing ? InstallerEnd::TemplateMissing
                                           : InstallerEnd::ExtractionUnfinished;
        return;
    }
    logLine(run.log, "files installed in " + state.installDir);

    // Declining Group is not a failure: terminated stays false and the run goes on to the run
    // question. A missing template does end the run, but the files already installed are not taken
    // back here.
    if (offersProgramFolder(data) && !state.folderRefused) {
        const DialogOutcome group = ui.showDialog(InstallerDialog::Group);
        if (group.templateMissing) {
            state.terminated = true;
            run.end = InstallerEnd::TemplateMissing;
        } else if (group.result == 1) {
            if (run.watcher != nullptr)
                run.watcher->beforeProgramFolder(state, data);
            ui.createProgramFolder();
        } else {
            logLine(run.log, "no program folder: declined");
        }
    } else {
        logLine(run.log, offersProgramFolder(data) ? "no program folder: /NOGROUP"
                                                   : "no program folder: the package offers none");
    }

    // Told before the main program starts, so that nothing that program writes is taken for part
    // of the installation.
    if (!state.terminated && run.watcher != nullptr)
        run.watcher->installed(state, data);

    // chooseStagingFile cleared mainProgramPath, so it is non-empty only when a later step set it.
    // runWithoutAsking is tested first, which keeps the question from being shown.
    if (!state.terminated && !state.mainProgramPath.empty()) {
        if (state.runWithoutAsking || ui.ask(runProgramQuestion(data.mainProgram))) {
            logLine(run.log, "starting " + state.mainProgramPath);
            ui.launchMainProgram();
        }
    } else if (state.runWithoutAsking) {
        logLine(run.log, "nothing to start: the package's main program was not installed");
    }
}

std::string volumeNames(const SetupData &data) {
    std::string names;
    for (std::uint32_t number = 1; number <= volumesUsed(data); ++number)
        names += (number > 1 ? ", " : "") + volumeFileName(number);
    return names;
}

} // namespace

// Call it after the setup data is loaded, since the labels and the folder name are read from its
// texts. A preset folder name wins over the package's, but offersProgramFolder still looks at the
// package's text alone.
void prepareInstallState(InstallState &state, const SetupData &data, const std::string &setupDir) {
    state.setupDir = setupDir;
    state.okCancelLabels = {data.text(TEXT_OK), data.text(TEXT_CANCEL)};
    state.yesNoLabels = {data.text(TEXT_YES), data.text(TEXT_NO)};
    state.programFolder =
        state.presetFolder.empty() ? data.text(TEXT_DEFAULT_FOLDER) : state.presetFolder;
}

void chooseStagingFile(InstallState &state, const SetupData &data) {
    state.stagingPath = stagingNameFor(state.installDir, data);
    state.mainProgramPath.clear();
}

bool offersProgramFolder(const SetupData &data) {
    return !data.text(TEXT_DEFAULT_FOLDER).empty();
}

void removeStagingFile(const InstallState &state) {
    if (fileExists(state.stagingPath))
        tryDeleteFile(state.stagingPath);
}

const char *dialogTemplateName(InstallerDialog dialog) {
    switch (dialog) {
    case InstallerDialog::Main:
        return "Main";
    case InstallerDialog::Progress:
        return "Progress";
    case InstallerDialog::Group:
        return "Group";
    }
    return "";
}

std::string runQuestion(const SetupData &data) {
    return questionText(runProgramQuestion(data.mainProgram), data);
}

int runInstaller(InstallState &state, SetupData &data, InstallerUi &ui, InstallerRun *runRecord) {
    InstallerRun unrecorded;
    // A caller without a record gets a local one, so the steps can set run.end without a null
    // test.
    InstallerRun &run = runRecord != nullptr ? *runRecord : unrecorded;
    // Success is stored up front and not set again later, so each failing branch must store its
    // own end.
    run.end = InstallerEnd::Installed;
    state.terminated = false;
    ui.screenSize(state.screenWidth, state.screenHeight);

    if (!ui.createBackdrop(state)) {
        run.end = InstallerEnd::NoWindow;
        ui.errorBox(UNABLE_TO_INITIALIZE);
        return 0;
    }
    // A record that does not hold together means SETUP.EXE itself was damaged
    // after packing; its block cannot be trusted either.
    if (ui.loadSetupData(data) != 0 || data.integrity.state == RecordState::Damaged ||
        data.uninstall.state == UninstallRecordState::Damaged) {
        run.end = InstallerEnd::SetupDataUnreadable;
        ui.errorBox(UNABLE_TO_ACCESS_SETUP_DATA);
        return 0;
    }

    prepareInstallState(state, data, directoryPart(ui.moduleFileName()));
    logLine(run.log, "package \"" + data.text(TEXT_TITLE) + "\", " +
                         std::to_string(data.totalSize) + " bytes in " +
                         std::to_string(std::max(data.entryCount, 0)) + " files, volumes " +
                         volumeNames(data) + " in " + state.setupDir);

    const DialogOutcome mainDialog = ui.showDialog(InstallerDialog::Main);
    if (mainDialog.templateMissing) {
        state.terminated = true;
        run.end = InstallerEnd::TemplateMissing;
    } else if (mainDialog.result == 1) {
        logLine(run.log, "installation folder " + state.installDir);
        try {
            extractAndFinish(state, data, ui, run);
        } catch (const std::exception &failure) {
            // Exit code 1 comes from this handler alone; the other failures return 0 and are told
            // apart by run.end.
            removeStagingFile(state);
            run.end = InstallerEnd::Exception;
            ui.errorBox(failure.what());
            return 1;
        }
        removeStagingFile(state);
    } else {
        run.end = InstallerEnd::DirectoryNotChosen;
    }

    releaseFileTable(data);

    if (state.terminated)
        ui.ask(terminatedMessage());
    return 0;
}

} // namespace orvanta
