// `orvanta install` in a build for a system other than Windows: it parses its
// options like the Windows one, then says that it needs Windows, points to
// extract, and touches nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "test_support.h"

namespace orvanta {
namespace {

#if defined(ORVANTA_EXE) && !defined(_WIN32)

TEST(InstallCli, NeedsWindowsAndTouchesNothing) {
    test::TempDir dir;
    const std::string target = platform::toNativePath(dir.file("App"));
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::vector<std::string> errorParts; // each appears in stderr
    };
    const Case cases[] = {
        {{"install", "pkg/SETUP.EXE"},
         2,
         {"orvanta: install needs Windows", "use: orvanta extract pkg/SETUP.EXE -d DIR"}},
        {{"install", "pkg/SETUP.EXE", "-d", target, "--group", "Apps", "--run"},
         2,
         {"orvanta: install needs Windows", "orvanta extract pkg/SETUP.EXE"}},
        {{"install", "pkg/SETUP.EXE", "--no-group"}, 2, {"install needs Windows"}},
        // The command line is checked first, as on Windows.
        {{"install", "pkg/SETUP.EXE", "--group", "Apps", "--no-group"}, 2, {"excludes"}},
        {{"install"}, 2, {"package is required"}},
        {{"install", "pkg/SETUP.EXE", "--no-uninstall"}, 2, {"install needs Windows"}},
        // Its removal likewise.
        {{"uninstall", "OrvantaHello"}, 2, {"orvanta: uninstall needs Windows"}},
        {{"uninstall", target, "-q"}, 2, {"orvanta: uninstall needs Windows"}},
        {{"uninstall"}, 2, {"target is required"}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> argv = {ORVANTA_EXE};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        SCOPED_TRACE(argv.back());
        const test::ChildResult run = test::runChild(argv, platform::toNativePath(dir.path()));
        EXPECT_EQ(run.status, c.status) << run.err;
        for (const std::string &part : c.errorParts)
            EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(fileExists(dir.file("App")));
    }
}

#endif

} // namespace
} // namespace orvanta
