/*
 * Splits the command line into words and goes through them twice. The first pass looks only for
 * UNINSTALL; without it the other words are not judged, so the result carries no problem. The
 * second pass accepts S and reports anything else.
 */
#include "install/uninstall_switches.h"

#include <vector>

#include "platform/platform.h"

namespace orvanta {

namespace {

// Words separated by blanks; a quoted word keeps its blanks.
std::vector<std::string> words(const std::string &line) {
    std::vector<std::string> out;
    std::string word;
    bool quoted = false;
    bool inWord = false;
    for (const char c : line) {
        // Quotes are dropped and may open in the middle of a word. Setting inWord lets an empty
        // pair of quotes count as a word.
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord)
                out.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        out.push_back(word);
    return out;
}

// Empty means the word is no switch; "/s" and "-S" both give "S".
std::string switchName(const std::string &word) {
    if (word.size() < 2 || (word[0] != '/' && word[0] != '-'))
        return "";
    return platform::upperCaseAnsi(word.substr(1));
}

} // namespace

UninstallSwitches parseUninstallSwitches(const std::string &commandLineArguments) {
    UninstallSwitches switches;
    const std::vector<std::string> given = words(commandLineArguments);
    for (const std::string &word : given)
        if (switchName(word) == "UNINSTALL")
            switches.uninstall = true;
    if (!switches.uninstall)
        return switches;
    for (const std::string &word : given) {
        const std::string name = switchName(word);
        if (name == "UNINSTALL")
            continue;
        // Only the first unknown word is reported, but an S after it still sets quiet.
        if (name == "S")
            switches.quiet = true;
        else if (switches.problem.empty())
            switches.problem = "unknown switch " + word;
    }
    return switches;
}

} // namespace orvanta
