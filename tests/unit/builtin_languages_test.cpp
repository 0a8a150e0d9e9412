/*
 * Checks the texts that the language files embedded in the packer supply. The files are read by
 * two routes: the raw bytes in EMBEDDED_LANGUAGE_FILES go through parseBuiltinLanguage, while
 * builtinLanguages and findBuiltinLanguage hand out parsed entries. builtinText then puts a
 * program name in place of {name}, and the result is measured and validated as it would be used.
 * The tests share no changing state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "format/codepage.h"
#include "install/entry_target.h"
#include "pack/builtin_languages.h"
#include "pack/manifest.h"
#include "pack/pack_error.h"
#include "pack/setup_block_writer.h"

namespace orvanta {
namespace {

// The languages the packer promises; each has its file.
const char *const PROMISED[] = {"en", "de", "fr", "es", "it", "nl", "pt-BR", "pt-PT", "sv",
                                "da", "nb", "fi", "pl", "cs", "ru", "ja",    "zh-CN"};

// Counts UTF-16 code units, not characters: one outside the basic plane is a surrogate pair and
// counts as two. A failed conversion is recorded as a test failure but does not stop the caller,
// which still gets a size.
std::size_t utf16Units(const std::string &utf8) {
    std::u16string wide;
    std::string problem;
    EXPECT_TRUE(utf8ToUtf16(utf8, wide, problem)) << problem;
    return wide.size();
}

TEST(BuiltinLanguages, EveryPromisedLanguageHasItsOwnFileAndId) {
    std::set<std::string> tags;
    std::set<int> ids;
    for (std::size_t i = 0; i < EMBEDDED_LANGUAGE_FILE_COUNT; ++i) {
        const EmbeddedFile &file = EMBEDDED_LANGUAGE_FILES[i];
        const BuiltinLanguage language =
            parseBuiltinLanguage(std::string(file.bytes, file.size), file.name);
        EXPECT_EQ(language.tag + ".toml", file.name) << "a file is named after its tag";
        // insert returns false in second when the id is already in the set, so a duplicate is
        // reported at the later of the two files.
        EXPECT_TRUE(ids.insert(language.langId).second) << file.name << ": langId taken twice";
        tags.insert(language.tag);
    }
    // The first check looks at the files, the second at the lookup. A file beyond the promised
    // ones passes, as only missing tags count.
    for (const char *tag : PROMISED) {
        EXPECT_EQ(tags.count(tag), 1u) << tag;
        EXPECT_NE(findBuiltinLanguage(tag), nullptr) << tag;
    }
    // Differs from "pt-BR" in case alone, so the lookup must be case-sensitive. An unknown tag
    // gives null, not English as a fallback.
    EXPECT_EQ(findBuiltinLanguage("PT-br"), nullptr);
    EXPECT_EQ(findBuiltinLanguage("xx"), nullptr);
}

// What a translator can break: an empty text, one over a length byte, one
// the block's code page cannot hold, a placeholder lost or a prefix that no
// longer joins what the installer appends to it.
TEST(BuiltinLanguages, EveryTextFitsItsSlotAndKeepsItsPlaceholders) {
    // The longest name still fits a title: the texts made from it must too,
    // up to what the name adds.
    const std::string name = "Name";
    for (const BuiltinLanguage &language : builtinLanguages()) {
        SCOPED_TRACE(language.tag);
        EXPECT_FALSE(language.checkedBy.empty());
        EXPECT_FALSE(language.englishName.empty());
        EXPECT_FALSE(language.nativeName.empty());
        // The low ten bits of a Windows language id are the primary language: 0x0409 gives 9,
        // while 0x0400 gives 0 and would fail.
        EXPECT_NE(language.langId & 0x3FF, 0) << "a primary language";
        for (int slot = 0; slot < TEXT_SLOT_COUNT; ++slot) {
            SCOPED_TRACE(textSlotKey(slot));
            const std::string &text = language.texts[slot];
            // Relies on the order of the slot constants: those up to and including
            // TEXT_DEFAULT_FOLDER must hold {name}, the later ones must not. A new slot has to go
            // on the matching side.
            const bool madeFromName = slot <= TEXT_DEFAULT_FOLDER;
            const std::size_t placeholder = text.find("{name}");
            EXPECT_EQ(placeholder != std::string::npos, madeFromName);
            if (madeFromName) {
                // Searching from one past the first hit shows that the placeholder stands there
                // just once.
                EXPECT_EQ(text.find("{name}", placeholder + 1), std::string::npos);
            }
            // The name has no brace, so one left over comes from the text itself, such as a
            // misspelt {nmae}.
            EXPECT_EQ(builtinText(text, name).find('{'), std::string::npos);
            EXPECT_FALSE(text.empty());
            const std::string made = builtinText(text, name);
            // With the four-letter name the limit is 255 - 4 = 251 units; "{name} Setup" becomes
            // "Name Setup", which is 10.
            EXPECT_LE(utf16Units(made), 255u - name.size());
            if (language.codePage == 1252) {
                std::string block;
                std::string problem;
                EXPECT_TRUE(utf8ToWindows1252(made, block, problem)) << problem;
                // Counted again in code page bytes, which differ from UTF-8: an e with an acute
                // accent takes two bytes there but one here.
                EXPECT_LE(block.size(), 255u - name.size());
            }
        }
        EXPECT_EQ(builtinText(language.texts[TEXT_TITLE], name), name);
        // An empty string means that no problem was found with the path.
        EXPECT_EQ(directoryPathProblem(builtinText(language.texts[TEXT_DEFAULT_DIRECTORY], name)),
                  "");
        EXPECT_EQ(programFolderProblem(builtinText(language.texts[TEXT_DEFAULT_FOLDER], name)), "");
        // The installer writes "<runQuestion> <PROGRAM.EXE>?" and "<diskPrompt><n>".
        const std::string &run = language.texts[TEXT_RUN_QUESTION];
        EXPECT_NE(run.back(), ' ');
        EXPECT_NE(run.back(), '?');
        // The full-width question mark takes three bytes in UTF-8, so the search starts three
        // bytes before the end.
        EXPECT_EQ(run.find("\xEF\xBC\x9F", run.size() - 3), std::string::npos) << "full-width ?";
        const unsigned char diskEnd =
            static_cast<unsigned char>(language.texts[TEXT_DISK_PROMPT].back());
        // The number follows directly, so "disk" would give "disk2" while "disk #" gives "disk
        // #2". The test for below 0x80 also rejects texts that end in a multi-byte character.
        EXPECT_TRUE(diskEnd < 0x80 && !std::isalnum(diskEnd))
            << "the number must not run into a word";
        for (int which = 0; which < REMOVAL_TEXT_COUNT; ++which) {
            SCOPED_TRACE(removalTextKey(which));
            const std::string &text = language.removalTexts[which];
            EXPECT_FALSE(text.empty());
            // These texts are measured as they stand, with no name put in, so the full 255 is
            // allowed.
            EXPECT_LE(utf16Units(text), 255u);
            if (language.codePage == 1252) {
                std::string block;
                std::string problem;
                EXPECT_TRUE(utf8ToWindows1252(text, block, problem)) << problem;
                EXPECT_LE(block.size(), 255u);
            }
        }
        // Both are followed by what was kept or why nothing was removed.
        for (const int which : {REMOVAL_KEPT, REMOVAL_REFUSED}) {
            const std::string &text = language.removalTexts[which];
            // Accepts the ASCII colon or the three-byte full-width one. The size test must come
            // first: on a shorter text size() - 3 would wrap round and compare would throw.
            const bool colon =
                text.back() == ':' ||
                (text.size() >= 3 && text.compare(text.size() - 3, 3, "\xEF\xBC\x9A") == 0);
            EXPECT_TRUE(colon) << removalTextKey(which) << " ends in a colon";
        }
    }
}

// Packages without a language pack byte for byte as before: English is the
// installer's own wording.
TEST(BuiltinLanguages, EnglishIsTheInstallersOwnWording) {
    const SetupTexts expected{
        "Demo",
        "Demo Setup",
        "C:\\Demo",
        "Demo",
        "OK",
        "Cancel",
        "Yes",
        "No",
        "Please enter the drive and directory where you would like this program to be "
        "installed. To accept the default drive and directory, simply press Enter.",
        "Do you wish to create a program folder?",
        "Do you want to run",
        "Please insert disk #",
        "That's not the correct disk, try again.",
        "The installation has terminated.",
        "Do you really want to cancel the installation?",
        "Setup",
        "Extracting Files...",
    };
    EXPECT_EQ(defaultTexts("Demo"), expected);
    EXPECT_STREQ(defaultUninstallText(UNINSTALL_QUESTION),
                 "Do you want to remove this program and everything it installed?");
    EXPECT_STREQ(defaultUninstallText(UNINSTALL_DONE), "The program was removed.");
    EXPECT_STREQ(defaultUninstallText(UNINSTALL_KEPT),
                 "The program was removed, but these files were kept:");
    EXPECT_STREQ(defaultUninstallText(UNINSTALL_REFUSED), "Nothing was removed:");
    // This entry has no default wording, and callers must expect null for it.
    EXPECT_EQ(defaultUninstallText(UNINSTALL_ID), nullptr);
    EXPECT_EQ(findBuiltinLanguage("en")->codePage, 1252);
}

TEST(BuiltinLanguages, NameGoesWhereThePlaceholderStands) {
    // The inserted name is not scanned again, so a {name} inside it stays as it is. Replacing from
    // the start each time would never end here.
    EXPECT_EQ(builtinText("{name} Setup", "A {name} B"), "A {name} B Setup");
    EXPECT_EQ(builtinText("C:\\{name}", ""), "C:\\");
    EXPECT_EQ(builtinText("plain", "X"), "plain");
    EXPECT_EQ(builtinText("{name}{name}", "ab"), "abab");
}

// A file with a key missing or misspelt is refused with its name and key.
TEST(BuiltinLanguages, AFileThatDoesNotHoldTogetherIsRefused) {
    // Each case makes one edit to a copy of this valid file, so the expected problem stems from
    // that edit alone.
    const EmbeddedFile &file = EMBEDDED_LANGUAGE_FILES[0];
    const std::string good(file.bytes, file.size);
    struct Case {
        const char *from;
        const char *to;
        const char *problem;
    };
    // Some edits use the comment sign of TOML: "#done =" hides the whole key, and "langId = 1033"
    // becomes "langId = "x" #1033", which leaves a string where a number belongs.
    const Case cases[] = {
        {"wrongDisk =", "wrongDsik =", "texts.wrongDsik is not a key of this file"},
        {"done =", "#done =", "uninstall.done is missing"},
        {"codePage =", "codepage =", "language.codepage is not a key of this file"},
        {"[uninstall]", "[uninstal]", "uninstal is not a key of this file"},
        {"langId = ", "langId = \"x\" #", "language.langId must be a number"},
        {"title = \"{name}\"", "title = 1", "texts.title must be a string"},
    };
    for (const Case &c : cases) {
        std::string text = good;
        const std::size_t at = text.find(c.from);
        // Must stop the test here, since replace throws when given npos as its position. It fails
        // when the file no longer contains the text to be edited.
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, std::string(c.from).size(), c.to);
        try {
            parseBuiltinLanguage(text, "xx.toml");
            // Reached only when the parser did not throw.
            ADD_FAILURE() << c.to << ": accepted";
        } catch (const EPackError &e) {
            // Looks for the file name and problem anywhere in the message, so wording around them
            // may change.
            EXPECT_NE(std::string(e.what()).find(std::string("xx.toml: ") + c.problem),
                      std::string::npos)
                << e.what();
        }
    }
}

} // namespace
} // namespace orvanta
