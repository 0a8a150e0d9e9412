/*
 * Parses the language files embedded in the tool and serves their texts. parseBuiltinLanguage
 * accepts a file only if it has exactly the expected keys with the right types, and throws
 * otherwise. builtinLanguages runs it over all embedded files on its first call and keeps the
 * sorted result, which the lookup functions below search. builtinText then puts a package's name
 * into a text.
 */
#include "pack/builtin_languages.h"

#include <algorithm>

#include <toml++/toml.h>

#include "pack/pack_error.h"
#include "pack/setup_block_writer.h"

namespace orvanta {

namespace {

// This array and the next share the RemovalText index, so a new message needs its entry at the
// same position in both: REMOVAL_DONE gives "done" here and UNINSTALL_DONE there.
const char *const REMOVAL_KEYS[REMOVAL_TEXT_COUNT] = {"question", "done", "kept", "refused"};
const int REMOVAL_UNINSTALL_TEXTS[REMOVAL_TEXT_COUNT] = {UNINSTALL_QUESTION, UNINSTALL_DONE,
                                                         UNINSTALL_KEPT, UNINSTALL_REFUSED};

constexpr const char *NAME_PLACEHOLDER = "{name}";

[[noreturn]] void fail(const std::string &shownName, const std::string &problem) {
    throw EPackError(shownName + ": " + problem);
}

const toml::table &table(const toml::table &root, const char *key, const std::string &shownName) {
    const toml::table *found = root[key].as_table();
    if (!found)
        fail(shownName, std::string("needs the table [") + key + "]");
    return *found;
}

std::string string(const toml::table &from, const std::string &key, const std::string &shown,
                   const std::string &shownName) {
    // An absent key gives an empty value, so a missing string and one of another type end in the
    // same message.
    const std::optional<std::string> value = from[key].value<std::string>();
    if (!value || from[key].type() != toml::node_type::string)
        fail(shownName, shown + " must be a string");
    return *value;
}

std::uint16_t number(const toml::table &from, const char *key, const std::string &shownName) {
    const toml::node *node = from.get(key);
    const auto *value = node ? node->as_integer() : nullptr;
    // The range is tested on the 64-bit TOML integer, before the cast could cut it: 65537 would
    // otherwise arrive as 1. Zero and non-integers are refused too.
    if (!value || value->get() < 1 || value->get() > 0xFFFF)
        fail(shownName, std::string("language.") + key + " must be a number from 1 to 65535");
    return static_cast<std::uint16_t>(value->get());
}

// Every key of the table is one of known, and every one of them is there.
void checkKeys(const toml::table &from, const std::vector<std::string> &known,
               const std::string &prefix, const std::string &shownName) {
    // Unknown keys are looked for before missing ones, so a misspelt "langid" is reported under
    // its own name and not as a missing "langId".
    for (auto &&[key, node] : from)
        if (std::find(known.begin(), known.end(), std::string(key.str())) == known.end())
            fail(shownName, prefix + std::string(key.str()) + " is not a key of this file");
    for (const std::string &key : known)
        if (!from.get(key))
            fail(shownName, prefix + key + " is missing");
}

} // namespace

const char *removalTextKey(int text) {
    return text >= 0 && text < REMOVAL_TEXT_COUNT ? REMOVAL_KEYS[text] : "";
}

// An index out of range gives -1, which matches no text when a caller compares it with indexes
// counted from 0.
int removalUninstallText(int text) {
    return text >= 0 && text < REMOVAL_TEXT_COUNT ? REMOVAL_UNINSTALL_TEXTS[text] : -1;
}

BuiltinLanguage parseBuiltinLanguage(const std::string &text, const std::string &shownName) {
    toml::table root;
    try {
        root = toml::parse(text, shownName);
    } catch (const toml::parse_error &e) {
        fail(shownName, std::string(e.description()));
    }
    // This only proves that the three names are there; table() checks below that each of them is a
    // table.
    checkKeys(root, {"language", "texts", "uninstall"}, "", shownName);
    BuiltinLanguage language;
    const toml::table &about = table(root, "language", shownName);
    checkKeys(about, {"tag", "englishName", "nativeName", "langId", "codePage", "checkedBy"},
              "language.", shownName);
    language.tag = string(about, "tag", "language.tag", shownName);
    language.englishName = string(about, "englishName", "language.englishName", shownName);
    language.nativeName = string(about, "nativeName", "language.nativeName", shownName);
    language.langId = number(about, "langId", shownName);
    language.codePage = number(about, "codePage", shownName);
    language.checkedBy = string(about, "checkedBy", "language.checkedBy", shownName);

    const toml::table &texts = table(root, "texts", shownName);
    std::vector<std::string> slotKeys;
    for (int slot = 0; slot < TEXT_SLOT_COUNT; ++slot)
        slotKeys.push_back(textSlotKey(slot));
    checkKeys(texts, slotKeys, "texts.", shownName);
    for (int slot = 0; slot < TEXT_SLOT_COUNT; ++slot)
        language.texts[slot] =
            string(texts, slotKeys[static_cast<std::size_t>(slot)],
                   "texts." + slotKeys[static_cast<std::size_t>(slot)], shownName);

    const toml::table &removal = table(root, "uninstall", shownName);
    checkKeys(removal, std::vector<std::string>(REMOVAL_KEYS, REMOVAL_KEYS + REMOVAL_TEXT_COUNT),
              "uninstall.", shownName);
    for (int which = 0; which < REMOVAL_TEXT_COUNT; ++which)
        language.removalTexts[which] =
            string(removal, REMOVAL_KEYS[which], std::string("uninstall.") + REMOVAL_KEYS[which],
                   shownName);
    return language;
}

const std::vector<BuiltinLanguage> &builtinLanguages() {
    // A static local is initialised once, on the first call. If a file throws, it stays
    // uninitialised and the next call tries again. The vector is const afterwards, so pointers to
    // its elements stay valid until the program ends.
    static const std::vector<BuiltinLanguage> languages = [] {
        std::vector<BuiltinLanguage> read;
        for (std::size_t i = 0; i < EMBEDDED_LANGUAGE_FILE_COUNT; ++i) {
            const EmbeddedFile &file = EMBEDDED_LANGUAGE_FILES[i];
            // The text is built from the stored size, so the bytes need no terminating zero.
            read.push_back(parseBuiltinLanguage(std::string(file.bytes, file.size),
                                                std::string("resources/languages/") + file.name));
        }
        std::sort(read.begin(), read.end(),
                  [](const auto &a, const auto &b) { return a.tag < b.tag; });
        return read;
    }();
    return languages;
}

// Compares tags exactly. The pointer refers to the static list and must not be freed.
const BuiltinLanguage *findBuiltinLanguage(const std::string &tag) {
    for (const BuiltinLanguage &language : builtinLanguages())
        if (language.tag == tag)
            return &language;
    return nullptr;
}

std::vector<std::string> builtinLanguageTags() {
    std::vector<std::string> tags;
    for (const BuiltinLanguage &language : builtinLanguages())
        tags.push_back(language.tag);
    return tags;
}

// The search runs over templateText alone, so a package name that itself holds "{name}" is not
// expanded again. With "Install {name}?" and "Demo", found is 8, "Install " and "Demo" are
// appended, at becomes 14, and the next round adds "?".
std::string builtinText(const std::string &templateText, const std::string &packageName) {
    std::string out;
    std::size_t at = 0;
    for (;;) {
        const std::size_t found = templateText.find(NAME_PLACEHOLDER, at);
        // On the last round found is npos and the count becomes huge; append stops at the end of
        // the text.
        out.append(templateText, at, found - at);
        if (found == std::string::npos)
            return out;
        out += packageName;
        at = found + std::char_traits<char>::length(NAME_PLACEHOLDER);
    }
}

} // namespace orvanta
