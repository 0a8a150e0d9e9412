#pragma once
// The installer without a window (setup.exe /S): every dialog is answered by
// rule and every message goes to the log instead. The installation folder is
// the one given in advance (state.installDir) or the package's default; a
// program folder is made when the package offers one; a volume that is not
// where it should be ends the run instead of being asked for. The shell's
// part (program folder, launch) is the subclass's.

#include <string>

#include "extract/extraction_run.h"
#include "install/host.h"
#include "install/installer_sequence.h"
#include "install/setup_log.h"

namespace orvanta {

class SilentInstallerUi : public InstallerUi {
public:
    // modulePath: the setup executable, whose block is loaded and beside
    // which the volumes are looked for. log may be null.
    SilentInstallerUi(InstallState &state, std::string modulePath, SetupLog *log);

    void screenSize(std::int32_t &width, std::int32_t &height) override;
    // Makes no window; always succeeds.
    bool createBackdrop(InstallState &state) override;
    std::int32_t loadSetupData(SetupData &data) override;
    void errorBox(const std::string &text) override;
    std::string moduleFileName() override;
    DialogOutcome showDialog(InstallerDialog dialog) override;
    // For the sequence and, through the engine's host, for the extraction:
    // logs the question in the package's words and answers by its kind: no
    // disk is waited for, the program folder is made; the rest take their
    // second button.
    bool ask(const Question &question) override;

    const ExtractionReport &extractionReport() const { return report_; }

protected:
    InstallState &state_;
    SetupLog *log_;
    SetupData *data_ = nullptr; // set when loaded

private:
    // The extraction's host: questions as ask above, nothing to show.
    class EngineHost : public Host {
    public:
        explicit EngineHost(SilentInstallerUi &ui) : ui_(ui) {}
        bool ask(const Question &question) override { return ui_.ask(question); }
        void drainMessages() override {}
        void showProgress(std::int32_t, std::int32_t, std::int32_t) override {}
        void volumeOpened(std::int32_t volume, VolumeVerdict verdict) override;

    private:
        SilentInstallerUi &ui_;
    };

    std::string modulePath_;
    ExtractionReport report_;
};

} // namespace orvanta
