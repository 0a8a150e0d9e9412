#include <gtest/gtest.h>

#include <string>

#include "pack/path_pattern.h"

namespace orvanta {
namespace {

TEST(PathPatternTest, MatchesAsGitignoreDoes) {
    const struct {
        const char *pattern;
        const char *path;
        bool folder;
        bool expected;
    } cases[] = {
        // A name alone matches at any level; "*" stays within one.
        {"*.pyc", "a.pyc", false, true},
        {"*.pyc", "lib/x/a.pyc", false, true},
        {"*.pyc", "a.pyc.txt", false, false},
        {"*.pyc", "A.PYC", false, false}, // letter case counts
        {"README", "doc/README", false, true},
        {"README", "doc/README.txt", false, false},
        {"*", "anything/at/all", false, true},
        // With a "/" inside, from the top; "*" does not cross a level.
        {"*/html/Index.html", "libffi-dev/html/Index.html", false, true},
        {"*/html/Index.html", "libffi-dev/html/index.html", false, false},
        {"*/html/Index.html", "a/b/html/Index.html", false, false},
        {"*/html/Index.html", "html/Index.html", false, false},
        {"doc/*.txt", "doc/a.txt", false, true},
        {"doc/*.txt", "x/doc/a.txt", false, false},
        {"/README", "README", false, true},
        {"/README", "doc/README", false, false},
        // "**" across levels: none, one or many; at the end, what lies below.
        {"**/*~", "notes~", false, true},
        {"**/*~", "a/b/c/notes~", false, true},
        {"a/**/b", "a/b", false, true},
        {"a/**/b", "a/x/y/b", false, true},
        {"a/**/b", "a/x/y/bc", false, false},
        {"a/**", "a/x", false, true},
        {"a/**", "a/x/y", false, true},
        {"a/**", "a", true, false},
        {"a/**/**/b", "a/b", false, true},
        // A trailing "/" is for folders: the folder and all below it.
        {".git/", ".git", true, true},
        {".git/", ".git", false, false},
        {".git/", ".git/objects/ab/cdef", false, true},
        {".git/", "sub/.git/config", false, true},
        {"build/", "src/build.c", false, false},
        // A pattern that matches a folder takes everything below it.
        {"cache", "cache/x/y.bin", false, true},
        {"a/b", "a/b/c", false, true},
        {"a/b", "a/bc", false, false},
        // "?" is one character, also one that UTF-8 writes in two bytes.
        {"?.txt", "a.txt", false, true},
        {"?.txt", "\xC3\xA9.txt", false, true},
        {"?.txt", "ab.txt", false, false},
        {"caf?", "caf\xC3\xA9", false, true},
        {"*\xC3\xA9", "caf\xC3\xA9", false, true},
        // Brackets are letters here.
        {"[ab].txt", "[ab].txt", false, true},
        {"[ab].txt", "a.txt", false, false},
        // Stars that must back off.
        {"*a*b*c", "xaybzc", false, true},
        {"*a*b*c", "xaybz", false, false},
        {"a*", "a", false, true},
        {"**", "x", false, true},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(PathPattern::problemOf(c.pattern), "") << c.pattern;
        EXPECT_EQ(PathPattern(c.pattern).matches(c.path, c.folder), c.expected)
            << "pattern " << c.pattern << " on " << c.path << (c.folder ? "/" : "");
    }
}

TEST(PathPatternTest, RefusesWhatCannotBeAPatternWithAReason) {
    const struct {
        const char *pattern;
        const char *problem;
    } cases[] = {
        {"docs\\*.bak", "\"docs\\*.bak\" holds a backslash; write / between levels"},
        {"\\.git", "holds a backslash"},
        {"", "an empty pattern"},
        {"/", "\"/\" names no file or folder"},
        {"a//b", "\"a//b\" has an empty level"},
        {"../up", "\"../up\" holds \"..\"; a pattern is matched on paths below the folder"},
        {"a/./b", "holds \".\""},
    };
    for (const auto &c : cases) {
        const std::string problem = PathPattern::problemOf(c.pattern);
        EXPECT_NE(problem.find(c.problem), std::string::npos)
            << "pattern " << c.pattern << ": " << problem;
    }
}

} // namespace
} // namespace orvanta
