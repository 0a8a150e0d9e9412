#pragma once
// The questions the engine and the installer put to whoever runs them, each
// with its kind and data, so that an answerer knows which one it is without
// reading the text. The package words them; questionText gives its wording.

#include <cstdint>
#include <string>

#include "format/language_record.h"
#include "format/setup_data.h"

namespace orvanta {

enum class QuestionKind {
    DiskPrompt,    // a volume cannot be opened: OK tries again, Cancel stops the run
    WrongDisk,     // the volume tried is missing or not the package's (OK only)
    Cancel,        // the user asked to cancel: Yes cancels
    RunProgram,    // run the installed main program? Yes runs it
    Terminated,    // the installation ended unfinished (OK only)
    ProgramFolder, // make the program folder? Yes makes it
};

// How many buttons the question shows.
enum class Buttons { One, Two };

// The label set the buttons take their labels from.
enum class LabelSet { OkCancel, YesNo };

struct Question {
    QuestionKind kind = QuestionKind::Terminated;
    // DiskPrompt, WrongDisk: the volume looked for.
    std::int32_t volume = 0;
    // DiskPrompt, WrongDisk: the volume is there but its length or content is
    // not the one the package's integrity record gives.
    bool volumeDiffers = false;
    // RunProgram: the main program's name as the package gives it.
    std::string programName;

    bool operator==(const Question &other) const {
        return kind == other.kind && volume == other.volume &&
               volumeDiffers == other.volumeDiffers && programName == other.programName;
    }
};

Question diskPrompt(std::int32_t volume, bool volumeDiffers);
Question wrongDisk(std::int32_t volume, bool volumeDiffers);
Question cancelQuestion();
Question runProgramQuestion(const std::string &programName);
Question terminatedMessage();
Question programFolderQuestion();

Buttons buttonsOf(QuestionKind kind);
LabelSet labelSetOf(QuestionKind kind);
// 1 or 2.
int buttonCount(Buttons buttons);

// The package's wording (Windows-1252): the disk prompt is text slot 11
// followed by the number, the run question text slot 10, a blank, the
// program's name in capitals and "?"; the others are their text slot.
std::string questionText(const Question &question, const SetupData &data);
// The same wording from a language set, in UTF-16. programName is the name
// to put in the run question, already in capitals and in UTF-16.
std::u16string questionText(const Question &question, const LanguageSet &set,
                            const std::u16string &programName);

const char *kindName(QuestionKind kind);

} // namespace orvanta
