/*
 * Writes, reads and merges the text that lists what an installation created. Writer and parser
 * share the KINDS table for the word of each kind. Parsing is strict: the first line that does not
 * fit ends it with a problem naming that line, and every path goes through uninstallPathProblem
 * before its entry is kept. The writer checks nothing, so it relies on paths and an id without
 * tabs or line breaks.
 */
#include "install/uninstall_log.h"

#include <map>

#include "format/uninstall_record.h"
#include "install/entry_target.h"
#include "platform/platform.h"

namespace orvanta {

namespace {

using Kind = UninstallLogEntry::Kind;

// Ties a kind to its word and tells the parser whether a size and a CRC follow the path.
// formatUninstallLog tests for Kind::File itself when it writes those two fields, so hasDigest and
// that test have to agree.
struct KindWord {
    Kind kind;
    const char *word;
    bool hasDigest;
};
constexpr KindWord KINDS[] = {{Kind::Folder, "folder", false},
                              {Kind::File, "file", true},
                              {Kind::MenuFolder, "menuFolder", false},
                              {Kind::Shortcut, "shortcut", false}};

// Returns at least one field, even for an empty line, so the parser may read fields[0] unchecked.
// Empty fields are kept: two tabs in a row leave an empty one between them, which makes the count
// of fields exact.
std::vector<std::string> splitFields(const std::string &line) {
    std::vector<std::string> fields(1);
    for (const char c : line) {
        if (c == '\t')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

bool parseDecimal(const std::string &text, std::uint32_t &value) {
    // Refuses leading zeros, so each number has one spelling. Ten digits are enough for the
    // largest 32-bit value and cannot overflow the 64-bit sum below.
    if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0'))
        return false;
    std::uint64_t number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // Ten digits may still be too many for 32 bits: 4294967296 passes the length test and is
    // refused here.
    if (number > 0xFFFFFFFFu)
        return false;
    value = static_cast<std::uint32_t>(number);
    return true;
}

// Takes just the form hex8 writes: eight digits, letters in capitals. value may already have
// changed when a bad digit makes it return false.
bool parseHex(const std::string &text, std::uint32_t &value) {
    if (text.size() != 8)
        return false;
    value = 0;
    for (const char c : text) {
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        // Each step moves the earlier digits up by four bits: "0000001A" ends as 1 * 16 + 10 = 26.
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    return true;
}

std::string hex8(std::uint32_t value) {
    static const char DIGITS[] = "0123456789ABCDEF";
    std::string out(8, '0');
    for (int i = 7; i >= 0; --i, value >>= 4)
        out[static_cast<std::size_t>(i)] = DIGITS[value & 15];
    return out;
}

// Returns the end of a sentence that the caller begins with the path, or an empty string when the
// level is acceptable.
std::string levelProblem(const std::string &level) {
    if (level.empty())
        return "has an empty level";
    if (level == "." || level == "..")
        return "has a level \"" + level + "\"";
    // Windows drops trailing dots and spaces, so "BIN." would reach the folder BIN under a
    // different spelling.
    if (level.back() == '.' || level.back() == ' ')
        return "has a level ending in a dot or a space";
    if (isDeviceName(level))
        return "names the device " + level;
    return "";
}

// A key under which two paths name one file on Windows.
std::string pathKey(const UninstallLogEntry &entry) {
    // Menu paths and installation paths start from different folders, so a prefix keeps them
    // apart: "Hello" becomes "MHELLO" as a menu folder and "IHELLO" as a folder.
    const bool inMenu = entry.kind == Kind::MenuFolder || entry.kind == Kind::Shortcut;
    return std::string(inMenu ? "M" : "I") + platform::upperCaseAnsi(entry.path);
}

} // namespace

const char *uninstallEntryWord(Kind kind) {
    for (const KindWord &known : KINDS)
        if (known.kind == kind)
            return known.word;
    return "";
}

std::string uninstallPathProblem(const std::string &path) {
    if (path.empty())
        return "is empty";
    if (path.size() > MAX_UNINSTALL_PATH)
        return "is longer than " + std::to_string(MAX_UNINSTALL_PATH) + " characters";
    for (const char c : path) {
        // char may be signed; without the cast, letters above 0x7F would be negative, fall below
        // 0x20 and be refused as control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (c == ':')
            return "names a drive or a stream";
        if (c == '/' || byte < 0x20 || std::string("*?\"<>|").find(c) != std::string::npos)
            return std::string("holds a character a path may not hold (code ") +
                   std::to_string(byte) + ")";
    }
    if (path.front() == '\\')
        return "is not relative";
    // Cuts the path at each "\" and tests every level: BIN\HELLO.EXE is tested as BIN, then as
    // HELLO.EXE. A "\" at the end leaves an empty last level, which is refused.
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find('\\', start);
        const std::string level =
            path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (const std::string problem = levelProblem(level); !problem.empty())
            return problem;
        if (end == std::string::npos)
            return "";
        start = end + 1;
    }
}

std::string formatUninstallLog(const UninstallLog &log) {
    std::string out = std::string(UNINSTALL_LOG_HEADER) + "\r\nid\t" + log.id + "\r\n";
    for (const UninstallLogEntry &entry : log.entries) {
        out += uninstallEntryWord(entry.kind);
        out += '\t';
        out += entry.path;
        if (entry.kind == Kind::File)
            out += '\t' + std::to_string(entry.size) + '\t' + hex8(entry.crc);
        out += "\r\n";
    }
    return out;
}

bool parseUninstallLog(const std::string &text, UninstallLog &log, std::string &problem) {
    log = UninstallLog{};
    std::size_t start = 0;
    int number = 0;
    bool hasId = false;
    while (start < text.size()) {
        ++number;
        // The last line needs its CR LF as well, so a log cut off in the middle of a line is
        // refused, not read as a shorter one.
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            problem = "line " + std::to_string(number) + ": does not end with CR LF";
            return false;
        }
        const std::string line = text.substr(start, end - start);
        start = end + 2;
        const auto fail = [&](const std::string &why) {
            problem = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        if (number == 1) {
            if (line != UNINSTALL_LOG_HEADER)
                return fail("not an uninstall log of this version");
            continue;
        }
        const std::vector<std::string> fields = splitFields(line);
        if (number == 2) {
            if (fields.size() != 2 || fields[0] != "id")
                return fail("the id is missing");
            if (const std::string why = uninstallIdProblem(fields[1]); !why.empty())
                return fail("the id " + why);
            log.id = fields[1];
            hasId = true;
            continue;
        }
        const KindWord *kind = nullptr;
        for (const KindWord &known : KINDS)
            if (fields[0] == known.word)
                kind = &known;
        if (!kind)
            return fail("unknown entry \"" + fields[0] + "\"");
        // The exact count makes the reads of fields[1] to fields[3] below valid, and refuses a
        // line with an extra tab.
        if (fields.size() != (kind->hasDigest ? 4u : 2u))
            return fail(std::string("a ") + kind->word + " entry needs " +
                        (kind->hasDigest ? "a path, a size and a CRC-32" : "a path alone"));
        UninstallLogEntry entry;
        entry.kind = kind->kind;
        entry.path = fields[1];
        if (const std::string why = uninstallPathProblem(entry.path); !why.empty())
            return fail("the path \"" + entry.path + "\" " + why);
        if (kind->hasDigest &&
            (!parseDecimal(fields[2], entry.size) || !parseHex(fields[3], entry.crc)))
            return fail("the size or CRC-32 is not valid");
        log.entries.push_back(std::move(entry));
    }
    if (!hasId) {
        problem = number == 0 ? "the log is empty" : "line 2: the id is missing";
        return false;
    }
    return true;
}

UninstallLog mergeUninstallLogs(const UninstallLog &older, const UninstallLog &newer) {
    UninstallLog merged;
    merged.id = newer.id;
    // Holds, for each path key, the position of its entry in merged.entries.
    std::map<std::string, std::size_t> index;
    for (const UninstallLog *log : {&older, &newer})
        for (const UninstallLogEntry &entry : log->entries) {
            // emplace leaves an existing key alone and returns its position, so a later entry
            // replaces the earlier one in place, spelling included. Older A, B and newer b, C
            // merge to A, b, C.
            const auto [at, added] = index.emplace(pathKey(entry), merged.entries.size());
            if (added)
                merged.entries.push_back(entry);
            else
                merged.entries[at->second] = entry;
        }
    return merged;
}

} // namespace orvanta
