// orvanta list PKG [--json]: the header, texts and file table of a package;
// orvanta list UNINSTALL.LOG [--json]: what an uninstall log records.

#include <cstdio>
#include <memory>

#include "cli/command.h"
#include "cli/package_support.h"
#include "format/codepage.h"
#include "install/uninstall_log.h"
#include "pack/builtin_languages.h"
#include "pack/setup_block_writer.h"
#include "package/package_check.h"
#include "platform/platform.h"

namespace orvanta::cli {

namespace {

// Lists either a package or an uninstall log, as text or as JSON, and decides between the two by
// the file's first bytes. runList tries the log reader first; if that declines, it loads the setup
// block with its language record, looks for a certificate table and hands all of it to printJson
// or printText. The two printers walk the same data, and each has its own helpers for the
// uninstall and language records. Those records carry a state that must be looked at before their
// contents are used.
struct ListArguments {
    std::string package;
    bool json = false;
};

// The parts are joined with a backslash and then converted to UTF-8: "bin" and "a.exe" give
// "bin\a.exe", and a file without a subfolder gives its name alone.
std::string targetOf(const LibRec &row) {
    return windows1252ToUtf8(row.subdir.empty() ? row.name : row.subdir + "\\" + row.name);
}

// Whether SETUP.EXE carries an Authenticode certificate table; whether the
// signature is valid is for the signer's own tools to say.
struct Signature {
    // When false, size is 0 as well.
    bool present = false;
    std::uint32_t size = 0;
};

// Reads the layout from the file on disk and counts a certificate table only when it reaches
// exactly to the end of the file, which is why the file size is needed too.
Signature signatureOf(const std::string &setupPath) {
    std::uint64_t fileSize = 0;
    const PeLayout layout = readFileLayout(setupPath, fileSize);
    Signature signature;
    signature.present = certificateTableEndsFile(layout, fileSize);
    signature.size = signature.present ? layout.certificateSize : 0;
    return signature;
}

// The uninstall record as a JSON value: null without one.
std::string uninstallJson(const UninstallRecord &record) {
    // Every state but Present returns here, so the texts below are read from a complete record
    // only. A newer record gives its version without any texts, which is how a script can tell it
    // from a present one.
    switch (record.state) {
    case UninstallRecordState::Absent:
        return "null";
    case UninstallRecordState::Damaged:
        return "{\"damaged\": " + jsonString(record.problem) + "}";
    case UninstallRecordState::NewerVersion:
        return "{\"recordVersion\": " + std::to_string(record.version) + "}";
    case UninstallRecordState::Present:
        break;
    }
    std::string out = "{\"recordVersion\": " + std::to_string(record.version);
    // Each text can start with a comma because recordVersion always comes before it.
    for (int which = 0; which < UNINSTALL_TEXT_COUNT; ++which)
        out += std::string(", ") + jsonString(uninstallTextKey(which)) + ": " +
               jsonString(windows1252ToUtf8(record.text(which)));
    return out + "}";
}

// The text counterpart of uninstallJson, with the same four states. An absent record prints
// nothing here, while the JSON says null.
void printUninstall(const UninstallRecord &record) {
    switch (record.state) {
    case UninstallRecordState::Absent:
        return;
    case UninstallRecordState::Damaged:
        std::printf("uninstall         damaged (%s)\n", record.problem);
        return;
    case UninstallRecordState::NewerVersion:
        std::printf("uninstall         a record of version %u, newer than this tool reads\n",
                    record.version);
        return;
    case UninstallRecordState::Present:
        break;
    }
    std::printf("uninstall\n");
    for (int which = 0; which < UNINSTALL_TEXT_COUNT; ++which)
        std::printf("  %-15s %s\n", uninstallTextKey(which),
                    printable(windows1252ToUtf8(record.text(which))).c_str());
}

// The key of each text of a language set: the slot's, then the removal's.
std::string languageTextKey(int text) {
    // The texts are numbered through both groups, so index TEXT_SLOT_COUNT is the removal's text
    // 0. Callers must stay below LANGUAGE_TEXT_COUNT.
    return text < TEXT_SLOT_COUNT ? textSlotKey(text) : removalTextKey(text - TEXT_SLOT_COUNT);
}

std::string hexId(std::uint16_t id) {
    // "0x", four digits and the terminator take 7 bytes, and a 16-bit id never needs more than
    // four digits. 1033 becomes 0x0409.
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(id));
    return text;
}

// The language record as a JSON value: null without one.
std::string languagesJson(const LanguageRecord &record) {
    // As with the uninstall record, only Present goes on to the sets; the other states return a
    // value of their own, so the caller always gets valid JSON to place after the key.
    switch (record.state) {
    case LanguageRecordState::Absent:
        return "null";
    case LanguageRecordState::Damaged:
        return "{\"damaged\": " + jsonString(record.problem) + "}";
    case LanguageRecordState::NewerVersion:
        return "{\"recordVersion\": " + std::to_string(record.version) + "}";
    case LanguageRecordState::Present:
        break;
    }
    std::string out = "{\"recordVersion\": " + std::to_string(record.version) + ", \"sets\": [";
    for (std::size_t i = 0; i < record.sets.size(); ++i) {
        const LanguageSet &set = record.sets[i];
        // The comma goes before every set but the first, so no trailing comma is left. langId is a
        // decimal number here, as JSON has no hexadecimal ones; the text listing shows it in
        // hexadecimal.
        out += std::string(i ? "," : "") + "\n    {\"tag\": " + jsonString(set.tag) +
               ", \"langId\": " + std::to_string(set.langId) +
               ", \"codePage\": " + std::to_string(set.codePage) + ", \"texts\": {";
        // Writes all texts, the empty ones included, so every set has the same keys. These texts
        // are UTF-16, unlike the block's own, which are Windows-1252.
        for (int text = 0; text < LANGUAGE_TEXT_COUNT; ++text)
            out += std::string(text ? ", " : "") + jsonString(languageTextKey(text)) + ": " +
                   jsonString(utf16ToUtf8(set.texts[text]));
        out += "}}";
    }
    return out + "]}";
}

// Unlike printUninstall, this prints a line for an absent record as well.
void printLanguages(const LanguageRecord &record) {
    switch (record.state) {
    case LanguageRecordState::Absent:
        std::printf("languages         none (the block's texts alone)\n");
        return;
    case LanguageRecordState::Damaged:
        std::printf("languages         damaged (%s)\n", record.problem);
        return;
    case LanguageRecordState::NewerVersion:
        std::printf("languages         a record of version %u, newer than this tool reads\n",
                    record.version);
        return;
    case LanguageRecordState::Present:
        break;
    }
    std::printf("languages (%zu; the first is the block's own)\n", record.sets.size());
    for (const LanguageSet &set : record.sets) {
        std::printf("  %-8s LANGID %s, code page %u\n", printable(set.tag).c_str(),
                    hexId(set.langId).c_str(), static_cast<unsigned>(set.codePage));
        // Empty texts are skipped here, whereas languagesJson writes them.
        for (int text = 0; text < LANGUAGE_TEXT_COUNT; ++text)
            if (!set.texts[text].empty())
                std::printf("    %-16s %s\n", languageTextKey(text).c_str(),
                            printable(utf16ToUtf8(set.texts[text])).c_str());
    }
}

// Prints the object piece by piece, so the commas and brackets in the format strings must stay in
// step with the order of the calls. Strings go through jsonString for their quotes and escapes,
// after conversion to UTF-8 where they come from the block.
void printJson(const SetupData &data, const LanguageRecord &languages, const Signature &signature) {
    std::printf("{\n");
    std::printf("  \"signed\": %s,\n", signature.present ? "true" : "false");
    std::printf("  \"gradientTop\": %s,\n", jsonString(colorText(data.gradientTop)).c_str());
    std::printf("  \"gradientBottom\": %s,\n", jsonString(colorText(data.gradientBottom)).c_str());
    std::printf("  \"titleColor\": %s,\n", jsonString(colorText(data.titleColor)).c_str());
    std::printf("  \"totalSize\": %u,\n", data.totalSize);
    std::printf("  \"volumeCount\": %u,\n", static_cast<unsigned>(data.volumeCount));
    std::printf("  \"mainProgram\": %s,\n",
                jsonString(windows1252ToUtf8(data.mainProgram)).c_str());
    const std::string date = dosDateTimeText(data.setupFileDate);
    // An empty date becomes a bare null instead of an empty string. The temporary string behind
    // c_str() lives until the printf call is over.
    std::printf("  \"setupFileDate\": %s,\n", date.empty() ? "null" : jsonString(date).c_str());
    std::printf("  \"texts\": {\n");
    // The number of slots is fixed, so the comma follows each entry except the last.
    for (int slot = 0; slot < TEXT_SLOT_COUNT; ++slot)
        std::printf("    %s: %s%s\n", jsonString(textSlotKey(slot)).c_str(),
                    jsonString(windows1252ToUtf8(data.text(slot))).c_str(),
                    slot + 1 < TEXT_SLOT_COUNT ? "," : "");
    std::printf("  },\n");
    std::printf("  \"uninstall\": %s,\n", uninstallJson(data.uninstall).c_str());
    std::printf("  \"languages\": %s,\n", languagesJson(languages).c_str());
    std::printf("  \"files\": [");
    // Holds pointers to the rows in data rather than copies, so data must stay alive and unchanged
    // while they are used.
    const auto rows = rowsInBlockOrder(data);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const LibRec &row = *rows[i];
        std::printf("%s\n    {\"subdir\": %s, \"name\": %s, \"offset\": %u, \"size\": %u, "
                    "\"overwrite\": %s}",
                    i ? "," : "", jsonString(windows1252ToUtf8(row.subdir)).c_str(),
                    jsonString(windows1252ToUtf8(row.name)).c_str(), row.offset, row.size,
                    row.overwrite ? "true" : "false");
    }
    // With no rows the bracket closes at once and gives "files": []; otherwise it goes on a line
    // of its own.
    std::printf("%s]\n}\n", rows.empty() ? "" : "\n  ");
}

// shownPath is the path as the user typed it, not the resolved one. Names and texts out of the
// package go through printable before they reach the terminal.
void printText(const SetupData &data, const LanguageRecord &languages, const std::string &shownPath,
               const Signature &signature) {
    std::printf("%s\n", printable(shownPath).c_str());
    if (signature.present)
        std::printf("  signature       yes (a certificate table of %u bytes; not verified)\n",
                    signature.size);
    else
        std::printf("  signature       none\n");
    std::printf("  totalSize       %u bytes\n", data.totalSize);
    std::printf("  volumeCount     %u\n", static_cast<unsigned>(data.volumeCount));
    std::printf("  mainProgram     %s\n", printable(windows1252ToUtf8(data.mainProgram)).c_str());
    std::printf("  gradientTop     %s\n", colorText(data.gradientTop).c_str());
    std::printf("  gradientBottom  %s\n", colorText(data.gradientBottom).c_str());
    std::printf("  titleColor      %s\n", colorText(data.titleColor).c_str());
    const std::string date = dosDateTimeText(data.setupFileDate);
    std::printf("  date            %s\n", date.empty() ? "(none)" : date.c_str());
    std::printf("texts\n");
    // The slot number is printed beside its key, counted from 0.
    for (int slot = 0; slot < TEXT_SLOT_COUNT; ++slot)
        std::printf("  %2d %-16s %s\n", slot, textSlotKey(slot),
                    printable(windows1252ToUtf8(data.text(slot))).c_str());
    printUninstall(data.uninstall);
    printLanguages(languages);
    const auto rows = rowsInBlockOrder(data);
    std::printf("files (%zu, in block order)\n", rows.size());
    std::printf("  %10s %10s  %-9s  %s\n", "offset", "size", "overwrite", "target");
    for (const LibRec *row : rows)
        std::printf("  %10u %10u  %-9s  %s\n", row->offset, row->size,
                    row->overwrite ? "yes" : "no", printable(targetOf(*row)).c_str());
}

// The whole file when it begins as an uninstall log does; false for any
// other file (a package, as a rule), which is then listed as one.
bool readUninstallLogText(const std::string &path, std::string &text) {
    // An open that fails returns false too, so the file is then tried as a package and the error
    // comes from that path.
    platform::FileHandle file = platform::INVALID_FILE;
    if (platform::openFile(path, platform::Access::Read, platform::Share::ReadWrite,
                           platform::Disposition::OpenExisting, file) != 0)
        return false;
    std::uint64_t size = 0;
    // Sized to the header without its terminator, so the comparison covers exactly the characters
    // a log starts with.
    std::string header(std::char_traits<char>::length(UNINSTALL_LOG_HEADER), '\0');
    std::uint32_t got = 0;
    // The chain stops at the first failure. A file shorter than the header gives a smaller got and
    // is no log.
    bool isLog = platform::fileSize(file, size) == 0 &&
                 platform::readFile(file, header.data(), static_cast<std::uint32_t>(header.size()),
                                    got) == 0 &&
                 got == header.size() && header == UNINSTALL_LOG_HEADER;
    // Checked before the text is allocated, so a huge file that merely starts like a log doesn't
    // claim its size in memory. The handle is closed by hand because the throw skips the closeFile
    // below.
    if (isLog && size > MAX_UNINSTALL_LOG) {
        platform::closeFile(file);
        throw CommandError{platform::toNativePath(path) + ": an uninstall log of " +
                               std::to_string(size) +
                               " bytes is larger than any installation "
                               "writes",
                           EXIT_DAMAGED};
    }
    if (isLog) {
        // Reading the header moved the file position, so the read starts over from 0 and text
        // includes the header again, as parseUninstallLog gets the whole file.
        text.assign(static_cast<std::size_t>(size), '\0');
        isLog = platform::seekFile(file, 0) == 0 &&
                platform::readFile(file, text.data(), static_cast<std::uint32_t>(size), got) == 0 &&
                got == size;
    }
    platform::closeFile(file);
    return isLog;
}

// Parses the text in full before printing anything, so a damaged log ends with EXIT_DAMAGED and no
// half-finished listing on stdout.
int listUninstallLog(const ListArguments &arguments, const std::string &text) {
    UninstallLog log;
    std::string problem;
    if (!parseUninstallLog(text, log, problem))
        throw CommandError{arguments.package + ": not a sound uninstall log: " + printable(problem),
                           EXIT_DAMAGED};
    if (arguments.json) {
        std::printf("{\n  \"id\": %s,\n  \"entries\": [", jsonString(log.id).c_str());
        for (std::size_t i = 0; i < log.entries.size(); ++i) {
            const UninstallLogEntry &entry = log.entries[i];
            std::printf("%s\n    {\"kind\": %s, \"path\": %s", i ? "," : "",
                        jsonString(uninstallEntryWord(entry.kind)).c_str(),
                        jsonString(windows1252ToUtf8(entry.path)).c_str());
            // Size and CRC are printed for files alone; other kinds have just a kind and a path.
            // The CRC is a quoted string of eight digits, so 0x1A2B appears as "00001A2B".
            if (entry.kind == UninstallLogEntry::Kind::File)
                std::printf(", \"size\": %u, \"crc\": \"%08X\"", entry.size, entry.crc);
            std::printf("}");
        }
        // A log without entries closes as "entries": [], in the same way as the file table.
        std::printf("%s]\n}\n", log.entries.empty() ? "" : "\n  ");
        return EXIT_OK;
    }
    std::printf("%s\n  id  %s\n", printable(arguments.package).c_str(), log.id.c_str());
    std::printf("entries (%zu; folder and file below the installation folder, menuFolder and "
                "shortcut below the Start menu's Programs folder)\n",
                log.entries.size());
    // The text form follows the order of the entries in the log, as the JSON does.
    for (const UninstallLogEntry &entry : log.entries) {
        std::printf("  %-10s  %s", uninstallEntryWord(entry.kind),
                    printable(windows1252ToUtf8(entry.path)).c_str());
        if (entry.kind == UninstallLogEntry::Kind::File)
            std::printf("  (%u bytes, CRC-32 %08X)", entry.size, entry.crc);
        std::printf("\n");
    }
    return EXIT_OK;
}

int runList(const ListArguments &arguments) {
    SetupData data;
    const std::string setupPath = userPath(arguments.package);
    // The log is tried first because its header settles the question cheaply. Any other file goes
    // on to loadBlock, and logText ends with this statement.
    if (std::string logText; readUninstallLogText(setupPath, logText))
        return listUninstallLog(arguments, logText);
    LanguageRecord languages;
    // Fills both data and languages from the same file; signatureOf then opens it again for the
    // certificate table, which isn't part of the block.
    loadBlock(setupPath, data, &languages);
    const Signature signature = signatureOf(setupPath);
    if (arguments.json)
        printJson(data, languages, signature);
    else
        printText(data, languages, arguments.package, signature);
    return EXIT_OK;
}
} // namespace

void addListCommand(CLI::App &parent, int &exitStatus) {
    // Shared with the callback, which runs during parsing after this function has returned; the
    // options write into the same object.
    auto arguments = std::make_shared<ListArguments>();
    CLI::App *command = parent.add_subcommand(
        "list", "Show the header, texts and files of a package, or what an uninstall log records");
    // The same positional argument takes a package or an uninstall log, as runList tells them
    // apart by content.
    addPackageArgument(*command, arguments->package);
    command->add_flag("--json", arguments->json, "print JSON for scripts");
    command->callback([arguments, &exitStatus] { exitStatus = runList(*arguments); });
}

} // namespace orvanta::cli
