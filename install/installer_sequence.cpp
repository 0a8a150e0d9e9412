#include "install/installer_sequence.h"

#include <exception>
#include <vector>

#include "install/host.h"
#include "install/staging_choice.h"
#include "platform/paths.h"
#include "platform/platform.h"

namespace orvanta {

namespace {

// Steps from the staging name to the run question. An exception leaves them
// at once; the caller removes the staging file either way.
void extractAndFinish(InstallState &state, SetupData &data, InstallerUi &ui) {
    chooseStagingFile(state, data);

    const DialogOutcome progress = ui.showDialog(InstallerDialog::Progress);
    if (progress.templateMissing || progress.result != 1) {
        state.terminated = true;
        return;
    }

    if (offersProgramFolder(data)) {
        const DialogOutcome group = ui.showDialog(InstallerDialog::Group);
        if (group.templateMissing)
            state.terminated = true;
        else if (group.result == 1)
            ui.createProgramFolder();
    }

    if (!state.terminated && !state.mainProgramPath.empty()) {
        if (ui.ask(runProgramQuestion(data.mainProgram)))
            ui.launchMainProgram();
    }
}

} // namespace

void prepareInstallState(InstallState &state, const SetupData &data, const std::string &setupDir) {
    state.setupDir = setupDir;
    state.okCancelLabels = {data.text(TEXT_OK), data.text(TEXT_CANCEL)};
    state.yesNoLabels = {data.text(TEXT_YES), data.text(TEXT_NO)};
    state.programFolder = data.text(TEXT_DEFAULT_FOLDER);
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

int runInstaller(InstallState &state, SetupData &data, InstallerUi &ui) {
    state.terminated = false;
    ui.screenSize(state.screenWidth, state.screenHeight);

    if (!ui.createBackdrop(state)) {
        ui.errorBox(UNABLE_TO_INITIALIZE);
        return 0;
    }
    // A record that does not hold together means SETUP.EXE itself was damaged
    // after packing; its block cannot be trusted either.
    if (ui.loadSetupData(data) != 0 || data.integrity.state == RecordState::Damaged) {
        ui.errorBox(UNABLE_TO_ACCESS_SETUP_DATA);
        return 0;
    }

    prepareInstallState(state, data, directoryPart(ui.moduleFileName()));

    const DialogOutcome mainDialog = ui.showDialog(InstallerDialog::Main);
    if (mainDialog.templateMissing) {
        state.terminated = true;
    } else if (mainDialog.result == 1) {
        try {
            extractAndFinish(state, data, ui);
        } catch (const std::exception &failure) {
            removeStagingFile(state);
            ui.errorBox(failure.what());
            return 1;
        }
        removeStagingFile(state);
    }

    releaseFileTable(data);

    if (state.terminated)
        ui.ask(terminatedMessage());
    return 0;
}

} // namespace orvanta
