#pragma once
// The texts pack knows in each language: one TOML file per language in
// resources/languages/, built into the tool. A file names its language (tag,
// Windows language id, ANSI code page, who checked it) and gives every text
// slot and the removal's four messages; "{name}" in a text stands for the
// package's name.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "format/setup_data.h"

namespace orvanta {

// The removal's messages, in the order of their manifest keys.
enum RemovalText {
    REMOVAL_QUESTION,
    REMOVAL_DONE,
    REMOVAL_KEPT,
    REMOVAL_REFUSED,
    REMOVAL_TEXT_COUNT
};

// "question", "done", "kept", "refused"; the same keys as in [uninstall].
const char *removalTextKey(int text);
// The uninstall record's string that each removal message fills.
int removalUninstallText(int text);

struct BuiltinLanguage {
    std::string tag;            // "de", "pt-BR"
    std::string englishName;    // "German"
    std::string nativeName;     // "Deutsch"
    std::uint16_t langId = 0;   // primary language, and a sublanguage (0: the language alone)
    std::uint16_t codePage = 0; // the ANSI code page of a Windows in this language
    std::string checkedBy;
    // UTF-8, with "{name}" where the package's name goes.
    std::string texts[TEXT_SLOT_COUNT];
    std::string removalTexts[REMOVAL_TEXT_COUNT];
};

// Every built-in language, in the order of their tags. The files are read
// once; a file that does not hold together is a fault of the build, and the
// unit tests check every one.
const std::vector<BuiltinLanguage> &builtinLanguages();
// nullptr when no built-in language has that tag (case matters: "pt-BR").
const BuiltinLanguage *findBuiltinLanguage(const std::string &tag);
// The tags, for "did you mean" and messages.
std::vector<std::string> builtinLanguageTags();

// The language's texts for a package of that name, UTF-8.
std::string builtinText(const std::string &templateText, const std::string &packageName);

// One embedded file: its name and bytes (generated at build time).
struct EmbeddedFile {
    const char *name;
    const char *bytes;
    std::size_t size;
};
extern const EmbeddedFile EMBEDDED_LANGUAGE_FILES[];
extern const std::size_t EMBEDDED_LANGUAGE_FILE_COUNT;

// Reads one language file; throws EPackError "<shownName>: <problem>" when
// it lacks a key or a text, or holds one it does not know.
BuiltinLanguage parseBuiltinLanguage(const std::string &text, const std::string &shownName);

} // namespace orvanta
