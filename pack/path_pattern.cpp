#include "pack/path_pattern.h"

#include <string_view>

namespace orvanta {

namespace {

constexpr std::string_view ANY_LEVELS = "**";

std::vector<std::string_view> levelsOf(std::string_view path) {
    std::vector<std::string_view> levels;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        levels.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return levels;
}

// The position after the UTF-8 character that starts at i.
std::size_t nextCharacter(std::string_view text, std::size_t i) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
        ++i;
    return i;
}

// One level: "*" any characters, "?" one character, the rest itself.
bool levelMatches(std::string_view pattern, std::string_view name) {
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starAt = std::string_view::npos; // the last "*" seen
    std::size_t starName = 0;                    // where the name stood after it
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            starName = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n = nextCharacter(name, n);
        } else if (p < pattern.size() && pattern[p] == name[n]) {
            ++p;
            ++n;
        } else if (starAt != std::string_view::npos) {
            // Let the last "*" take one character more and try again.
            p = starAt + 1;
            starName = nextCharacter(name, starName);
            n = starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

std::string PathPattern::problemOf(const std::string &text) {
    if (text.empty())
        return "an empty pattern";
    if (text.find('\\') != std::string::npos)
        return "\"" + text +
               "\" holds a backslash; write / between levels (a pattern has no escapes)";
    std::string_view rest = text;
    if (rest.front() == '/')
        rest.remove_prefix(1);
    if (!rest.empty() && rest.back() == '/')
        rest.remove_suffix(1);
    if (rest.empty())
        return "\"" + text + "\" names no file or folder";
    for (const std::string_view level : levelsOf(rest)) {
        if (level.empty())
            return "\"" + text + "\" has an empty level (\"//\")";
        if (level == "." || level == "..")
            return "\"" + text + "\" holds \"" + std::string(level) +
                   "\"; a pattern is matched on paths below the folder";
    }
    return {};
}

PathPattern::PathPattern(const std::string &text) : text_(text) {
    std::string_view rest = text;
    bool anchored = false;
    if (!rest.empty() && rest.front() == '/') {
        anchored = true;
        rest.remove_prefix(1);
    }
    if (!rest.empty() && rest.back() == '/') {
        foldersOnly_ = true;
        rest.remove_suffix(1);
    }
    if (rest.find('/') != std::string_view::npos)
        anchored = true;
    // A name alone matches at any level.
    if (!anchored)
        levels_.emplace_back(ANY_LEVELS);
    for (const std::string_view level : levelsOf(rest)) {
        if (level == ANY_LEVELS && !levels_.empty() && levels_.back() == ANY_LEVELS)
            continue;
        levels_.emplace_back(level);
    }
}

bool PathPattern::matches(const std::string &path, bool folder) const {
    const std::vector<std::string_view> names = levelsOf(path);
    const std::size_t count = names.size();
    // reach[i]: the pattern's levels so far match the first i names.
    std::vector<char> reach(count + 1, 0);
    reach[0] = 1;
    for (std::size_t j = 0; j < levels_.size(); ++j) {
        std::vector<char> next(count + 1, 0);
        if (levels_[j] == ANY_LEVELS) {
            // Any number of names; at the end at least one ("a/**" is what
            // lies below a, not a itself).
            const bool last = j + 1 == levels_.size();
            bool reached = false;
            for (std::size_t i = 0; i <= count; ++i) {
                if (!last)
                    reached = reached || reach[i];
                next[i] = reached;
                if (last)
                    reached = reached || reach[i];
            }
        } else {
            for (std::size_t i = 0; i < count; ++i)
                if (reach[i] && levelMatches(levels_[j], names[i]))
                    next[i + 1] = 1;
        }
        reach.swap(next);
    }
    // Every proper prefix of path is a folder above it.
    for (std::size_t i = 1; i <= count; ++i)
        if (reach[i] && (i < count || folder || !foldersOnly_))
            return true;
    return false;
}

} // namespace orvanta
