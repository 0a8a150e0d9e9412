/*
 * Builds small file tables and checks which shortcuts planShortcuts derives from them. A row whose
 * file name ends in .exe yields a target, a working directory and a .LNK path, in table order,
 * unless its path is one to be refused. Planning takes only strings and the table's head, so no
 * files need to exist.
 */
#include "install/shortcut_plan.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace orvanta {
namespace {

// Just the two fields the tests set; a row's offset, size and flag keep their defaults.
struct Row {
    const char *subdir;
    const char *name;
};

// Builds a file table whose head is the first row.
std::unique_ptr<LibRec> table(const std::vector<Row> &rows) {
    std::unique_ptr<LibRec> head;
    // Goes from the last row to the first, because each new entry takes ownership of the chain
    // built so far and becomes its head. The last one made is then the first row.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        auto entry = std::make_unique<LibRec>();
        entry->subdir = row->subdir;
        entry->name = row->name;
        entry->next = std::move(head);
        head = std::move(entry);
    }
    return head;
}

TEST(ShortcutPlan, OneShortcutPerExeInTableOrder) {
    // Twelve rows give eight shortcuts. README.TXT, readme.exe.bak and noext do not end in .exe,
    // and for "dir.exe\file" only the last part, "file", counts. A colon separates like a
    // backslash, so "a:b.EXE" is planned as b.EXE. Names that differ only in case are not merged:
    // prog, PROG and Prog each keep an entry.
    const auto head = table({
        {"", "prog.exe"},
        {"", "README.TXT"},
        {"", "PROG.EXE"},
        {"", "readme.exe.bak"},
        {"Tools", "Prog.Exe"},
        {"a\\b", "x.EXE"},
        {"", "noext"},
        {"", "dir.exe\\file"},
        // A name that carries a path is written under its file-name part
        // alone; the shortcut follows the file.
        {"", "sub\\tool.exe"},
        {"Tools", "bin\\Run.EXE"},
        {"", "a:b.EXE"},
        {"", "C:\\abs.exe"},
    });
    const auto plans = planShortcuts("C:\\Start\\Apps", "C:\\APP", head.get());
    const std::vector<ShortcutPlan> expected = {
        {"C:\\APP\\prog.exe", "C:\\APP", "C:\\Start\\Apps\\prog.LNK"},
        {"C:\\APP\\PROG.EXE", "C:\\APP", "C:\\Start\\Apps\\PROG.LNK"},
        {"C:\\APP\\Tools\\Prog.Exe", "C:\\APP\\Tools", "C:\\Start\\Apps\\Prog.LNK"},
        {"C:\\APP\\a\\b\\x.EXE", "C:\\APP\\a\\b", "C:\\Start\\Apps\\x.LNK"},
        {"C:\\APP\\tool.exe", "C:\\APP", "C:\\Start\\Apps\\tool.LNK"},
        {"C:\\APP\\Tools\\Run.EXE", "C:\\APP\\Tools", "C:\\Start\\Apps\\Run.LNK"},
        {"C:\\APP\\b.EXE", "C:\\APP", "C:\\Start\\Apps\\b.LNK"},
        {"C:\\APP\\abs.exe", "C:\\APP", "C:\\Start\\Apps\\abs.LNK"},
    };
    // Stops the test before the loop could index past the end of the shorter list.
    ASSERT_EQ(plans.size(), expected.size());
    for (std::size_t i = 0; i < plans.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(plans[i].target, expected[i].target);
        EXPECT_EQ(plans[i].workingDirectory, expected[i].workingDirectory);
        EXPECT_EQ(plans[i].shortcutPath, expected[i].shortcutPath);
    }
}

TEST(ShortcutPlan, FolderPathsAsTheyCome) {
    const auto head = table({{"", "prog.exe"}});
    struct Case {
        const char *folderPath;
        const char *shortcutPath;
    };
    // A folder path that ends in a backslash gets no second one, and an empty path adds none in
    // front.
    const Case cases[] = {
        {"Apps", "Apps\\prog.LNK"},                   // no Programs folder known: relative
        {"C:\\Programs\\", "C:\\Programs\\prog.LNK"}, // emptied folder name
        {"", "prog.LNK"},                             // neither known
    };
    for (const Case &c : cases)
        EXPECT_EQ(planShortcuts(c.folderPath, "C:\\APP", head.get()).at(0).shortcutPath,
                  c.shortcutPath);
}

TEST(ShortcutPlan, RowsTheInstallerRefusesGetNoShortcut) {
    struct Case {
        const char *subdir;
        const char *name;
        bool planned;
    };
    // Levels made of dots, rooted subdirectories, names ending in a dot or blank, and device names
    // such as NUL or com1 are refused, also when they stand in the part of a name that is cut off.
    // Dots that merely begin a longer name, as in "..sub", are accepted.
    const Case cases[] = {
        {"", "..\\evil.exe", false},        {"", "../evil.exe", false},
        {"..", "evil.exe", false},          {"sub\\..\\..", "evil.exe", false},
        {"C:\\Windows", "evil.exe", false}, {"\\Windows", "evil.exe", false},
        {"", "...\\evil.exe", false},       {"sub\\.. ", "evil.exe", false},
        {"sub\\.", "evil.exe", false},      {"", "evil.exe.", false},
        {"NUL", "evil.exe", false},         {"", "com1.exe", false},
        {"..sub", "ok.exe", true},          {"", "..ok.exe", true},
        {"a\\b\\", "ok.exe", true},         {"", "\\ok.exe", true},
        {"", "prog.exe:stream.exe", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "subdir '" << c.subdir << "' name '" << c.name << "'");
        const auto head = table({{c.subdir, c.name}});
        EXPECT_EQ(planShortcuts("F", "C:\\APP", head.get()).size(), c.planned ? 1u : 0u);
    }
}

TEST(ShortcutPlan, EmptyTableAndTableWithoutProgramsPlanNothing) {
    // A null head stands for an empty table, the same value a loaded package without rows has.
    EXPECT_TRUE(planShortcuts("F", "C:\\APP", nullptr).empty());
    const auto head = table({{"", "a.txt"}, {"", "b.dll"}});
    EXPECT_TRUE(planShortcuts("F", "C:\\APP", head.get()).empty());
}

} // namespace
} // namespace orvanta
