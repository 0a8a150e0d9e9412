/*
 * Answers the installer sequence's requests with windows, message boxes and shell calls. One
 * UiSession is shared by them all: the constructor joins it to its host and makes it the active
 * one, loading the package fills in its languages, and the dialogs then run on it. An exception
 * caught during a dialog waits in the session until the dialog has closed.
 */
#include "app/win32_installer_ui.h"

#include <exception>

#include "app/single_instance.h"
#include "platform/platform.h"
#include "shell/program_folder.h"
#include "shell/program_launch.h"
#include "ui/backdrop_window.h"
#include "ui/group_dialog.h"
#include "ui/main_dialog.h"
#include "ui/message_dialog.h"
#include "ui/modal_dialog.h"
#include "ui/progress_dialog.h"

namespace orvanta {

Win32InstallerUi::Win32InstallerUi(HINSTANCE instance, InstallState &state, SetupData &data)
    : session_(instance, state, data), host_(session_) {
    // The host was built from the session, so this pointer back can be set only once both exist.
    session_.host = &host_;
    // The backdrop paints from the session before any dialog opens.
    ui::setActiveSession(&session_);
}

Win32InstallerUi::~Win32InstallerUi() {
    // Another session may have become the active one since; that one is left in place.
    if (ui::activeSession() == &session_)
        ui::setActiveSession(nullptr);
}

void Win32InstallerUi::screenSize(std::int32_t &width, std::int32_t &height) {
    width = GetSystemMetrics(SM_CXSCREEN);
    height = GetSystemMetrics(SM_CYSCREEN);
}

bool Win32InstallerUi::createBackdrop(InstallState &state) {
    ui::registerBackdropClass(session_.instance);
    HWND window =
        ui::createBackdropWindow(session_.instance, state.screenWidth, state.screenHeight);
    state.backdropWindow = window;
    // windowMark has to be set before the sequence asks for the backdrop. An empty one leaves the
    // window unmarked, and a second run cannot find it.
    if (window != nullptr && !windowMark.empty())
        markPackageWindow(window, windowMark);
    return window != nullptr;
}

std::int32_t Win32InstallerUi::loadSetupData(SetupData &data) {
    const std::int32_t result = orvanta::loadSetupData(data, &session_.languages);
    // A package with the language record speaks the user's language, or its
    // block's in UTF-16; one without it is shown as its block has it.
    if (result == 0)
        session_.chooseLanguage();
    return result;
}

void Win32InstallerUi::errorBox(const std::string &text) {
    MessageBoxA(nullptr, text.c_str(), "Setup", MB_ICONERROR);
}

std::string Win32InstallerUi::moduleFileName() {
    return platform::moduleFileName();
}

DialogOutcome Win32InstallerUi::showDialog(InstallerDialog dialog) {
    // Every dialog other than Progress and Group gets the main dialog's procedure.
    DLGPROC procedure = ui::mainDialogProc;
    if (dialog == InstallerDialog::Progress)
        procedure = ui::progressDialogProc;
    else if (dialog == InstallerDialog::Group)
        procedure = ui::groupDialogProc;

    const ui::ModalOutcome outcome =
        ui::runModalDialog(session_, dialogTemplateName(dialog), procedure);
    if (session_.pendingException) {
        std::exception_ptr failure = session_.pendingException;
        // Cleared before the rethrow, or the next dialog to close would raise the same exception
        // again.
        session_.pendingException = nullptr;
        std::rethrow_exception(failure);
    }
    return DialogOutcome{outcome.templateMissing, outcome.result};
}

bool Win32InstallerUi::ask(const Question &question) {
    return ui::askMessage(session_, question);
}

void Win32InstallerUi::createProgramFolder() {
    shell::createProgramFolder(session_.state, session_.data);
}

void Win32InstallerUi::launchMainProgram() {
    shell::launchMainProgram(session_.state);
}

} // namespace orvanta
