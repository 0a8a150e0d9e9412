/*
 * Makes the questions put to whoever runs the setup and tells how each one is shown. A maker
 * function sets the kind and only the data that kind needs, leaving the other fields at their
 * defaults, so two questions of one kind compare equal when that data does. The kind alone then
 * selects the buttons, the label set and the text slot. The switches have no default branch, which
 * lets a compiler that checks enumerations point out each place where a new kind must be handled.
 */
#include "install/question.h"

#include "platform/platform.h"

namespace orvanta {

Question diskPrompt(std::int32_t volume, bool volumeDiffers) {
    Question question;
    question.kind = QuestionKind::DiskPrompt;
    question.volume = volume;
    question.volumeDiffers = volumeDiffers;
    return question;
}

// Built from diskPrompt so that both kinds carry the volume data the same way; only the kind is
// replaced.
Question wrongDisk(std::int32_t volume, bool volumeDiffers) {
    Question question = diskPrompt(volume, volumeDiffers);
    question.kind = QuestionKind::WrongDisk;
    return question;
}

Question cancelQuestion() {
    Question question;
    question.kind = QuestionKind::Cancel;
    return question;
}

Question runProgramQuestion(const std::string &programName) {
    Question question;
    question.kind = QuestionKind::RunProgram;
    question.programName = programName;
    return question;
}

Question terminatedMessage() {
    Question question;
    question.kind = QuestionKind::Terminated;
    return question;
}

Question programFolderQuestion() {
    Question question;
    question.kind = QuestionKind::ProgramFolder;
    return question;
}

Buttons buttonsOf(QuestionKind kind) {
    switch (kind) {
    case QuestionKind::WrongDisk:
    case QuestionKind::Terminated:
        return Buttons::One;
    case QuestionKind::DiskPrompt:
    case QuestionKind::Cancel:
    case QuestionKind::RunProgram:
    case QuestionKind::ProgramFolder:
        break;
    }
    return Buttons::Two;
}

// The label set does not follow from the button count: WrongDisk and Terminated show one button,
// yet take its label from the OkCancel pair.
LabelSet labelSetOf(QuestionKind kind) {
    switch (kind) {
    case QuestionKind::DiskPrompt:
    case QuestionKind::WrongDisk:
    case QuestionKind::Terminated:
        return LabelSet::OkCancel;
    case QuestionKind::Cancel:
    case QuestionKind::RunProgram:
    case QuestionKind::ProgramFolder:
        break;
    }
    return LabelSet::YesNo;
}

int buttonCount(Buttons buttons) {
    return buttons == Buttons::One ? 1 : 2;
}

std::string questionText(const Question &question, const SetupData &data) {
    switch (question.kind) {
    case QuestionKind::DiskPrompt:
        // The number follows the slot's text directly, so any blank between them has to come from
        // the text itself; volume 2 simply appends "2".
        return data.text(TEXT_DISK_PROMPT) + std::to_string(question.volume);
    case QuestionKind::WrongDisk:
        return data.text(TEXT_WRONG_DISK);
    case QuestionKind::Cancel:
        return data.text(TEXT_CANCEL_QUESTION);
    case QuestionKind::RunProgram:
        return data.text(TEXT_RUN_QUESTION) + " " + platform::upperCaseAnsi(question.programName) +
               "?";
    case QuestionKind::Terminated:
        return data.text(TEXT_TERMINATED);
    case QuestionKind::ProgramFolder:
        return data.text(TEXT_FOLDER_QUESTION);
    }
    return {};
}

std::u16string questionText(const Question &question, const LanguageSet &set,
                            const std::u16string &programName) {
    // The run question takes its name from programName, not from question.programName, which is
    // the package's own spelling.
    switch (question.kind) {
    case QuestionKind::DiskPrompt: {
        std::u16string text = set.texts[TEXT_DISK_PROMPT];
        // std::to_string yields plain ASCII characters, whose codes are the same in UTF-16, so
        // widening each one is enough.
        for (const char digit : std::to_string(question.volume))
            text += static_cast<char16_t>(digit);
        return text;
    }
    case QuestionKind::RunProgram:
        return set.texts[TEXT_RUN_QUESTION] + u" " + programName + u"?";
    case QuestionKind::WrongDisk:
        return set.texts[TEXT_WRONG_DISK];
    case QuestionKind::Cancel:
        return set.texts[TEXT_CANCEL_QUESTION];
    case QuestionKind::Terminated:
        return set.texts[TEXT_TERMINATED];
    case QuestionKind::ProgramFolder:
        return set.texts[TEXT_FOLDER_QUESTION];
    }
    return {};
}

const char *kindName(QuestionKind kind) {
    switch (kind) {
    case QuestionKind::DiskPrompt:
        return "disk prompt";
    case QuestionKind::WrongDisk:
        return "wrong disk";
    case QuestionKind::Cancel:
        return "cancel";
    case QuestionKind::RunProgram:
        return "run program";
    case QuestionKind::Terminated:
        return "terminated";
    case QuestionKind::ProgramFolder:
        return "program folder";
    }
    return "";
}

} // namespace orvanta
