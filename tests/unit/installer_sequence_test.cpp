/*
 * Runs the installer's sequence without a window: runInstaller works against a scripted user
 * interface that returns preset results and logs dialogs, questions and actions as lines of text.
 * The tests mostly compare that log, in full and in order, with an expected list. The interface,
 * the state and the setup data are tied together: the script writes into the same InstallState
 * that the sequence reads, so one set of objects serves one run. Scripts must be applied before
 * runInstaller is called, and results are read after it returns. Later tests look at moments that
 * the finished state no longer shows, such as the staging file during the launch.
 */
#include "install/installer_sequence.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "test_support.h"

namespace orvanta {
namespace {

using test::TempDir;

// What one scripted dialog does when the sequence shows it.
struct DialogScript {
    // Takes precedence over result: showDialog then returns before it touches the state or the
    // disk.
    bool missing = false;
    // 1 stands for a confirmed or completed dialog, so a case only sets what departs from that.
    // The tables use 0 for cancelled and -1 for a dialog that could not be created.
    std::intptr_t result = 1;
};

// Stands in for the Win32 side: plays back dialog results and answers, and
// writes down everything the sequence asks of it.
class ScriptedUi : public InstallerUi {
public:
    // Keeps references only. state and data must be the very objects passed to runInstaller, and
    // all three arguments must outlive this object.
    ScriptedUi(InstallState &state, SetupData &data, const TempDir &dir)
        : state_(state), data_(data), dir_(dir) {}

    // The defaults describe a run that gets through every dialog and reaches the run question,
    // which then counts as No because answers is empty.
    bool backdropCreated = true;
    std::int32_t loadResult = 0;
    std::string folderName = "Orvanta Apps";
    std::string mainProgram = "hello.exe";
    DialogScript mainDialog, progressDialog, groupDialog;
    bool progressWritesStaging = true;
    // When false, mainProgramPath is left as it was, and the sequence is expected neither to ask
    // about the main program nor to start it.
    bool progressReachesMainProgram = true;
    // Takes effect after the staging file is written, so the run has a partial file to remove when
    // the exception arrives.
    bool progressThrows = false;
    std::deque<bool> answers; // for ask, in order; false when used up

    std::vector<std::string> events;
    // Both presence flags are taken inside the callback, because the staging file is gone by the
    // time runInstaller returns.
    bool stagingPresentAtFolder = false;
    bool stagingPresentAtLaunch = false;
    // Overwritten by each ask, so after the run it describes the last question only.
    bool freedAtLastAsk = false;

    void screenSize(std::int32_t &width, std::int32_t &height) override {
        width = 1024;
        height = 768;
    }
    bool createBackdrop(InstallState &state) override {
        // The size comes from the state, not from the constants in screenSize, so "backdrop
        // 1024x768" also proves that the sequence asked for the size and stored it first.
        events.push_back("backdrop " + std::to_string(state.screenWidth) + "x" +
                         std::to_string(state.screenHeight));
        // The pointer is only a recognisable non-null value; PreparesStateBeforeTheFirstDialog
        // compares against it.
        if (backdropCreated)
            state.backdropWindow = &state;
        return backdropCreated;
    }
    // Fills data even when loadResult reports a failure, so the failure cases show that the
    // sequence goes by the returned code and not by what data holds.
    std::int32_t loadSetupData(SetupData &data) override {
        events.push_back("load");
        data.mainProgram = mainProgram;
        data.texts[TEXT_DEFAULT_FOLDER] = folderName;
        data.texts[TEXT_OK] = "OK";
        data.texts[TEXT_CANCEL] = "Cancel";
        data.texts[TEXT_YES] = "Yes";
        data.texts[TEXT_NO] = "No";
        data.texts[TEXT_RUN_QUESTION] = "Run";
        data.texts[TEXT_TERMINATED] = "Installation terminated.";
        // Allocated so that its release can be observed: ask, the outcome table and the watcher
        // test all check whether the pointer is still set.
        data.fileTable = std::make_unique<LibRec>();
        data.fileTable->name = "HELLO.EXE";
        data.entryCount = 1;
        return loadResult;
    }
    void errorBox(const std::string &text) override { events.push_back("error: " + text); }
    std::string moduleFileName() override { return "C:\\PKG\\SETUP.EXE"; }

    // The event is logged before anything else, so a dialog with a missing template still appears
    // in the list.
    DialogOutcome showDialog(InstallerDialog dialog) override {
        events.push_back(std::string("dialog ") + dialogTemplateName(dialog));
        const DialogScript &script = dialog == InstallerDialog::Main       ? mainDialog
                                     : dialog == InstallerDialog::Progress ? progressDialog
                                                                           : groupDialog;
        if (script.missing)
            return {true, 0};
        // Set whatever the scripted result is, so even a cancelled MAIN leaves a directory in the
        // state.
        if (dialog == InstallerDialog::Main)
            state_.installDir = dir_.path();
        if (dialog == InstallerDialog::Progress) {
            // Uses the path the sequence has put in the state by now; it lies in the directory
            // that MAIN supplied, so it has to be chosen between the two dialogs.
            if (progressWritesStaging)
                test::writeWholeFile(state_.stagingPath, "partial");
            if (progressReachesMainProgram)
                state_.mainProgramPath = joinPath(state_.installDir, "HELLO.EXE");
            // Comes last, so the staging file and the main program's path are both in place when
            // the exception leaves the dialog.
            if (progressThrows)
                throw std::runtime_error("Out of memory for the decoder tables.");
        }
        return {false, script.result};
    }
    bool ask(const Question &question) override {
        // The format is button count, slash, label set number, then the text. A two-button
        // question with label set 1 gives "ask 2/1: Run HELLO.EXE?".
        events.push_back("ask " + std::to_string(buttonCount(buttonsOf(question.kind))) + "/" +
                         std::to_string(static_cast<int>(labelSetOf(question.kind))) + ": " +
                         questionText(question, data_));
        freedAtLastAsk = !data_.fileTable;
        if (answers.empty())
            return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void createProgramFolder() override {
        events.push_back("folder " + state_.programFolder);
        stagingPresentAtFolder = test::pathExists(state_.stagingPath);
    }
    void launchMainProgram() override {
        events.push_back("launch " + state_.mainProgramPath);
        stagingPresentAtLaunch = test::pathExists(state_.stagingPath);
    }

private:
    InstallState &state_;
    SetupData &data_;
    const TempDir &dir_;
};

// Appends events to expected, a "$" in one standing for folder.
template <class Events>
void appendEvents(std::vector<std::string> &expected, const Events &events,
                  const std::string &folder) {
    // Taken by value because the placeholder is replaced in the copy; the case tables are const.
    for (std::string event : events) {
        // Only the first "$" is replaced and the result is not searched again, so a folder path
        // that holds a "$" itself does no harm. "launch $\HELLO.EXE" becomes "launch ", the
        // folder, then "\HELLO.EXE".
        const auto mark = event.find('$');
        if (mark != std::string::npos)
            event.replace(mark, 1, folder);
        expected.push_back(event);
    }
}

// Built from the texts in loadSetupData: "Run", a space, "hello.exe" in upper case and a question
// mark.
const std::string RUN_QUESTION = "ask 2/1: Run HELLO.EXE?";
// One button and label set 0. OutcomeTable also compares the last event with this string to decide
// whether the run counts as terminated.
const std::string TERMINATED = "ask 1/0: Installation terminated.";

struct OutcomeCase {
    const char *what;
    std::function<void(ScriptedUi &)> script;
    std::vector<std::string> events; // after backdrop and load; "$" = the install dir
    int exitCode;
    // True once MAIN has been confirmed, even if PROGRESS then cannot be shown, because the path
    // is chosen before that dialog.
    bool stagingChosen;
};

TEST(InstallerSequence, OutcomeTable) {
    const OutcomeCase cases[] = {
        {"MAIN template missing",
         [](ScriptedUi &ui) { ui.mainDialog.missing = true; },
         {"dialog Main", TERMINATED},
         0,
         false},
        {"MAIN cancelled",
         [](ScriptedUi &ui) { ui.mainDialog.result = 0; },
         {"dialog Main"},
         0,
         false},
        {"MAIN could not be created",
         [](ScriptedUi &ui) { ui.mainDialog.result = -1; },
         {"dialog Main"},
         0,
         false},
        {"PROGRESS template missing",
         [](ScriptedUi &ui) {
             ui.progressDialog.missing = true;
             // This Yes goes to the terminated message, where it must change nothing: the exit
             // code stays 0 and no launch follows.
             ui.answers = {true};
         },
         {"dialog Main", "dialog Progress", TERMINATED},
         0,
         true},
        {"PROGRESS cancelled after the staging file was made",
         [](ScriptedUi &ui) {
             // The scripted dialog has already written "partial" to the staging path when it
             // returns 0, so this case needs the sequence to delete a real file.
             ui.progressDialog.result = 0;
             ui.answers = {true, true};
         },
         {"dialog Main", "dialog Progress", TERMINATED},
         0,
         true},
        {"completed, no folder name: run question, Yes launches",
         [](ScriptedUi &ui) {
             // With an empty default folder text, GROUP is skipped altogether and the run question
             // follows PROGRESS directly.
             ui.folderName.clear();
             ui.answers = {true};
         },
         {"dialog Main", "dialog Progress", RUN_QUESTION, "launch $\\HELLO.EXE"},
         0,
         true},
        {"completed, GROUP template missing: no run question",
         [](ScriptedUi &ui) {
             // Unlike a cancelled GROUP, a missing template ends the run. A Yes is at hand, yet
             // the one question asked is the terminated message.
             ui.groupDialog.missing = true;
             ui.answers = {true, true};
         },
         {"dialog Main", "dialog Progress", "dialog Group", TERMINATED},
         0,
         true},
        {"completed, GROUP cancelled, run question answered No",
         [](ScriptedUi &ui) {
             // Cancelling GROUP gives up the program folder only; the installation still counts
             // and the run question is asked.
             ui.groupDialog.result = 0;
             ui.answers = {false};
         },
         {"dialog Main", "dialog Progress", "dialog Group", RUN_QUESTION},
         0,
         true},
        {"completed, GROUP confirmed, folder then run question, Yes launches",
         [](ScriptedUi &ui) { ui.answers = {true}; },
         {"dialog Main", "dialog Progress", "dialog Group", "folder Orvanta Apps", RUN_QUESTION,
          "launch $\\HELLO.EXE"},
         0,
         true},
        {"completed, main program never reached: no run question",
         [](ScriptedUi &ui) {
             // The Yes below stays unused, which shows that the question was not asked rather than
             // answered No.
             ui.progressReachesMainProgram = false;
             ui.answers = {true};
         },
         {"dialog Main", "dialog Progress", "dialog Group", "folder Orvanta Apps"},
         0,
         true},
        {"completed, message dialog unavailable: the run question counts as No",
         [](ScriptedUi &ui) { ui.answers = {}; },
         {"dialog Main", "dialog Progress", "dialog Group", "folder Orvanta Apps", RUN_QUESTION},
         0,
         true},
        {"decoder exception: staging file removed, its message, exit 1",
         [](ScriptedUi &ui) { ui.progressThrows = true; },
         {"dialog Main", "dialog Progress", "error: Out of memory for the decoder tables."},
         1,
         true},
    };
    for (const OutcomeCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Directory, state, data and interface are new for each case, because a run leaves paths,
        // flags and files behind.
        TempDir dir;
        InstallState state;
        SetupData data;
        ScriptedUi ui(state, data, dir);
        c.script(ui);

        EXPECT_EQ(runInstaller(state, data, ui), c.exitCode);

        std::vector<std::string> expected = {"backdrop 1024x768", "load"};
        appendEvents(expected, c.events, dir.path());
        EXPECT_EQ(ui.events, expected);

        if (c.stagingChosen) {
            // This name has its own "$" signs, so it is compared directly and does not go through
            // appendEvents.
            EXPECT_EQ(state.stagingPath, joinPath(dir.path(), "1.$$$"));
            EXPECT_FALSE(test::pathExists(state.stagingPath)) << "staging file left behind";
        } else {
            EXPECT_TRUE(state.stagingPath.empty());
        }
        // Derived from the log instead of being a column of the table, so the flag in the state
        // and the message shown must agree in every case.
        const bool terminated = !ui.events.empty() && ui.events.back() == TERMINATED;
        EXPECT_EQ(state.terminated, terminated);
        if (terminated) {
            // Meaningful only here, where the last question is the terminated message: the file
            // table must already have been released when it appears.
            EXPECT_TRUE(ui.freedAtLastAsk) << "terminated message before the cleanup";
        }
        // The exception skips the release of the file table.
        EXPECT_EQ(data.fileTable == nullptr, c.exitCode == 0);
    }
}

// Unlike OutcomeCase, the script also receives the state, since the preset answers are fields of
// InstallState that must be set before the run.
struct PresetCase {
    const char *what;
    std::function<void(InstallState &, ScriptedUi &)> script;
    std::vector<std::string> events; // after backdrop and load; "$" = the install dir
    InstallerEnd end;
};

TEST(InstallerSequence, AnswersGivenInAdvanceAndHowItEnded) {
    const PresetCase cases[] = {
        {"no program folder: GROUP is not shown, the run question still is",
         [](InstallState &state, ScriptedUi &ui) {
             // The setup data still carries the default folder name, so the flag alone is what
             // keeps GROUP away.
             state.folderRefused = true;
             ui.answers = {false};
         },
         {"dialog Main", "dialog Progress", RUN_QUESTION},
         InstallerEnd::Installed},
        {"a folder name given: GROUP starts from it",
         [](InstallState &state, ScriptedUi &) { state.presetFolder = "Other"; },
         {"dialog Main", "dialog Progress", "dialog Group", "folder Other", RUN_QUESTION},
         InstallerEnd::Installed},
        {"run without asking: no run question, the launch",
         [](InstallState &state, ScriptedUi &) {
             // answers stays empty, so a question asked by mistake would count as No and the
             // expected launch would be absent.
             state.runWithoutAsking = true;
             state.folderRefused = true;
         },
         {"dialog Main", "dialog Progress", "launch $\\HELLO.EXE"},
         InstallerEnd::Installed},
        {"run without asking, main program never reached: nothing started",
         [](InstallState &state, ScriptedUi &ui) {
             state.runWithoutAsking = true;
             ui.progressReachesMainProgram = false;
         },
         {"dialog Main", "dialog Progress", "dialog Group", "folder Orvanta Apps"},
         InstallerEnd::Installed},
        {"MAIN cancelled",
         [](InstallState &, ScriptedUi &ui) { ui.mainDialog.result = 0; },
         {"dialog Main"},
         InstallerEnd::DirectoryNotChosen},
        {"MAIN template missing",
         [](InstallState &, ScriptedUi &ui) { ui.mainDialog.missing = true; },
         {"dialog Main", TERMINATED},
         InstallerEnd::TemplateMissing},
        {"PROGRESS ended unfinished",
         [](InstallState &, ScriptedUi &ui) { ui.progressDialog.result = 0; },
         {"dialog Main", "dialog Progress", TERMINATED},
         InstallerEnd::ExtractionUnfinished},
        {"GROUP template missing",
         [](InstallState &, ScriptedUi &ui) { ui.groupDialog.missing = true; },
         {"dialog Main", "dialog Progress", "dialog Group", TERMINATED},
         InstallerEnd::TemplateMissing},
        {"setup data not loadable",
         [](InstallState &, ScriptedUi &ui) { ui.loadResult = 2; },
         {"error: " + std::string(UNABLE_TO_ACCESS_SETUP_DATA)},
         InstallerEnd::SetupDataUnreadable},
        {"no backdrop",
         [](InstallState &, ScriptedUi &ui) { ui.backdropCreated = false; },
         {},
         InstallerEnd::NoWindow},
        {"decoder exception",
         [](InstallState &, ScriptedUi &ui) { ui.progressThrows = true; },
         {"dialog Main", "dialog Progress", "error: Out of memory for the decoder tables."},
         InstallerEnd::Exception},
    };
    for (const PresetCase &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        InstallState state;
        SetupData data;
        ScriptedUi ui(state, data, dir);
        c.script(state, ui);
        InstallerRun run;
        // The optional last argument carries the way the run ended, which tells apart endings that
        // share the exit code 0.
        runInstaller(state, data, ui, &run);
        EXPECT_EQ(run.end, c.end);

        std::vector<std::string> expected = {"backdrop 1024x768"};
        // A failed backdrop stops the run before loading. The error line is added here, which is
        // why that row's own event list is empty.
        if (ui.backdropCreated)
            expected.push_back("load");
        else
            expected.push_back("error: " + std::string(UNABLE_TO_INITIALIZE));
        appendEvents(expected, c.events, dir.path());
        EXPECT_EQ(ui.events, expected);
    }
}

// The uninstaller is made from what the watcher is told: before the files,
// before the program folder, and after a successful installation only.
TEST(InstallerSequence, TellsTheWatcherOfEachStepThatChangesTheSystem) {
    // Writes into the interface's own event list, so the order between watcher calls and dialogs,
    // folder creation and launch is checked as one sequence.
    class Recording : public InstallationWatcher {
    public:
        explicit Recording(ScriptedUi &ui) : ui_(ui) {}
        void beforeFiles(const InstallState &, const SetupData &) override {
            ui_.events.push_back("watch files");
        }
        // Logs the name from the state, so the chosen folder name must be stored there before the
        // watcher is told.
        void beforeProgramFolder(const InstallState &state, const SetupData &) override {
            ui_.events.push_back("watch folder " + state.programFolder);
        }
        void installed(const InstallState &, const SetupData &data) override {
            // The expected lists hold the plain "watch installed", so a run that released the file
            // table before this call would fail on the added words.
            ui_.events.push_back(std::string("watch installed") +
                                 (data.fileTable ? "" : " without the rows"));
        }

    private:
        ScriptedUi &ui_;
    };
    const PresetCase cases[] = {
        {"installed with a program folder: told before the launch",
         [](InstallState &state, ScriptedUi &) { state.runWithoutAsking = true; },
         {"dialog Main", "watch files", "dialog Progress", "dialog Group",
          "watch folder Orvanta Apps", "folder Orvanta Apps", "watch installed",
          "launch $\\HELLO.EXE"},
         InstallerEnd::Installed},
        {"program folder declined: installed all the same",
         [](InstallState &, ScriptedUi &ui) {
             // No folder is made, so the watcher hears nothing about one, but it is still told of
             // the installation before the run question.
             ui.groupDialog.result = 0;
             ui.answers = {false};
         },
         {"dialog Main", "watch files", "dialog Progress", "dialog Group", "watch installed",
          RUN_QUESTION},
         InstallerEnd::Installed},
        {"MAIN cancelled: nothing",
         [](InstallState &, ScriptedUi &ui) { ui.mainDialog.result = 0; },
         {"dialog Main"},
         InstallerEnd::DirectoryNotChosen},
        {"PROGRESS ended unfinished: never installed",
         [](InstallState &, ScriptedUi &ui) { ui.progressDialog.result = 0; },
         {"dialog Main", "watch files", "dialog Progress", TERMINATED},
         InstallerEnd::ExtractionUnfinished},
        {"GROUP template missing: never installed",
         [](InstallState &, ScriptedUi &ui) { ui.groupDialog.missing = true; },
         {"dialog Main", "watch files", "dialog Progress", "dialog Group", TERMINATED},
         InstallerEnd::TemplateMissing},
        {"decoder exception: never installed",
         [](InstallState &, ScriptedUi &ui) { ui.progressThrows = true; },
         {"dialog Main", "watch files", "dialog Progress",
          "error: Out of memory for the decoder tables."},
         InstallerEnd::Exception},
    };
    for (const PresetCase &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        InstallState state;
        SetupData data;
        ScriptedUi ui(state, data, dir);
        c.script(state, ui);
        Recording watcher(ui);
        InstallerRun run;
        // Stored as a plain pointer, so the watcher has to live until runInstaller returns.
        run.watcher = &watcher;
        runInstaller(state, data, ui, &run);
        EXPECT_EQ(run.end, c.end);
        std::vector<std::string> expected = {"backdrop 1024x768", "load"};
        appendEvents(expected, c.events, dir.path());
        EXPECT_EQ(ui.events, expected);
    }
}

TEST(InstallerSequence, ADamagedUninstallRecordIsADamagedPackage) {
    TempDir dir;
    InstallState state;
    SetupData data;
    class Damaged : public ScriptedUi {
    public:
        using ScriptedUi::ScriptedUi;
        std::int32_t loadSetupData(SetupData &data) override {
            const std::int32_t result = ScriptedUi::loadSetupData(data);
            // The base class has reported success with 0, so this mark alone must make the
            // sequence stop with the same error as a failed load, before MAIN is shown.
            data.uninstall.state = UninstallRecordState::Damaged;
            return result;
        }
    } ui(state, data, dir);
    InstallerRun run;
    runInstaller(state, data, ui, &run);
    EXPECT_EQ(run.end, InstallerEnd::SetupDataUnreadable);
    EXPECT_EQ(ui.events,
              (std::vector<std::string>{"backdrop 1024x768", "load",
                                        "error: " + std::string(UNABLE_TO_ACCESS_SETUP_DATA)}));
}

TEST(InstallerSequence, FolderAndLaunchComeBeforeTheStagingFileGoes) {
    TempDir dir;
    InstallState state;
    SetupData data;
    ScriptedUi ui(state, data, dir);
    // One answer is enough: GROUP is confirmed through its dialog result, so the run question is
    // the first thing to take from the queue.
    ui.answers = {true};
    EXPECT_EQ(runInstaller(state, data, ui), 0);
    // Both flags start as false, so these checks also prove that the folder and launch callbacks
    // were reached.
    EXPECT_TRUE(ui.stagingPresentAtFolder);
    EXPECT_TRUE(ui.stagingPresentAtLaunch);
    EXPECT_FALSE(test::pathExists(state.stagingPath));
}

TEST(InstallerSequence, StartUpFailuresUseTheSystemBoxAndEndQuietly) {
    struct Case {
        bool backdropCreated;
        std::int32_t loadResult;
        std::vector<std::string> events;
    };
    // The messages are written out here instead of using the constants, which pins their wording.
    // The load results 100 and 2 must lead to the same message.
    const Case cases[] = {
        {false, 0, {"backdrop 1024x768", "error: Unable to initialize."}},
        {true,
         100,
         {"backdrop 1024x768", "load",
          "error: Unable to access setup data, SETUP.EXE may be corrupted."}},
        {true,
         2,
         {"backdrop 1024x768", "load",
          "error: Unable to access setup data, SETUP.EXE may be corrupted."}},
    };
    for (const Case &c : cases) {
        TempDir dir;
        InstallState state;
        SetupData data;
        ScriptedUi ui(state, data, dir);
        ui.backdropCreated = c.backdropCreated;
        ui.loadResult = c.loadResult;
        // A failed start still returns 0, and the terminated message is not asked.
        EXPECT_EQ(runInstaller(state, data, ui), 0);
        EXPECT_EQ(ui.events, c.events);
        EXPECT_FALSE(state.terminated);
    }
}

TEST(InstallerSequence, PreparesStateBeforeTheFirstDialog) {
    TempDir dir;
    InstallState state;
    SetupData data;
    class Inspecting : public ScriptedUi {
    public:
        using ScriptedUi::ScriptedUi;
        // The base class keeps its state reference private, so the test hands over a pointer of
        // its own, which must be set before the run.
        InstallState *watched = nullptr;
        // A snapshot taken as MAIN opens; looking at the state after the run could not show that
        // the values were ready in time.
        InstallState seen;
        DialogOutcome showDialog(InstallerDialog dialog) override {
            if (dialog == InstallerDialog::Main) {
                seen.setupDir = watched->setupDir;
                seen.okCancelLabels = watched->okCancelLabels;
                seen.yesNoLabels = watched->yesNoLabels;
                seen.backdropWindow = watched->backdropWindow;
            }
            return ScriptedUi::showDialog(dialog);
        }
    } ui(state, data, dir);
    ui.watched = &state;
    // Cancelling MAIN ends the run right after the snapshot.
    ui.mainDialog.result = 0;
    runInstaller(state, data, ui);
    // The directory part of the module name "C:\PKG\SETUP.EXE", with its closing backslash kept.
    EXPECT_EQ(ui.seen.setupDir, "C:\\PKG\\");
    EXPECT_EQ(ui.seen.okCancelLabels, (std::array<std::string, 2>{"OK", "Cancel"}));
    EXPECT_EQ(ui.seen.yesNoLabels, (std::array<std::string, 2>{"Yes", "No"}));
    EXPECT_EQ(ui.seen.backdropWindow, &state);
    // MAIN cancelled: the table released all the same.
    EXPECT_EQ(data.fileTable, nullptr);
}

TEST(InstallerSequence, RunQuestionUpperCasesTheMainProgramOnly) {
    SetupData data;
    data.texts[TEXT_RUN_QUESTION] = "Would you like to run";
    struct Case {
        const char *mainProgram;
        const char *question;
    };
    // The question text keeps its case while the whole program path is raised, directory included.
    // An empty name still leaves the space before the question mark.
    const Case cases[] = {
        {"hello.exe", "Would you like to run HELLO.EXE?"},
        {"Bin\\Tool.Exe", "Would you like to run BIN\\TOOL.EXE?"},
        {"", "Would you like to run ?"},
    };
    for (const Case &c : cases) {
        data.mainProgram = c.mainProgram;
        EXPECT_EQ(runQuestion(data), c.question);
    }
}

} // namespace
} // namespace orvanta
