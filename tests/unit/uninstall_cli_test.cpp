// `orvanta list` given an uninstall log: what it records, as text and JSON,
// and a log that does not parse refused with its line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "install/uninstall_log.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "test_support.h"

namespace orvanta {
namespace {

#if defined(ORVANTA_EXE) && !defined(_WIN32)

// Runs the built program as a child process once per row and compares its exit status, fragments
// of its output and its whole error text. A readable log gives status 0 in both output forms; a
// log with a path leading outside gives status 4.
TEST(UninstallCli, ListShowsWhatALogRecords) {
    test::TempDir dir;
    UninstallLog log;
    log.id = "OrvantaHello";
    // The path holds é as the single byte E9, while both output forms are expected to show it as
    // the UTF-8 pair C3 A9.
    log.entries = {{UninstallLogEntry::Kind::Folder, "BIN", 0, 0},
                   {UninstallLogEntry::Kind::File, "BIN\\caf\xE9.exe", 4096, 0xCBF43926u},
                   {UninstallLogEntry::Kind::Shortcut, "Hello\\HELLO.LNK", 0, 0}};
    test::writeWholeFile(dir.file("UNINSTALL.LOG"), formatUninstallLog(log));
    test::writeWholeFile(dir.file("BAD.LOG"), std::string(UNINSTALL_LOG_HEADER) +
                                                  "\r\nid\tX\r\nfile\t..\\outside.txt\t1\t"
                                                  "00000000\r\n");
    const std::string good = platform::toNativePath(dir.file("UNINSTALL.LOG"));
    const std::string bad = platform::toNativePath(dir.file("BAD.LOG"));
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::vector<std::string> outParts;
        std::string err;
    };
    const Case cases[] = {
        {{"list", good},
         0,
         {good + "\n  id  OrvantaHello\n", "  folder      BIN\n",
          "  file        BIN\\caf\xC3\xA9.exe  (4096 bytes, CRC-32 CBF43926)\n",
          "  shortcut    Hello\\HELLO.LNK\n"},
         ""},
        {{"list", "--json", good},
         0,
         {"\"id\": \"OrvantaHello\"", "{\"kind\": \"folder\", \"path\": \"BIN\"}",
          "{\"kind\": \"file\", \"path\": \"BIN\\\\caf\xC3\xA9.exe\", \"size\": 4096, \"crc\": "
          "\"CBF43926\"}"},
         ""},
        {{"list", bad},
         4,
         {},
         "orvanta: " + bad +
             ": not a sound uninstall log: line 3: the path \"..\\outside.txt\" has a "
             "level \"..\"\n"},
    };
    for (const Case &c : cases) {
        // The program's path has to come first, as in any argument vector; the last argument is
        // the log's path, which labels a failure.
        std::vector<std::string> argv = {ORVANTA_EXE};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        SCOPED_TRACE(argv.back());
        const test::ChildResult run = test::runChild(argv, platform::toNativePath(dir.path()));
        EXPECT_EQ(run.status, c.status) << run.err;
        // The refused log has no parts to look for, so its output goes unchecked.
        for (const std::string &part : c.outParts)
            EXPECT_NE(run.out.find(part), std::string::npos) << run.out;
        // Compared whole, so a successful listing must write nothing to the error stream.
        EXPECT_EQ(run.err, c.err);
    }
}

#endif

} // namespace
} // namespace orvanta
