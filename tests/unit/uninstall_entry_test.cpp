// The values of an installation's entry among the installed programs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/uninstall_entry.h"

namespace orvanta {
namespace {

// Flattens the values to one line each, with name, type and data, so that a single string
// comparison catches a wrong type, a missing or extra value and a changed order.
std::string shown(const std::vector<RegistryValue> &values) {
    std::string out;
    for (const RegistryValue &value : values)
        out += value.name +
               (value.isDword ? " DWORD " + std::to_string(value.number) : " SZ " + value.text) +
               "\n";
    return out;
}

// One record and one set of facts serve both halves: the second half changes some fields, and
// those left alone, such as the date and the display name, must come out as before.
TEST(UninstallEntry, ValuesWithAndWithoutTheOptionalOnes) {
    UninstallRecord record;
    record.texts[UNINSTALL_ID] = "OrvantaHello";
    record.texts[UNINSTALL_DISPLAY_NAME] = "Hello 1.2";
    record.texts[UNINSTALL_PUBLISHER] = "Example Ltd";
    record.texts[UNINSTALL_VERSION] = "1.2.0";
    UninstallEntryFacts facts;
    facts.installDir = "C:\\Program Files\\Hello";
    facts.mainProgramPath = "C:\\Program Files\\Hello\\BIN\\HELLO.EXE";
    // One byte over 1 KiB, so the expected EstimatedSize of 2 shows that the size is counted in
    // KiB and rounded up.
    facts.installedBytes = 1025;
    facts.year = 2026;
    // A month and day of one digit show the zero padding: 2026, 3 and 7 become 20260307.
    facts.month = 3;
    facts.day = 7;
    EXPECT_EQ(uninstallKeyPath(record),
              "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\OrvantaHello");
    EXPECT_EQ(shown(uninstallEntryValues(record, facts)),
              "DisplayName SZ Hello 1.2\n"
              "UninstallString SZ \"C:\\Program Files\\Hello\\UNINSTALL.EXE\" /UNINSTALL\n"
              "QuietUninstallString SZ \"C:\\Program Files\\Hello\\UNINSTALL.EXE\" /UNINSTALL /S\n"
              "InstallLocation SZ C:\\Program Files\\Hello\n"
              "DisplayIcon SZ C:\\Program Files\\Hello\\BIN\\HELLO.EXE\n"
              "DisplayVersion SZ 1.2.0\n"
              "Publisher SZ Example Ltd\n"
              "EstimatedSize DWORD 2\n"
              "InstallDate SZ 20260307\n"
              "NoModify DWORD 1\n"
              "NoRepair DWORD 1\n");

    // An empty publisher, version or main program path must drop its line altogether, not leave a
    // value with empty text.
    record.texts[UNINSTALL_PUBLISHER].clear();
    record.texts[UNINSTALL_VERSION].clear();
    // A drive's root already ends in a backslash, so joining must not add a second one: the
    // command holds D:\UNINSTALL.EXE.
    facts.installDir = "D:\\";
    facts.mainProgramPath.clear();
    // Zero bytes are still a size, so EstimatedSize stays in the list as 0.
    facts.installedBytes = 0;
    EXPECT_EQ(shown(uninstallEntryValues(record, facts)),
              "DisplayName SZ Hello 1.2\n"
              "UninstallString SZ \"D:\\UNINSTALL.EXE\" /UNINSTALL\n"
              "QuietUninstallString SZ \"D:\\UNINSTALL.EXE\" /UNINSTALL /S\n"
              "InstallLocation SZ D:\\\n"
              "EstimatedSize DWORD 0\n"
              "InstallDate SZ 20260307\n"
              "NoModify DWORD 1\n"
              "NoRepair DWORD 1\n");
}

} // namespace
} // namespace orvanta
