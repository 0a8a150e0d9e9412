#pragma once
// What the installer's window and dialog procedures work on. The system calls
// them back without a way to pass our objects (every dialog is opened with an
// initialisation parameter of 0), so they reach this through the one pointer
// that the code opening a window or dialog sets.

#include <windows.h>

#include <array>
#include <exception>
#include <string>

#include "extract/extraction_run.h"
#include "format/language_record.h"
#include "format/setup_data.h"
#include "install/install_state.h"
#include "ui/progress_bar.h"
#include "ui/shown_text.h"

namespace orvanta {
class Host;
}

namespace orvanta::ui {

// A message dialog's question, read once by the dialog at WM_INITDIALOG so
// that nested message dialogs keep their own.
struct MessageRequest {
    ShownText text;
    int buttonMode = 1;
    LabelSet labelSet = LabelSet::OkCancel;
};

struct UiSession {
    UiSession(HINSTANCE programInstance, InstallState &installState, SetupData &setupData)
        : instance(programInstance), state(installState), data(setupData) {}
    UiSession(const UiSession &) = delete;
    UiSession &operator=(const UiSession &) = delete;
    ~UiSession();

    HINSTANCE instance;
    InstallState &state;
    SetupData &data;
    // The package's texts in its languages, and the set chosen for the
    // user. Without a chosen set the block's texts are shown as they are.
    LanguageRecord languages;
    const LanguageSet *language = nullptr;
    // The dialogs' font for a set whose letters the system's code page
    // lacks; made at its first use, deleted with the session.
    HFONT languageFont = nullptr;
    Host *host = nullptr; // the extraction engine's host, for the progress dialog
    // What the progress dialog's run is asked to do and report.
    ExtractionOptions extraction;
    MessageRequest request;
    ProgressBar bar;
    HWND progressDialog = nullptr; // while the progress dialog is open
    // An exception that left the extraction inside the progress dialog; it
    // must not unwind through the system's dialog code, so it waits here
    // until the dialog has returned.
    std::exception_ptr pendingException;

    HWND backdrop() const { return static_cast<HWND>(state.backdropWindow); }
    // True when the texts come from a language set, through the W functions.
    bool wide() const { return language != nullptr; }
    // Chooses the set for the user's UI language from the loaded record.
    void chooseLanguage();
};

// The single pointer through which callbacks reach the session.
UiSession *activeSession();
void setActiveSession(UiSession *session);

// The rest of WM_INITDIALOG for a dialog captioned with the package's dialog
// caption (MAIN, GROUP, the message dialog), once its own controls hold their
// texts: the caption, the place in the middle of the screen, and buttons 1
// and 2 laid out as layoutButtonRow does with labels and mode.
void finishDialogLayout(HWND dialog, const UiSession &session,
                        const std::array<ShownText, 2> &labels, int mode);

} // namespace orvanta::ui
