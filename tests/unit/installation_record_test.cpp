// The uninstall log of one installation: what the rows and the shortcut plan
// lead to, less what was there before it.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "format/crc32.h"
#include "install/installation_record.h"
#include "platform/platform.h"

namespace orvanta {
namespace {

using Kind = UninstallLogEntry::Kind;

struct Row {
    const char *subdir;
    const char *name;
    bool overwrite;
};

// A package whose block lists rows in this order (the table's head is the last).
void fill(SetupData &data, const std::vector<Row> &rows) {
    for (const Row &row : rows) {
        auto entry = std::make_unique<LibRec>();
        entry->subdir = row.subdir;
        entry->name = row.name;
        entry->overwrite = row.overwrite;
        entry->next = std::move(data.fileTable);
        data.fileTable = std::move(entry);
    }
    data.entryCount = static_cast<std::int32_t>(rows.size());
}

class SetSurvey final : public InstallationSurvey {
public:
    std::set<std::string> folders; // upper-cased full paths
    std::set<std::string> files;   // upper-cased full paths; content = the path

    bool folderExists(const std::string &path) override {
        return folders.count(platform::upperCaseAnsi(path)) != 0;
    }
    bool fileExists(const std::string &path) override {
        return files.count(platform::upperCaseAnsi(path)) != 0;
    }
    bool digestOf(const std::string &path, std::uint64_t &size, std::uint32_t &crc) override {
        const std::string content = platform::upperCaseAnsi(path);
        size = content.size();
        crc = crc32Update(0, content.data(), content.size());
        return fileExists(path);
    }
};

TEST(InstallationRecord, PlanHoldsEachLevelFileAndShortcutOnce) {
    SetupData data;
    fill(data, {{"BIN", "hello.exe", true},
                {"DOC\\A/B", "note.txt", true},
                {"", "README.TXT", false},
                {"bin", "HELLO.EXE", false},
                {"..\\out", "evil.txt", true},
                {"TOOLS", "hello.exe", true},
                {"", "a|b.txt", true}}); // no log could name it
    const InstallationPlan plan = planInstallation(data, "Vendor\\Hello");
    EXPECT_EQ(plan.folders,
              (std::vector<std::string>{"BIN", "DOC", "DOC\\A", "DOC\\A\\B", "TOOLS"}));
    std::vector<std::pair<std::string, bool>> files;
    for (const auto &file : plan.files)
        files.emplace_back(file.path, file.overwrite);
    EXPECT_EQ(files, (std::vector<std::pair<std::string, bool>>{{"BIN\\hello.exe", true},
                                                                {"DOC\\A\\B\\note.txt", true},
                                                                {"README.TXT", false},
                                                                {"TOOLS\\hello.exe", true}}));
    EXPECT_EQ(plan.menuFolders, (std::vector<std::string>{"Vendor", "Vendor\\Hello"}));
    EXPECT_EQ(plan.shortcuts, (std::vector<std::string>{"Vendor\\Hello\\hello.LNK"}));

    for (const char *outside : {"", "..\\Startup", "\\Abs"})
        EXPECT_TRUE(planInstallation(data, outside).menuFolders.empty()) << outside;
}

TEST(InstallationRecord, LogHoldsWhatThisRunMade) {
    SetupData data;
    fill(data, {{"BIN", "hello.exe", true},
                {"", "README.TXT", false},
                {"", "CONFIG.INI", true},
                {"", "MISSING.TXT", true}});
    const std::string app = "C:\\APP";
    const std::string menu = "C:\\MENU";
    const InstallationPlan plan = planInstallation(data, "Vendor\\Hello");
    SetSurvey survey;
    // Before: the user's own README.TXT and CONFIG.INI, and the Vendor level.
    survey.files = {"C:\\APP\\README.TXT", "C:\\APP\\CONFIG.INI"};
    survey.folders = {"C:\\APP", "C:\\MENU", "C:\\MENU\\VENDOR"};
    const PresentBefore before = surveyBefore(plan, app, menu, survey);
    // After: the files and the program folder were made; MISSING.TXT was not.
    survey.folders.insert({"C:\\APP\\BIN", "C:\\MENU\\VENDOR\\HELLO"});
    survey.files.insert({"C:\\APP\\BIN\\HELLO.EXE", "C:\\MENU\\VENDOR\\HELLO\\HELLO.LNK"});
    const UninstallLog log = recordInstallation("Hello", plan, app, menu, before, survey);

    const auto crcOf = [](const std::string &text) {
        return crc32Update(0, text.data(), text.size());
    };
    UninstallLog expected;
    expected.id = "Hello";
    expected.entries = {{Kind::Folder, "BIN", 0, 0},
                        {Kind::File, "BIN\\hello.exe", 20, crcOf("C:\\APP\\BIN\\HELLO.EXE")},
                        // README.TXT was there and its row keeps it: not this run's.
                        {Kind::File, "CONFIG.INI", 17, crcOf("C:\\APP\\CONFIG.INI")},
                        {Kind::MenuFolder, "Vendor\\Hello", 0, 0},
                        {Kind::Shortcut, "Vendor\\Hello\\hello.LNK", 0, 0}};
    EXPECT_EQ(formatUninstallLog(log), formatUninstallLog(expected));

    // Without a Programs folder nothing of the Start menu is recorded.
    const UninstallLog noMenu = recordInstallation("Hello", plan, app, "", before, survey);
    for (const UninstallLogEntry &entry : noMenu.entries)
        EXPECT_TRUE(entry.kind == Kind::Folder || entry.kind == Kind::File) << entry.path;
}

} // namespace
} // namespace orvanta
