/*
 * Turns the setup's command line into a SetupSwitches value or a message saying what is wrong with
 * it. parseLine cuts the line into words, looks each name up in the SWITCHES table and hands the
 * value to that row's apply function, stopping at the first error; rules that involve several
 * switches are checked once the line has been read. parseSetupSwitches wraps it: after an error it
 * discards the partial result and scans the line again only for the silent and uninstall switches.
 * The help text is written by hand, so a new table row does not appear in it by itself.
 */
#include "install/setup_switches.h"

#include <cctype>
#include <cstddef>

#include "install/entry_target.h"

namespace orvanta {

namespace {

enum class SwitchValue {
    None,      // /S
    Required,  // /LOG=FILE: one word, quotes allowed
    RestOfLine // /D=PATH: everything after "=", as it stands
};

// Applies a switch's value (empty for SwitchValue::None) to the switches;
// returns what is wrong with it, or an empty text.
using SwitchAction = std::string (*)(SetupSwitches &, const std::string &);

// parseLine decides from value whether "=" is refused or required before it calls apply, so an
// action that takes a value never sees an empty one.
struct SwitchRow {
    const char *name; // upper case, without "/" and "="
    SwitchValue value;
    SwitchAction apply;
};

bool isAbsoluteDirectory(const std::string &path) {
    const bool drive = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
                       path[1] == ':' && path[2] == '\\';
    const bool share = path.size() >= 3 && path[0] == '\\' && path[1] == '\\' && path[2] != '\\' &&
                       path[2] != '?' && path[2] != '.';
    return drive || share;
}

// One row per switch; a new switch is one more row (and a field of
// SetupSwitches).
const SwitchRow SWITCHES[] = {
    {"S", SwitchValue::None,
     [](SetupSwitches &s, const std::string &) {
         s.silent = true;
         return std::string();
     }},
    {"D", SwitchValue::RestOfLine,
     [](SetupSwitches &s, const std::string &path) {
         if (!isAbsoluteDirectory(path))
             return std::string("/D= needs a full path such as C:\\Program Files\\App");
         const std::string problem = directoryPathProblem(path);
         if (!problem.empty())
             return "/D=" + path + ": " + problem;
         s.directory = path;
         return std::string();
     }},
    {"GROUP", SwitchValue::Required,
     [](SetupSwitches &s, const std::string &name) {
         if (!staysInside(name))
             return "/GROUP=" + name +
                    ": give a folder name inside the Start menu's Programs folder";
         s.folder = FolderChoice::Named;
         s.folderName = name;
         return std::string();
     }},
    {"NOGROUP", SwitchValue::None,
     [](SetupSwitches &s, const std::string &) {
         s.folder = FolderChoice::None;
         s.folderName.clear();
         return std::string();
     }},
    {"RUN", SwitchValue::None,
     [](SetupSwitches &s, const std::string &) {
         s.run = true;
         return std::string();
     }},
    {"LOG", SwitchValue::Required,
     [](SetupSwitches &s, const std::string &file) {
         s.logFile = file;
         return std::string();
     }},
    {"UNINSTALL", SwitchValue::None,
     [](SetupSwitches &s, const std::string &) {
         s.uninstall = true;
         return std::string();
     }},
    {"?", SwitchValue::None,
     [](SetupSwitches &s, const std::string &) {
         s.help = true;
         return std::string();
     }},
};

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// toupper needs a value in the unsigned char range; a negative char passed directly would be
// undefined behaviour.
std::string upperCased(std::string text) {
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmedEnd(std::string text) {
    while (!text.empty() && isBlank(text.back()))
        text.pop_back();
    return text;
}

// The word starting at pos: up to the next blank outside double quotes, the
// quotes themselves dropped. pos ends past it.
std::string nextWord(const std::string &line, std::size_t &pos) {
    // Quotes may stand in the middle of a word, so /GROUP="My App" gives the single word /GROUP=My
    // App. A quote left open takes in the blanks up to the end of the line.
    std::string word;
    bool quoted = false;
    for (; pos < line.size(); ++pos) {
        const char c = line[pos];
        if (c == '"')
            quoted = !quoted;
        else if (isBlank(c) && !quoted)
            break;
        else
            word += c;
    }
    return word;
}

const SwitchRow *findSwitch(const std::string &name) {
    const std::string key = upperCased(name);
    for (const SwitchRow &row : SWITCHES)
        if (key == row.name)
            return &row;
    return nullptr;
}

SwitchParse parseLine(const std::string &commandLine) {
    SwitchParse parse;
    std::size_t pos = 0;
    // The two flags remember what was seen anywhere on the line. The folder field holds only the
    // last choice, so after /GROUP=X /NOGROUP it would no longer show the clash.
    bool folderNamed = false;
    bool folderRefused = false;
    while (true) {
        while (pos < commandLine.size() && isBlank(commandLine[pos]))
            ++pos;
        if (pos >= commandLine.size())
            break;
        const std::size_t start = pos;
        const std::string word = nextWord(commandLine, pos);
        // The name as typed, quotes included, for messages.
        const std::string typed = commandLine.substr(start, pos - start);
        if (word.size() < 2 || word[0] != '/') {
            parse.error = "not a switch: " + typed;
            return parse;
        }
        // The first "=" splits name and value, so /LOG=a=b.txt has the value a=b.txt. Since
        // word[0] is "/", equals is at least 1 and equals - 1 cannot wrap.
        const std::size_t equals = word.find('=');
        const std::string name =
            word.substr(1, equals == std::string::npos ? std::string::npos : equals - 1);
        const SwitchRow *row = findSwitch(name);
        if (row == nullptr) {
            parse.error = "unknown switch /" + name;
            return parse;
        }
        std::string value;
        if (row->value == SwitchValue::None) {
            if (equals != std::string::npos) {
                parse.error = "/" + name + " takes no value";
                return parse;
            }
        } else {
            if (equals == std::string::npos) {
                parse.error = "/" + name + " needs a value: /" + name + "=...";
                return parse;
            }
            if (row->value == SwitchValue::RestOfLine) {
                // The value is taken from the raw line, not from word, which ended at the first
                // unquoted blank: /D=C:\My App gives the word /D=C:\My but the value C:\My App.
                // The "=" is searched for again because quotes dropped from word shift its
                // position.
                const std::size_t valueStart = commandLine.find('=', start) + 1;
                value = trimmedEnd(commandLine.substr(valueStart));
                // Ends the outer loop, since nothing after /D= is read as a switch.
                pos = commandLine.size();
                // Quotes that a caller put around the whole switch or its
                // value, as programs quoting each argument do, are not part
                // of the path.
                const bool switchQuoted = commandLine[start] == '"';
                const bool valueQuoted = !value.empty() && value.front() == '"';
                // With "/D=C:\My App" the opening quote lies before the value, so only the last
                // character goes; with /D="C:\My App" both ends go. The size test keeps a lone
                // quote from being taken as a pair.
                if ((switchQuoted || valueQuoted) && value.size() >= 2 && value.back() == '"') {
                    value.pop_back();
                    if (valueQuoted)
                        value.erase(0, 1);
                }
            } else {
                value = word.substr(equals + 1);
            }
            if (value.empty()) {
                parse.error = "/" + name + "= needs a value";
                return parse;
            }
        }
        const std::string problem = row->apply(parse.switches, value);
        if (!problem.empty()) {
            parse.error = problem;
            return parse;
        }
        parse.switches.any = true;
        folderNamed = folderNamed || parse.switches.folder == FolderChoice::Named;
        folderRefused = folderRefused || parse.switches.folder == FolderChoice::None;
    }
    if (folderNamed && folderRefused)
        parse.error = "/GROUP= and /NOGROUP cannot be combined";
    else if (parse.switches.uninstall && (folderNamed || folderRefused || parse.switches.run ||
                                          parse.switches.help || !parse.switches.directory.empty()))
        parse.error = "/UNINSTALL takes no other switch than /S and /LOG=";
    return parse;
}

} // namespace

SwitchParse parseSetupSwitches(const std::string &commandLine) {
    SwitchParse parse = parseLine(commandLine);
    if (parse.error.empty())
        return parse;
    // A refused line still tells whether nobody is there to see a message.
    parse.switches = SetupSwitches{};
    // This scan passes over errors and goes by whole words: /X /S is refused at /X and still ends
    // up silent.
    std::size_t pos = 0;
    while (pos < commandLine.size()) {
        if (isBlank(commandLine[pos])) {
            ++pos;
            continue;
        }
        const std::string word = nextWord(commandLine, pos);
        if (upperCased(word) == "/S")
            parse.switches.silent = true;
        if (upperCased(word) == "/UNINSTALL")
            parse.switches.uninstall = true;
        // What follows is the path, so an /S in it must not count as a switch. For a word shorter
        // than three characters substr returns what there is.
        if (upperCased(word.substr(0, 3)) == "/D=")
            break;
    }
    // The reset above put this back to its default, and a refused line holds at least one word.
    parse.switches.any = true;
    return parse;
}

std::string setupSwitchesHelp() {
    // Adjacent literals join first, and the std::string around the constant gives + a string
    // operand. A tab separates each switch from its description.
    return "SETUP [/S] [/GROUP=NAME | /NOGROUP] [/RUN] [/LOG=FILE] [/D=PATH]\n"
           "\n"
           "/S\tinstall silently with the default answers\n"
           "/D=PATH\tinstallation folder (last, no quotes)\n"
           "/GROUP=NAME\tprogram folder name\n"
           "/NOGROUP\tno program folder\n"
           "/RUN\tstart the program at the end\n"
           "/LOG=FILE\twrite a log (with /S by default: %TEMP%\\" +
           std::string(DEFAULT_SILENT_LOG) +
           ")\n"
           "/?\tthis list\n"
           "/UNINSTALL [/S]\t(UNINSTALL.EXE) remove the installation\n"
           "\n"
           "Exit status: 0 installed, 1 failed, 2 bad command line,\n"
           "3 cancelled, 4 damaged or unsafe package.\n"
           "/UNINSTALL: 0 removed, 1 something kept, 2 nothing removed,\n"
           "3 answered No, 4 bad command line.";
}

} // namespace orvanta
