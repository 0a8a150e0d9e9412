/*
 * Pins down where a file table row, given as subdirectory and name, ends up on disk and which rows
 * are refused. The first tests take a row through the verdict, the level blamed for it, and the
 * path built under the target root. Later ones apply related but different rules to plain relative
 * paths and to folder texts, so the same string may pass one check and fail another. The last test
 * compares the keys that tell whether two rows write the same file, with separate expectations for
 * Windows and POSIX.
 */
#include "install/entry_target.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using Kind = EntryProblem::Kind;

// Every row the splitter, the shortcut plan, the staging choice and the
// packer meet is judged here once. The first rows are those where the copies
// of this rule used to disagree.
TEST(EntryTarget, OneAnswerForWhereARowGoesAndWhetherItIsSafe) {
    // Only the part of a name after its last backslash or colon reaches the target, so "a:b.EXE"
    // gives b.EXE. The dropped part is still judged: "..\x.exe" is refused although x.exe alone
    // would be fine. A subdir of exactly ".." counts as SubdirParent, while "...", ".. " and "."
    // count as SubdirTrailingDot.
    const struct {
        const char *subdir;
        const char *name;
        Kind problem;
        const char *target; // under C:\APP, when safe
    } cases[] = {
        {"...", "x.txt", Kind::SubdirTrailingDot, nullptr},
        {".. ", "x.txt", Kind::SubdirTrailingDot, nullptr},
        {"a\\.. \\b", "x.txt", Kind::SubdirTrailingDot, nullptr},
        {"", "a:b.EXE", Kind::None, "C:\\APP\\b.EXE"},
        {"NUL", "x.txt", Kind::SubdirDevice, nullptr},
        {"", "sub\\x.exe", Kind::None, "C:\\APP\\x.exe"},
        {"", "C:\\x.exe", Kind::None, "C:\\APP\\x.exe"},
        {"", "\\x.exe", Kind::None, "C:\\APP\\x.exe"},
        {"", "..\\x.exe", Kind::NameTrailingDot, nullptr},
        {"", "a. \\x.exe", Kind::NameTrailingDot, nullptr},
        {"", "x.exe.", Kind::NameTrailingDot, nullptr},
        {"", "x.exe ", Kind::NameTrailingDot, nullptr},
        {".", "x.txt", Kind::SubdirTrailingDot, nullptr},
        {"a\\.", "x.txt", Kind::SubdirTrailingDot, nullptr},
        // What was refused before, by one copy or all of them.
        {"\\abs", "x.txt", Kind::SubdirAbsolute, nullptr},
        {"/abs", "x.txt", Kind::SubdirAbsolute, nullptr},
        {"C:x", "x.txt", Kind::SubdirDrive, nullptr},
        {"a:b", "x.txt", Kind::SubdirDrive, nullptr},
        {"..", "x.txt", Kind::SubdirParent, nullptr},
        {"a/../b", "x.txt", Kind::SubdirParent, nullptr},
        {"docs\\com1", "x.txt", Kind::SubdirDevice, nullptr},
        {"", "", Kind::NameNoFileName, nullptr},
        {"", "x\\", Kind::NameNoFileName, nullptr},
        {"", "C:", Kind::NameNoFileName, nullptr},
        {"", "..", Kind::NameTrailingDot, nullptr},
        {"", "a/b.txt", Kind::NameSlash, nullptr},
        {"", "CON.TXT", Kind::NameDevice, nullptr},
        {"", "docs\\LPT9.log", Kind::NameDevice, nullptr},
        // Plain rows.
        {"", "x.txt", Kind::None, "C:\\APP\\x.txt"},
        {"a\\b", "x.txt", Kind::None, "C:\\APP\\a\\b\\x.txt"},
        {"a/b\\", "x.txt", Kind::None, "C:\\APP\\a/b\\x.txt"},
        {"..a", ".x", Kind::None, "C:\\APP\\..a\\.x"},
        {"CONFIG", "COM10", Kind::None, "C:\\APP\\CONFIG\\COM10"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "subdir '" << c.subdir << "' name '" << c.name << "'");
        EXPECT_EQ(entryProblem(c.subdir, c.name).kind, c.problem);
        // The yes-or-no answer has to agree with the detailed one, since callers may use either.
        EXPECT_EQ(entryTargetSafe(c.subdir, c.name), c.problem == Kind::None);
        // Refused rows carry a null target because no path is expected for them; comparing a
        // string with null would also be undefined behaviour.
        if (c.target != nullptr) {
            EXPECT_EQ(entryTarget("C:\\APP", c.subdir, c.name), c.target);
        }
    }
}

TEST(EntryTarget, TheProblemNamesTheLevelAtFault) {
    // The level is reported as written, with its trailing space or original case, and without its
    // neighbours. In the last line it comes from the folder part of the name, although that part
    // never reaches the target.
    EXPECT_EQ(entryProblem("ok\\.. \\x", "a.txt").level, ".. ");
    EXPECT_EQ(entryProblem("ok\\Aux", "a.txt").level, "Aux");
    EXPECT_EQ(entryProblem("", "bin.\\a.txt").level, "bin.");
}

TEST(EntryTarget, TheDirectoryOfARow) {
    // An empty subdir gives the root itself, with no backslash added. A root such as "C:\" already
    // ends in one, so joining must not double it.
    EXPECT_EQ(entryDirectory("C:\\APP", ""), "C:\\APP");
    EXPECT_EQ(entryDirectory("C:\\APP", "a\\b"), "C:\\APP\\a\\b");
    EXPECT_EQ(entryDirectory("C:\\", "a"), "C:\\a");
}

TEST(EntryTarget, RelativePathsThatStayInside) {
    const struct {
        const char *path;
        bool inside;
    } cases[] = {
        {"", true},        {"Apps", true}, {"a\\b", true},    {".", true},
        {"a\\.\\b", true}, {"..a", true},  {"a b", true},     {"..", false},
        {"...", false},    {".. ", false}, {"a/../b", false}, {"\\abs", false},
        {"/abs", false},   {"C:x", false}, {"a:b", false},    {"a\\ . ", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(staysInside(c.path), c.inside) << "'" << c.path << "'";
}

// The texts a package offers as folders: the default directory and the
// program folder's name. Empty: Windows makes the folder under that name.
TEST(EntryTarget, FolderTextsWindowsWouldRefuse) {
    // The expected texts are fragments of the message, and an empty one means the path is
    // accepted. A directory may be absolute, on a drive or a network share, but a program folder
    // may not, hence "leads outside" for "C:\Tools". A colon is accepted only as part of the
    // drive: "C:\Tools: v2" fails on its second one.
    const struct {
        const char *path;
        const char *directory; // directoryPathProblem
        const char *folder;    // programFolderProblem
    } cases[] = {
        {"C:\\Tools", "", "leads outside"},
        {"Tools\\Sub", "", ""},
        {"", "", ""},
        {"C:\\Tools: v2", "holds \":\"", "leads outside"},
        {"Tools: v2", "holds \":\"", "leads outside"},
        {"C:\\CON", "has the level \"CON\", a device name", "leads outside"},
        {"lpt1.txt", "has the level \"lpt1.txt\", a device name", "has the level \"lpt1.txt\""},
        {"C:\\..", "has a level \"..\"", "leads outside"},
        {"..\\..\\..\\Startup", "has a level \"..\"", "leads outside"},
        {"C:\\Apps.", "ends in a dot or a space", "leads outside"},
        {"Apps ", "ends in a dot or a space", "ends in a dot or a space"},
        {"A<B", "holds \"<\"", "holds \"<\""},
        {"A?", "holds \"?\"", "holds \"?\""},
        {"A\tB", "holds a control character", "holds a control character"},
        {"\\\\server\\share", "", "leads outside"},
    };
    for (const auto &c : cases) {
        const std::string directory = directoryPathProblem(c.path);
        const std::string folder = programFolderProblem(c.path);
        // Searching for an empty fragment succeeds in any string, so the check below proves
        // nothing for accepted paths. This comparison is what catches an unexpected message there.
        EXPECT_EQ(directory.empty(), *c.directory == '\0') << "'" << c.path << "': " << directory;
        EXPECT_NE(directory.find(c.directory), std::string::npos)
            << "'" << c.path << "': " << directory;
        EXPECT_EQ(folder.empty(), *c.folder == '\0') << "'" << c.path << "': " << folder;
        EXPECT_NE(folder.find(c.folder), std::string::npos) << "'" << c.path << "': " << folder;
    }
}

// Which rows write one file: on Windows, case is ignored and "/" separates
// levels; on POSIX, neither.
TEST(EntryTarget, RowsThatWriteOneFile) {
    struct Row {
        const char *subdir;
        const char *name;
    };
    // Folder parts inside a name are dropped before comparing, so "docs" with "C:x.txt" matches
    // "docs" with "x.txt", yet "a" with "b\x" differs from "a\b" with "x". Empty levels and "."
    // levels vanish on both systems. The \xe4 and \xc4 row needs case folding beyond ASCII on
    // Windows.
    const struct {
        Row first;
        Row second;
        bool sameOnWindows;
        bool sameOnPosix; // where "/" is part of a name and case tells names apart
    } cases[] = {
        {{"", "a.txt"}, {"", "A.TXT"}, true, false},
        {{"Docs", "x.txt"}, {"DOCS\\", "sub\\x.txt"}, true, false},
        {{"docs", "x.txt"}, {"docs", "C:x.txt"}, true, true},
        {{"a/b", "x"}, {"a\\b", "x"}, true, false},
        {{"a\\\\b\\", "x"}, {"a\\b", "x"}, true, true},
        {{"a\\.\\b", "x"}, {"a\\b", "x"}, true, true},
        {{"", "x.txt. "}, {"", "x.txt"}, true, false},
        {{"\xe4", "x"}, {"\xc4", "x"}, true, false},
        {{"a", "x.txt"}, {"", "x.txt"}, false, false},
        {{"a", "b\\x"}, {"a\\b", "x"}, false, false},
        {{"ab", "x"}, {"a\\b", "x"}, false, false},
        {{"", "x.txt"}, {"", "x.tx"}, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "'" << c.first.subdir << "' '" << c.first.name << "' and '"
                     << c.second.subdir << "' '" << c.second.name << "'");
        // The keys are compared only with each other, so their exact form may change as long as
        // equal targets give equal keys. This Windows rule is checked on whichever system runs the
        // test.
        const bool same = windowsTargetKey(c.first.subdir, c.first.name) ==
                          windowsTargetKey(c.second.subdir, c.second.name);
        EXPECT_EQ(same, c.sameOnWindows);
        // The system key follows the platform the test is built for, so one build exercises just
        // one of the two expectation columns.
        const bool sameHere = systemTargetKey(c.first.subdir, c.first.name) ==
                              systemTargetKey(c.second.subdir, c.second.name);
#ifdef _WIN32
        EXPECT_EQ(sameHere, c.sameOnWindows);
#else
        EXPECT_EQ(sameHere, c.sameOnPosix);
#endif
    }
}

} // namespace
} // namespace orvanta
