#include "platform/paths.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "test_support.h"

namespace orvanta {
namespace {

using test::pathExists;
using test::TempDir;
using test::writeWholeFile;

struct OneArgument {
    std::string input;
    std::string expected;
};

TEST(PathStrings, JoinPath) {
    struct Case {
        std::string left, right, expected;
    };
    const Case cases[] = {
        {"", "X", "X"},         {"", "\\X\\", "\\X\\"},
        {"C:\\", "X", "C:\\X"}, {"C:\\DIR", "X", "C:\\DIR\\X"},
        {"C:", "X", "C:\\X"},   {"C:\\DIR\\", "\\X", "C:\\DIR\\\\X"},
        {"DIR", "", "DIR\\"},   {"C:\\SETUP\\", "DISK1.CMP", "C:\\SETUP\\DISK1.CMP"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(joinPath(c.left, c.right), c.expected) << c.left << " + " << c.right;
}

TEST(PathStrings, DirectoryPart) {
    const OneArgument cases[] = {
        {"C:\\SETUP\\SETUP.EXE", "C:\\SETUP\\"},
        {"A:\\SETUP.EXE", "A:\\"},
        {"A:SETUP.EXE", "A:"},
        {"SETUP.EXE", ""},
        {"C:\\SETUP\\", "C:\\SETUP\\"},
        {"", ""},
        {"\\\\srv\\share\\f.txt", "\\\\srv\\share\\"},
    };
    for (const OneArgument &c : cases)
        EXPECT_EQ(directoryPart(c.input), c.expected) << c.input;
    // The setup directory keeps its backslash, so no doubled one when joined.
    EXPECT_EQ(joinPath(directoryPart("C:\\SETUP\\SETUP.EXE"), "DISK1.CMP"), "C:\\SETUP\\DISK1.CMP");
}

TEST(PathStrings, FileNamePart) {
    const std::string longName(300, 'n');
    const OneArgument cases[] = {
        {"C:\\SETUP\\SETUP.EXE", "SETUP.EXE"},
        {"A:SETUP.EXE", "SETUP.EXE"},
        {"SETUP.EXE", "SETUP.EXE"},
        {"C:\\SETUP\\", ""},
        {"C:", ""},
        {"", ""},
        {longName, longName.substr(0, 255)},
        {"C:\\DIR\\" + longName, longName.substr(0, 255)},
        {"C:\\DIR\\" + longName.substr(0, 255), longName.substr(0, 255)},
    };
    for (const OneArgument &c : cases)
        EXPECT_EQ(fileNamePart(c.input), c.expected) << c.input;
}

TEST(PathStrings, ExtensionPart) {
    const std::string longExtension = "." + std::string(299, 'e');
    const OneArgument cases[] = {
        {"README.TXT", ".TXT"},
        {"ARCHIVE.TAR.GZ", ".GZ"},
        {"NAME.", "."},
        {"C:\\DIR.X\\FILE", ""},
        {"C:.X", ".X"},
        {"C:X", ""},
        {"FILE", ""},
        {"", ""},
        {"C:\\DIR\\PROG.EXE", ".EXE"},
        {"A" + longExtension, longExtension.substr(0, 255)},
    };
    for (const OneArgument &c : cases)
        EXPECT_EQ(extensionPart(c.input), c.expected) << c.input;
}

TEST(PathStrings, ChangeExtension) {
    struct Case {
        std::string path, extension, expected;
    };
    const std::string longExtension = "." + std::string(299, 'e');
    const Case cases[] = {
        {"C:\\APP\\PROG.EXE", ".LNK", "C:\\APP\\PROG.LNK"},
        {"ARCHIVE.TAR.GZ", ".ZIP", "ARCHIVE.TAR.ZIP"},
        {"NAME.", ".TXT", "NAME.TXT"},
        {"C:\\DIR.X\\FILE", ".LNK", "C:\\DIR.X\\FILE.LNK"},
        {"FILE", "", "FILE"},
        {"PROG.EXE", "", "PROG"},
        {"", ".LNK", ".LNK"},
        // The cut extension still ends at the path's last dot.
        {"A" + longExtension, ".B", "A.B"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(changeExtension(c.path, c.extension), c.expected) << c.path;
}

TEST(PathStrings, DrivePart) {
    const OneArgument cases[] = {
        {"C:\\DIR\\FILE", "C:"},
        {"C:", "C:"},
        {"x:file", "x:"},
        {"\\\\srv\\share\\dir", "\\\\srv\\share"},
        {"\\\\srv\\share\\dir\\file", "\\\\srv\\share"},
        {"\\\\srv\\share", "\\\\srv\\share"},
        {"\\\\srv\\share\\", "\\\\srv\\share"},
        {"\\\\srv", "\\\\srv"},
        {"\\\\srv\\", "\\\\srv"},
        {"\\\\", "\\\\"},
        {"\\DIR\\FILE", ""},
        {"DIR\\FILE", ""},
        {"F", ""},
        {"", ""},
    };
    for (const OneArgument &c : cases)
        EXPECT_EQ(drivePart(c.input), c.expected) << c.input;
}

// A drive letter with no root on this system: on Linux there are no drive
// letters at all, under Windows the first of X, W, V, ... that is not mapped.
std::string missingDrive() {
    for (char letter = 'X'; letter >= 'D'; --letter) {
        const std::string drive = std::string(1, letter) + ":";
        if (platform::driveType(drive + "\\") <= platform::DRIVE_TYPE_NO_ROOT)
            return drive;
    }
    return std::string();
}

TEST(PathFiles, ExistenceTests) {
    TempDir dir;
    ASSERT_EQ(platform::createDirectory(dir.file("sub")), 0u);
    writeWholeFile(dir.file("file.txt"), "f");
    const std::string drive = missingDrive();
    ASSERT_FALSE(drive.empty());

    struct Case {
        std::string path;
        bool file, directory;
    };
    const Case cases[] = {
        {dir.file("sub"), true, true},          {dir.file("sub\\"), false, true},
        {dir.file("sub\\\\"), false, false},    {dir.file("file.txt"), true, false},
        {dir.file("file.txt\\"), false, false}, {dir.file("*.txt"), true, false},
        {dir.file("fil?.txt"), true, false},    {dir.file("s*"), true, true},
        {dir.file("missing"), false, false},    {drive + "\\", false, false},
        {drive + "\\DIR", false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(fileExists(c.path), c.file) << c.path;
        EXPECT_EQ(directoryExists(c.path), c.directory) << c.path;
    }
    EXPECT_TRUE(driveValid(""));
    EXPECT_FALSE(driveValid(drive));
    EXPECT_TRUE(driveValid(drivePart(dir.path())));
}

TEST(PathFiles, EnsureDirectoryCreatesLevelByLevel) {
    TempDir dir;
    const std::string deep = dir.file("A\\B\\C");
    EXPECT_TRUE(ensureDirectory(deep));
    for (const char *level : {"A", "A\\B", "A\\B\\C"})
        EXPECT_TRUE(directoryExists(dir.file(level))) << level;

    // Already there: nothing to do, still true.
    EXPECT_TRUE(ensureDirectory(deep));
    EXPECT_TRUE(ensureDirectory(deep + "\\"));

    // The outer call keeps one backslash and its own creation fails, but the
    // directory is there by then.
    EXPECT_TRUE(ensureDirectory(dir.file("D\\\\")));
    EXPECT_TRUE(directoryExists(dir.file("D")));

    std::int32_t code = 0;
    createDirectoryTree(dir.file("E\\F"), code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(directoryExists(dir.file("E\\F")));

    // A code that is already set stops the whole tree.
    code = 5;
    createDirectoryTree(dir.file("G"), code);
    EXPECT_EQ(code, 5);
    EXPECT_FALSE(pathExists(dir.file("G")));
}

TEST(PathFiles, EnsureDirectoryFailsWhereTheLastLevelCannotBeMade) {
    TempDir dir;
    writeWholeFile(dir.file("plain"), "p");
    const std::string drive = missingDrive();
    ASSERT_FALSE(drive.empty());

    // Windows answers 3 for a directory on a missing drive; Wine answers 2
    // for its first level. Either way the creation fails.
    constexpr std::int32_t ANY_FAILURE = -1;
    struct Case {
        std::string path;
        std::int32_t code;
    };
    const Case cases[] = {
        // The drive itself is never tested, so only the directory fails.
        {drive + "\\DIR", ANY_FAILURE},
        {drive + "\\DIR\\SUB", ANY_FAILURE},
        {dir.file("plain"), static_cast<std::int32_t>(platform::ERR_ALREADY_EXISTS)},
        {dir.file("plain\\below"), static_cast<std::int32_t>(platform::ERR_PATH_NOT_FOUND)},
    };
    for (const Case &c : cases) {
        std::int32_t code = 0;
        createDirectoryTree(c.path, code);
        if (c.code == ANY_FAILURE) {
            EXPECT_NE(code, 0) << c.path;
        } else {
            EXPECT_EQ(code, c.code) << c.path;
        }
        EXPECT_FALSE(ensureDirectory(c.path)) << c.path;
    }
}

// FolderTree against createDirectoryTree: one sequence of folders made in two
// scratch folders alike (each with files "plain" and "there\\file" and a
// folder "there" made beforehand), every step with the same code and the same
// tree after it.
TEST(PathFiles, AFolderTreeMakesWhatCreateDirectoryTreeMakes) {
    const std::vector<std::string> steps = {
        "A\\B\\C",           // all three new
        "A\\B\\D",           // a new one under a known folder
        "A",                 // known
        "A\\B\\C\\",         // known, with a trailing separator
        "A\\E\\F\\G",        // two new under a known one
        "there\\X",          // under a folder that was there, not made here
        "there",             // there already, not made here
        "there\\file\\X\\Y", // a file in the way of the first new level
        "A\\plain",          // no file in the way here: made
        "plain",             // a file where the folder goes
        "plain\\below",      // a file where a level goes
        "A\\B\\\\H",         // a doubled separator
        "A\\B\\D",           // known again after failures
    };
    TempDir tree;
    TempDir reference;
    for (const TempDir *dir : {&tree, &reference}) {
        writeWholeFile(dir->file("plain"), "p");
        ASSERT_TRUE(ensureDirectory(dir->file("there")));
        writeWholeFile(dir->file("there\\file"), "f");
    }
    FolderTree folders;
    for (const std::string &step : steps) {
        SCOPED_TRACE(step);
        std::int32_t expected = 0;
        createDirectoryTree(reference.file(step), expected);
        EXPECT_EQ(folders.make(tree.file(step)), expected);
        for (const char *level : {"A\\B\\C", "A\\B\\D", "A\\E\\F\\G", "there\\X", "A\\plain",
                                  "A\\B\\H", "plain\\below", "there\\file\\X"})
            EXPECT_EQ(directoryExists(tree.file(level)), directoryExists(reference.file(level)))
                << level;
    }
    EXPECT_TRUE(directoryExists(tree.file("A\\B\\H")));
    EXPECT_FALSE(directoryExists(tree.file("plain")));

    // A folder on a missing drive fails there as it does in the walk.
    const std::string drive = missingDrive();
    ASSERT_FALSE(drive.empty());
    std::int32_t expected = 0;
    createDirectoryTree(drive + "\\DIR\\SUB", expected);
    EXPECT_NE(expected, 0);
    EXPECT_EQ(folders.make(drive + "\\DIR\\SUB"), expected);
}

TEST(PathFiles, ShortFormsCreateNothing) {
    const std::string drive = missingDrive();
    ASSERT_FALSE(drive.empty());
    // Relative one- and two-character names would land in the working
    // directory if they were created; they must not be.
    const std::string shortForms[] = {"", "\\", drive, drive + "\\", "q", "qz", "qz\\"};
    for (const std::string &path : shortForms) {
        const bool before = path.empty() ? false : pathExists(path);
        EXPECT_TRUE(ensureDirectory(path)) << path;
        if (!path.empty()) {
            EXPECT_EQ(pathExists(path), before) << path;
        }
    }
}

TEST(PathFiles, TryDeleteFile) {
    TempDir dir;
    writeWholeFile(dir.file("keep.txt"), "k");
    writeWholeFile(dir.file("gone.txt"), "g");
    EXPECT_EQ(tryDeleteFile(dir.file("gone.txt")), 0);
    EXPECT_FALSE(pathExists(dir.file("gone.txt")));
    EXPECT_EQ(tryDeleteFile(dir.file("gone.txt")), 2);
    EXPECT_EQ(tryDeleteFile(dir.file("missing.txt")), 2);
    EXPECT_TRUE(pathExists(dir.file("keep.txt")));
}

TEST(PathFiles, StagingNameSkipsEveryTakenName) {
    TempDir dir;
    EXPECT_EQ(stagingName(dir.path()), dir.file("1.$$$"));
    EXPECT_EQ(stagingName(dir.path() + "\\"), dir.file("1.$$$"));
    EXPECT_EQ(stagingName(""), "1.$$$");

    writeWholeFile(dir.file("1.$$$"), "");
    writeWholeFile(dir.file("2.$$$"), "");
    EXPECT_EQ(stagingName(dir.path()), dir.file("3.$$$"));

    // A directory of that name is taken as well.
    ASSERT_EQ(platform::createDirectory(dir.file("3.$$$")), 0u);
    EXPECT_EQ(stagingName(dir.path()), dir.file("4.$$$"));

    for (int n = 4; n <= 100; ++n)
        writeWholeFile(dir.file(std::to_string(n) + ".$$$"), "");
    EXPECT_EQ(stagingName(dir.path()), dir.file("101.$$$"));

    // When every name up to the last number is taken, no name is offered.
    EXPECT_EQ(stagingNameUpTo(dir.path(), 100), "");
    EXPECT_EQ(stagingNameUpTo(dir.path(), 101), dir.file("101.$$$"));
}

} // namespace
} // namespace orvanta
