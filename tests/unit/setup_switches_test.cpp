/*
 * Runs command lines through parseSetupSwitches and compares the switches and error text it
 * returns. Accepted lines must leave the error empty, and refused ones must start with a given
 * wording. Some fields count even on a refused line: silent and uninstall are checked there as
 * well. The last test holds the help text to the switches and status numbers.
 */
#include "install/setup_switches.h"

#include <gtest/gtest.h>

#include <string>

namespace orvanta {
namespace {

// A line and every switch value it should give; a switch the line does not name is listed with its
// default.
struct ParseCase {
    const char *line;
    bool silent;
    bool run;
    bool help;
    const char *directory;
    FolderChoice folder;
    const char *folderName;
    const char *logFile;
};

// Names match in either case, and blanks or tabs separate switches. In the /RUN line, /d= takes
// all that follows: the two blanks inside "C  D" stay and the two at the end go. Quotes are
// dropped whether they enclose the whole switch or just its value.
const ParseCase ACCEPTED[] = {
    {"/S", true, false, false, "", FolderChoice::Package, "", ""},
    {"/s /run", true, true, false, "", FolderChoice::Package, "", ""},
    {"  /S\t/Run  ", true, true, false, "", FolderChoice::Package, "", ""},
    {"/S /D=C:\\Some Folder\\App", true, false, false, "C:\\Some Folder\\App",
     FolderChoice::Package, "", ""},
    // /D= takes the rest of the line; trailing blanks go.
    {"/RUN /d=C:\\A B\\C  D  ", false, true, false, "C:\\A B\\C  D", FolderChoice::Package, "", ""},
    // Quotes around the whole switch or value, as argument-quoting callers add.
    {"/S \"/D=C:\\Some Folder\\App\"", true, false, false, "C:\\Some Folder\\App",
     FolderChoice::Package, "", ""},
    {"/D=\"C:\\Some Folder\\App\" ", false, false, false, "C:\\Some Folder\\App",
     FolderChoice::Package, "", ""},
    {"/D=\\\\server\\share\\App", false, false, false, "\\\\server\\share\\App",
     FolderChoice::Package, "", ""},
    {"/NOGROUP", false, false, false, "", FolderChoice::None, "", ""},
    {"/group=Other", false, false, false, "", FolderChoice::Named, "Other", ""},
    {"\"/GROUP=My Tools\"", false, false, false, "", FolderChoice::Named, "My Tools", ""},
    {"/GROUP=\"My Tools\\Sub\"", false, false, false, "", FolderChoice::Named, "My Tools\\Sub", ""},
    // Repeats keep the last value.
    {"/GROUP=One /GROUP=Two /S /S", true, false, false, "", FolderChoice::Named, "Two", ""},
    {"/LOG=C:\\a.log /log=\"C:\\My Logs\\b.log\"", false, false, false, "", FolderChoice::Package,
     "", "C:\\My Logs\\b.log"},
    {"/?", false, false, true, "", FolderChoice::Package, "", ""},
};

TEST(SetupSwitches, AcceptedLines) {
    for (const ParseCase &c : ACCEPTED) {
        SCOPED_TRACE(c.line);
        const SwitchParse parse = parseSetupSwitches(c.line);
        EXPECT_EQ(parse.error, "");
        // Set by whichever switch was given, /? included; it is what tells these lines from an
        // empty one.
        EXPECT_TRUE(parse.switches.any);
        EXPECT_EQ(parse.switches.silent, c.silent);
        EXPECT_EQ(parse.switches.run, c.run);
        EXPECT_EQ(parse.switches.help, c.help);
        EXPECT_EQ(parse.switches.directory, c.directory);
        EXPECT_EQ(parse.switches.folder, c.folder);
        EXPECT_EQ(parse.switches.folderName, c.folderName);
        EXPECT_EQ(parse.switches.logFile, c.logFile);
    }
}

// Spaces, tabs and line ends alone count as an empty line: no error, but no switch either.
TEST(SetupSwitches, AnEmptyLineIsNoSwitchAtAll) {
    for (const char *line : {"", "   ", "\t \r\n"}) {
        const SwitchParse parse = parseSetupSwitches(line);
        EXPECT_EQ(parse.error, "");
        EXPECT_FALSE(parse.switches.any) << "[" << line << "]";
    }
}

// The error is only the start of the expected text, so the rows with a bad path can end at the
// colon.
struct RefusedCase {
    const char *line;
    const char *error;
};

// A value is judged by its form: "/LOG" lacks the equals sign and "/LOG=" lacks the text after it,
// and each has its own message. "/D=   " is left empty once its blanks are cut. /GROUP= and
// /NOGROUP exclude each other in either order, unlike repeats of one switch, where the last value
// wins.
const RefusedCase REFUSED[] = {
    {"/X", "unknown switch /X"},
    {"/S /quiet", "unknown switch /quiet"},
    {"-S", "not a switch: -S"},
    {"/S setup.ini", "not a switch: setup.ini"},
    {"/", "not a switch: /"},
    {"/S=1", "/S takes no value"},
    {"/RUN=yes", "/RUN takes no value"},
    {"/LOG", "/LOG needs a value: /LOG=..."},
    {"/LOG=", "/LOG= needs a value"},
    {"/D=   ", "/D= needs a value"},
    {"/D=App", "/D= needs a full path such as C:\\Program Files\\App"},
    {"/D=C:\\A<B", "/D=C:\\A<B: "},
    // A switch after /D= is part of the path, whose level "Old " Windows would cut.
    {"/D=C:\\Old /S", "/D=C:\\Old /S: "},
    // A quote inside the path is still a character no name may hold.
    {"/D=C:\\A\"B", "/D=C:\\A\"B: "},
    {"/GROUP=..\\..\\Startup", "/GROUP=..\\..\\Startup: give a folder name inside the Start "
                               "menu's Programs folder"},
    {"/GROUP=C:\\Elsewhere", "/GROUP=C:\\Elsewhere: give a folder name inside the Start menu's "
                             "Programs folder"},
    {"/GROUP=A /NOGROUP", "/GROUP= and /NOGROUP cannot be combined"},
    {"/NOGROUP /GROUP=A", "/GROUP= and /NOGROUP cannot be combined"},
};

TEST(SetupSwitches, RefusedLinesNameTheProblem) {
    for (const RefusedCase &c : REFUSED) {
        SCOPED_TRACE(c.line);
        // Cuts the error to the expected length before comparing; substr also copes with an error
        // shorter than that.
        const std::string error = parseSetupSwitches(c.line).error;
        // A directory's problem is worded by the path rules; its start is ours.
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error);
        // The comparison above would accept any error if a row expected an empty start; this would
        // still catch a line that was accepted.
        EXPECT_FALSE(error.empty());
    }
}

// Parsing has to go on after the first bad switch, or "/X /S" would not come out as silent. "/S=1"
// is refused as a switch and does not count, and in the last line /S belongs to the path after
// /D=.
TEST(SetupSwitches, ARefusedLineStillSaysWhetherItWasSilent) {
    const struct {
        const char *line;
        bool silent;
    } cases[] = {{"/X /S", true},
                 {"/s /X", true},
                 {"/X", false},
                 {"/S=1", false},
                 {"/X /D=C:\\A /S", false}};
    for (const auto &c : cases) {
        const SwitchParse parse = parseSetupSwitches(c.line);
        EXPECT_NE(parse.error, "") << c.line;
        EXPECT_EQ(parse.switches.silent, c.silent) << c.line;
    }
}

// The installed copy is started as UNINSTALL.EXE /UNINSTALL [/S]; the
// installer's answers make no sense there and are refused.
TEST(SetupSwitches, UninstallTakesOnlyQuietAndLog) {
    // Here quiet is compared with the parser's silent field.
    struct Case {
        const char *line;
        bool uninstall;
        bool quiet;
        const char *error; // start of the error; empty: accepted
    };
    // uninstall stays true on refused lines such as "/UNINSTALL /Q", so the mode is known beside
    // the error. Names must match whole: "/UNINSTALLX" is an unknown switch and leaves it false.
    // In the last line /S comes before /D=, so it still counts as quiet.
    for (const Case &c :
         {Case{"", false, false, ""}, Case{"/S", false, true, ""},
          Case{"/UNINSTALL", true, false, ""}, Case{"  /uninstall   ", true, false, ""},
          Case{"/Uninstall /s", true, true, ""}, Case{"/S /UNINSTALL", true, true, ""},
          Case{"\"/UNINSTALL\" \"/S\"", true, true, ""},
          Case{"/UNINSTALL /S /LOG=C:\\u.log", true, true, ""},
          Case{"/UNINSTALL /Q", true, false, "unknown switch /Q"},
          Case{"/UNINSTALL extra", true, false, "not a switch: extra"},
          Case{"-Uninstall", false, false, "not a switch: -Uninstall"},
          Case{"/UNINSTALLX", false, false, "unknown switch /UNINSTALLX"},
          Case{"/UNINSTALL /RUN", true, false, "/UNINSTALL takes no other switch"},
          Case{"/UNINSTALL /NOGROUP", true, false, "/UNINSTALL takes no other switch"},
          Case{"/UNINSTALL /?", true, false, "/UNINSTALL takes no other switch"},
          Case{"/UNINSTALL /S /D=C:\\App", true, true, "/UNINSTALL takes no other switch"}}) {
        SCOPED_TRACE(c.line);
        const SwitchParse parse = parseSetupSwitches(c.line);
        EXPECT_EQ(parse.error.substr(0, std::string(c.error).size()), c.error);
        // An empty expected start matches any error in the line above, so this one makes sure that
        // accepted lines really have none.
        EXPECT_EQ(parse.error.empty(), std::string(c.error).empty());
        EXPECT_EQ(parse.switches.uninstall, c.uninstall);
        EXPECT_EQ(parse.switches.silent, c.quiet);
    }
}

// Searches for each piece anywhere in the text, so order and layout may change freely. The default
// log name comes from its constant, so the help must follow when that changes.
TEST(SetupSwitches, HelpNamesEverySwitchAndStatus) {
    const std::string help = setupSwitchesHelp();
    for (const char *word :
         {"/S", "/D=PATH", "/GROUP=NAME", "/NOGROUP", "/RUN", "/LOG=FILE", "/?", DEFAULT_SILENT_LOG,
          "0 installed", "1 failed", "2 bad command line", "3 cancelled", "4 damaged"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}

} // namespace
} // namespace orvanta
