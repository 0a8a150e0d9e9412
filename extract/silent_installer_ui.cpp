/*
 * Answers the installer sequence without a window: it settles the folder, runs the extraction and
 * writes messages to the log. loadSetupData must come before showDialog and ask, since both read
 * the package through the pointer it keeps. The extraction's questions come back through
 * EngineHost to the same ask, so both callers get the same answers. The report stays in the
 * object, where extractionReport can read it after the run.
 */
#include "extract/silent_installer_ui.h"

#include <utility>

#include "extract/setup_status.h"
#include "format/volume_name.h"
#include "platform/paths.h"

namespace orvanta {

SilentInstallerUi::SilentInstallerUi(InstallState &state, std::string modulePath, SetupLog *log)
    : state_(state), log_(log), modulePath_(std::move(modulePath)) {}

void SilentInstallerUi::screenSize(std::int32_t &width, std::int32_t &height) {
    width = 0;
    height = 0;
}

bool SilentInstallerUi::createBackdrop(InstallState &state) {
    state.backdropWindow = nullptr;
    return true;
}

std::int32_t SilentInstallerUi::loadSetupData(SetupData &data) {
    // Keeps the caller's object, not a copy, so it must outlive the use of this class. The pointer
    // is set even when loading fails.
    data_ = &data;
    return loadSetupDataFrom(modulePath_, data);
}

void SilentInstallerUi::errorBox(const std::string &text) {
    logLine(log_, "error: " + text);
}

std::string SilentInstallerUi::moduleFileName() {
    return modulePath_;
}

DialogOutcome SilentInstallerUi::showDialog(InstallerDialog dialog) {
    const SetupData &data = *data_;
    switch (dialog) {
    case InstallerDialog::Main: {
        // A folder given in advance wins over the package's default. With neither, the dialog
        // answers 0 and nothing is created.
        const std::string directory =
            state_.installDir.empty() ? data.text(TEXT_DEFAULT_DIRECTORY) : state_.installDir;
        if (directory.empty()) {
            logLine(log_, "error: the package names no installation folder; give one with /D=");
            return {false, 0};
        }
        if (!ensureDirectory(directory)) {
            logLine(log_, "error: " + directory + ": cannot create the folder");
            return {false, 0};
        }
        // Stored only once the folder exists, so a failure leaves installDir as it was.
        state_.installDir = directory;
        return {false, 1};
    }
    case InstallerDialog::Progress: {
        ExtractionOptions options;
        options.report = &report_;
        options.entryDone = [this](const std::string &target, bool written) {
            logLine(log_, (written ? "written " : "kept ") + target +
                              (written ? "" : " (it exists and the package does not replace it)"));
        };
        // The volume reader and the staging writer do nothing while this flag is 0, so it must be
        // set before the run starts.
        state_.keepGoing = 1;
        EngineHost host(*this);
        const std::int32_t result = runExtraction(state_, data, host, options);
        if (result != 1)
            logLine(log_, "error: " + extractionProblem(report_));
        return {false, result};
    }
    case InstallerDialog::Group:
        return {false, 1};
    }
    return {true, 0};
}

void SilentInstallerUi::EngineHost::volumeOpened(std::int32_t volume, VolumeVerdict verdict) {
    // NoRecord adds nothing to the line, as no comparison was made.
    const char *said = verdict == VolumeVerdict::Matches ? " (length and SHA-256 match the record)"
                       : verdict == VolumeVerdict::LengthOnly
                           ? " (length matches the record; no hash here)"
                           : "";
    logLine(ui_.log_, "volume " + volumeFileName(static_cast<std::uint32_t>(volume)) +
                          " opened in " + ui_.state_.setupDir + said);
}

bool SilentInstallerUi::ask(const Question &question) {
    const SetupData &data = *data_;
    const std::string volume =
        question.volume > 0 ? volumeFileName(static_cast<std::uint32_t>(question.volume)) : "";
    switch (question.kind) {
    case QuestionKind::DiskPrompt:
        // The false returned below makes VolumeReader::open clear the abort flag and stop trying.
        // A differing volume leaves two log lines, the WrongDisk message and then this one; a
        // missing volume leaves only this one.
        if (question.volumeDiffers)
            logLine(log_, "error: volume " + volume + " in " + state_.setupDir +
                              " differs from the package's record (damaged or not this "
                              "package's); not waiting for another");
        else
            logLine(log_, "error: volume " + volume + " not found in " + state_.setupDir +
                              "; not waiting for it");
        return false;
    case QuestionKind::WrongDisk:
        logLine(log_, "message: " + questionText(question, data) + " (" + volume + ")");
        // VolumeReader::open ignores this answer; the disk prompt that follows decides.
        return false;
    case QuestionKind::Terminated:
        logLine(log_, "message: " + questionText(question, data));
        return true;
    case QuestionKind::ProgramFolder:
        return true;
    case QuestionKind::Cancel:
    case QuestionKind::RunProgram:
        break;
    }
    return false;
}

} // namespace orvanta
