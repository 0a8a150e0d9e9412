/*
 * Pins the words, buttons and label set that belong to each question a setup run can ask. A
 * question is built by a small factory function, then worded from a table of text slots, either
 * the 8-bit texts of SetupData or the UTF-16 texts of a LanguageSet. Buttons and labels depend on
 * the question's kind alone, so the language test checks just the words.
 */
#include "install/question.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

// Every kind is worded from its text slot, with its buttons and label set;
// the hosts show these words.
TEST(QuestionTest, EachKindHasItsWordingButtonsAndLabels) {
    SetupData data;
    // The disk number is appended with no space between, so a slot that wants one must end in it,
    // as the Russian prompt below does. The run question adds its own space, the upper-cased name
    // and a question mark: "Run" becomes "Run HELLO.EXE?".
    data.texts[TEXT_DISK_PROMPT] = "Please insert disk #";
    data.texts[TEXT_WRONG_DISK] = "That's not the correct disk, try again.";
    data.texts[TEXT_CANCEL_QUESTION] = "Cancel the installation?";
    data.texts[TEXT_RUN_QUESTION] = "Run";
    data.texts[TEXT_TERMINATED] = "Installation terminated.";
    data.texts[TEXT_FOLDER_QUESTION] = "Make a program folder?";
    const struct {
        Question question;
        const char *text;
        Buttons buttons;
        LabelSet labels;
    } cases[] = {
        {diskPrompt(3, false), "Please insert disk #3", Buttons::Two, LabelSet::OkCancel},
        {diskPrompt(12, true), "Please insert disk #12", Buttons::Two, LabelSet::OkCancel},
        {wrongDisk(2, true), "That's not the correct disk, try again.", Buttons::One,
         LabelSet::OkCancel},
        {cancelQuestion(), "Cancel the installation?", Buttons::Two, LabelSet::YesNo},
        {runProgramQuestion("hello.exe"), "Run HELLO.EXE?", Buttons::Two, LabelSet::YesNo},
        {terminatedMessage(), "Installation terminated.", Buttons::One, LabelSet::OkCancel},
        {programFolderQuestion(), "Make a program folder?", Buttons::Two, LabelSet::YesNo},
    };
    // The second argument of diskPrompt differs between the two disk cases, and the wording is the
    // same for both values.
    for (const auto &c : cases) {
        SCOPED_TRACE(kindName(c.question.kind));
        EXPECT_EQ(questionText(c.question, data), c.text);
        EXPECT_EQ(buttonsOf(c.question.kind), c.buttons);
        EXPECT_EQ(labelSetOf(c.question.kind), c.labels);
    }
    EXPECT_EQ(buttonCount(Buttons::One), 1);
    EXPECT_EQ(buttonCount(Buttons::Two), 2);
}

// A language set words every kind from its own slots, in UTF-16, with the
// number and the program's name added as the block's wording adds them.
TEST(QuestionTest, ASetWordsEachKindInUtf16) {
    LanguageSet set;
    set.texts[TEXT_DISK_PROMPT] = u"Вставьте диск № ";
    set.texts[TEXT_WRONG_DISK] = u"Это не тот диск.";
    set.texts[TEXT_CANCEL_QUESTION] = u"Отменить установку?";
    set.texts[TEXT_RUN_QUESTION] = u"Запустить программу";
    set.texts[TEXT_TERMINATED] = u"Установка прервана.";
    set.texts[TEXT_FOLDER_QUESTION] = u"Создать папку программы?";
    const struct {
        Question question;
        const char16_t *text;
    } cases[] = {
        {diskPrompt(3, false), u"Вставьте диск № 3"},
        {diskPrompt(12, true), u"Вставьте диск № 12"},
        {wrongDisk(2, true), u"Это не тот диск."},
        {cancelQuestion(), u"Отменить установку?"},
        {runProgramQuestion("hello.exe"), u"Запустить программу HÉLLO.EXE?"},
        {terminatedMessage(), u"Установка прервана."},
        {programFolderQuestion(), u"Создать папку программы?"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(kindName(c.question.kind));
        // The program name arrives here already in UTF-16 and is used as given. It differs on
        // purpose from the question's own "hello.exe", so a text built from the wrong one would
        // fail; the kinds that name no program ignore it.
        EXPECT_EQ(questionText(c.question, set, u"HÉLLO.EXE"), c.text);
    }
}

} // namespace
} // namespace orvanta
