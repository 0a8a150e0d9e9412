// The removal's command line: /UNINSTALL with /S, and nothing else.

#include <gtest/gtest.h>

#include "install/uninstall_switches.h"

namespace orvanta {
namespace {

// Without /UNINSTALL the line is left alone: /S by itself sets neither quiet nor a problem, and
// /UNINSTALLX is a different word. With it, case, order, quotes, spaces and a leading dash make no
// difference. An unknown word still leaves uninstall set, so a caller must look at problem before
// acting.
TEST(UninstallSwitches, Table) {
    struct Case {
        const char *line;
        bool uninstall;
        bool quiet;
        const char *problem;
    };
    for (const Case &c :
         {Case{"", false, false, ""},
          Case{"/S", false, false, ""}, // the installer's business, not ours
          Case{"/UNINSTALL", true, false, ""}, Case{"  /uninstall   ", true, false, ""},
          Case{"-Uninstall /s", true, true, ""}, Case{"/S /UNINSTALL", true, true, ""},
          Case{"\"/UNINSTALL\" \"/S\"", true, true, ""},
          Case{"/UNINSTALL /Q", true, false, "unknown switch /Q"},
          Case{"/UNINSTALL extra", true, false, "unknown switch extra"},
          Case{"/UNINSTALLX", false, false, ""}}) {
        const UninstallSwitches got = parseUninstallSwitches(c.line);
        EXPECT_EQ(got.uninstall, c.uninstall) << c.line;
        EXPECT_EQ(got.quiet, c.quiet) << c.line;
        EXPECT_EQ(got.problem, c.problem) << c.line;
    }
}

} // namespace
} // namespace orvanta
