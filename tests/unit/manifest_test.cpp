/*
 * Checks how the TOML text of a package manifest becomes a Manifest, and how mistakes in it are
 * reported. Before each test a fixture writes a small tree of source files into a temporary
 * directory; parse() then reads an inline text against that tree, so the sources it names are real
 * files. Tests look at the returned rows, texts, warnings and notes, or go through errorOf(),
 * which turns a thrown EPackError into its message. Folder tests build their text with docsEntry()
 * and compare paths through folderPaths(). Expected counts rest on the fixture's tree, so a file
 * added there changes many of them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "pack/manifest.h"
#include "pack/pack_error.h"
#include "pack/package_writer.h"
#include "platform/platform.h"
#include "test_support.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

// A folder with a few source files for manifests to name.
class ManifestTest : public ::testing::Test {
protected:
    // The lengths matter, since tests compare sizes: "MZ hello" is 8 bytes, "read me" 7 and "yy"
    // 2. The docs folder holds five files in all, and Sub2 and sub differ in the case of their
    // first letter so that sorting and pattern matching by case can be seen.
    void SetUp() override {
        put("hello.exe", "MZ hello");
        put("readme.txt", "read me");
        put("docs/b.txt", "bb");
        put("docs/a.txt", "a");
        put("docs/sub/z.txt", "zzz");
        put("docs/sub/deeper/y.txt", "yy");
        put("docs/Sub2/x.txt", "x");
    }

    // Writes one file below base(), making its parent folders first. The relative path uses / and
    // UTF-8; it is converted back at the end because the write helper takes the program's own path
    // form.
    void put(const std::string &relative, const std::string &content) {
        const fs::path path = base() / fs::u8path(relative);
        fs::create_directories(path.parent_path());
        test::writeWholeFile(platform::fromNativePath(path.u8string()), content);
    }

    // The temporary directory as a std::filesystem path. Expected messages are built from it,
    // because they hold full paths that differ from run to run.
    fs::path base() const { return fs::u8path(platform::toNativePath(dir_.path())); }

    // No file called pkg.toml is read here: the name is only the label that messages begin with,
    // and base() is the folder from which sources are resolved.
    Manifest parse(const std::string &text, const ManifestDefines &defines = {}) const {
        return parseManifest(text, "pkg.toml", base(), defines);
    }

    // The message of the EPackError that parsing throws, or "" when it does not.
    std::string errorOf(const std::string &text, const ManifestDefines &defines = {}) const {
        // Only EPackError is turned into text. Any other exception leaves this method and fails
        // the test, so a wrong exception type cannot pass as a message.
        try {
            parse(text, defines);
        } catch (const EPackError &e) {
            return e.what();
        }
        return {};
    }

    // GoogleTest builds a new fixture object for each test, so each one gets its own directory and
    // may add, link or lock files freely.
    test::TempDir dir_;
};

TEST_F(ManifestTest, DefaultsComeFromTheName) {
    const Manifest m = parse("name = \"Demo\"\n[[files]]\nsource = \"hello.exe\"\n");
    EXPECT_EQ(m.packageName, "Demo");
    // The whole table is compared with the function that makes it, and the literals below pin the
    // values themselves, so a changed default shows up even though both sides of this line would
    // change together.
    EXPECT_EQ(m.texts, defaultTexts("Demo"));
    EXPECT_EQ(m.texts[TEXT_TITLE], "Demo");
    EXPECT_EQ(m.texts[TEXT_DEFAULT_DIRECTORY], "C:\\Demo");
    EXPECT_EQ(m.texts[TEXT_DEFAULT_FOLDER], "Demo");
    EXPECT_EQ(m.texts[TEXT_DISK_PROMPT], "Please insert disk #");
    EXPECT_EQ(m.texts[TEXT_WRONG_DISK], "That's not the correct disk, try again.");
    EXPECT_EQ(m.texts[TEXT_PROGRESS_CAPTION], "Extracting Files...");
    // Colours hold red in the lowest byte and blue in the third, so this default is pure blue,
    // running down to black, with a white title.
    EXPECT_EQ(m.gradientTop, 0x00FF0000u);
    EXPECT_EQ(m.gradientBottom, 0u);
    EXPECT_EQ(m.titleColor, 0x00FFFFFFu);
    // Zero cannot be written in a manifest, where the smallest volumeSize is 1, so it can only
    // mean that the key was absent.
    EXPECT_EQ(m.volumeSize, 0u);
    EXPECT_FALSE(m.hasRelease);
    EXPECT_EQ(m.mainProgram, "");
    ASSERT_EQ(m.files.size(), 1u);
    EXPECT_EQ(m.files[0].name, "hello.exe");
    EXPECT_EQ(m.files[0].subdir, "");
    EXPECT_TRUE(m.files[0].overwrite);
    EXPECT_EQ(m.files[0].size, 8u);
}

TEST_F(ManifestTest, ReadsEveryKey) {
    const Manifest m = parse(R"(
name = "Demo"
mainProgram = "HELLO.EXE"
gradientTop = "#123456"
gradientBottom = "#abcdef"
titleColor = "#FF0000"
volumeSize = 4096
release = 2024-05-01T12:00:07
[texts]
title = "Caf\u00e9 \u20ac"
ok = "Weiter"
progressCaption = ""
[[files]]
source = "hello.exe"
name = "HELLO.EXE"
[[files]]
source = "readme.txt"
subdir = "doc/en/"
overwrite = false
)");
    EXPECT_EQ(m.mainProgram, "HELLO.EXE");
    // The text gives red, green, blue, while the number holds them the other way round: #123456
    // has red 0x12, which ends up in the lowest byte, giving 0x00563412.
    EXPECT_EQ(m.gradientTop, 0x00563412u);
    EXPECT_EQ(m.gradientBottom, 0x00EFCDABu);
    EXPECT_EQ(m.titleColor, 0x000000FFu);
    EXPECT_EQ(m.volumeSize, 4096u);
    ASSERT_TRUE(m.hasRelease);
    // 2024-05-01: (44 << 9) | (5 << 5) | 1; 12:00:07 in two-second units: (12 << 11) | 3.
    EXPECT_EQ(static_cast<std::uint32_t>(m.releaseDosDateTime), 0x58A16003u);
    // Texts of the block are stored in Windows-1252, one byte per character: the e with acute is
    // 0xE9 and the euro sign 0x80.
    EXPECT_EQ(m.texts[TEXT_TITLE], "Caf\xE9 \x80");
    EXPECT_EQ(m.texts[TEXT_OK], "Weiter");
    // The [texts] table replaces single keys, so one that it does not mention keeps its built-in
    // text.
    EXPECT_EQ(m.texts[TEXT_CANCEL], "Cancel");
    // An empty string counts as a given value and replaces the default caption; it is not treated
    // like a missing key.
    EXPECT_EQ(m.texts[TEXT_PROGRESS_CAPTION], "");
    ASSERT_EQ(m.files.size(), 2u);
    EXPECT_EQ(m.files[0].name, "HELLO.EXE");
    EXPECT_EQ(m.files[1].name, "readme.txt");
    // Slashes become backslashes and the trailing one is dropped, so "doc/en/" and "doc/en" lead
    // to the same folder.
    EXPECT_EQ(m.files[1].subdir, "doc\\en");
    EXPECT_FALSE(m.files[1].overwrite);
}

TEST_F(ManifestTest, VolumeSizesAndReleaseForms) {
    // The disk names stand for fewer bytes than their figures suggest: "360K" gives 362496, while
    // 360 * 1024 would be 368640. Plain numbers are taken as bytes, up to the largest 32-bit
    // value.
    const struct {
        const char *value;
        std::uint64_t bytes;
    } sizes[] = {{"\"360K\"", 362496},       {"\"720K\"", 730112},   {"\"1.2M\"", 1213952},
                 {"\"1.44M\"", 1457664},     {"\"2.88M\"", 2931712}, {"1", 1},
                 {"4294967295", 4294967295u}};
    // These manifests list no files at all, which parsing accepts.
    for (const auto &s : sizes)
        EXPECT_EQ(parse(std::string("name = \"D\"\nvolumeSize = ") + s.value).volumeSize, s.bytes)
            << s.value;
    const Manifest dateOnly = parse("name = \"D\"\nrelease = 1980-01-01");
    // DOS dates count years from 1980, so this is year 0, month 1, day 1: 33 in the upper 16 bits.
    // A date without a time leaves the lower 16 bits at zero, which is midnight.
    EXPECT_EQ(dateOnly.releaseDosDateTime, (1 << 5 | 1) << 16);
}

TEST_F(ManifestTest, FolderEntriesWalkInAStableOrder) {
    const Manifest m = parse(R"(
name = "Demo"
[[files]]
folder = "docs"
subdir = "DOC"
overwrite = false
)");
    // The order must not depend on how the file system lists a folder. A folder's files come
    // before its subfolders, which is why z.txt precedes deeper, and names sort by byte value,
    // which puts Sub2 before sub.
    const char *expected[][2] = {
        {"DOC", "a.txt"},
        {"DOC", "b.txt"},
        {"DOC\\Sub2", "x.txt"},
        {"DOC\\sub", "z.txt"},
        {"DOC\\sub\\deeper", "y.txt"},
    };
    // This has to stop the test on a mismatch, because the loop below indexes expected with the
    // number of files.
    ASSERT_EQ(m.files.size(), std::size(expected));
    for (std::size_t i = 0; i < m.files.size(); ++i) {
        EXPECT_EQ(m.files[i].subdir, expected[i][0]) << i;
        EXPECT_EQ(m.files[i].name, expected[i][1]) << i;
        EXPECT_FALSE(m.files[i].overwrite);
    }
    EXPECT_EQ(m.files[4].size, 2u);
}

TEST_F(ManifestTest, DefinesFillPlaceholders) {
    // A doubled dollar sign is the escape for a literal one, so $${kept} comes out as ${kept}
    // without a define of that name. The source becomes ./hello.exe, and the installed name is
    // still only its last part.
    const Manifest m = parse(R"(
name = "${NAME} $${kept}"
[[files]]
source = "${DIR}/hello.exe"
)",
                             {{"NAME", "Demo"}, {"DIR", "."}});
    EXPECT_EQ(m.packageName, "Demo ${kept}");
    ASSERT_EQ(m.files.size(), 1u);
    EXPECT_EQ(m.files[0].name, "hello.exe");
}

TEST_F(ManifestTest, ErrorsNameTheManifestTheLineAndTheKey) {
    // Each case is a whole manifest and a part of the message it must give, with lines counted
    // from 1. Some sit right at a limit: a name of 250 letters makes the footer "name Setup",
    // which is 250 + 6 = 256 bytes where 255 fit. Where subdir holds a device name and name
    // follows it, the message must still point at the line of subdir.
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"title = \"x\"", "pkg.toml:1: title: unknown key"},
        {"name = \"D\"\nvolumSize = 4096", "pkg.toml:2: volumSize: unknown key; did you mean "
                                           "'volumeSize'?"},
        {"name = \"\"", "pkg.toml:1: name: the package needs a name"},
        {"mainProgram = \"A.EXE\"", "name: the package needs a name"},
        {"name = \"D\"\n\ngradientTop = \"#12345\"", "pkg.toml:3: gradientTop: \"#12345\""},
        {"name = \"D\"\ntitleColor = \"red\"", "titleColor: \"red\" is not a colour"},
        {"name = \"D\"\nvolumeSize = \"1.4M\"", "pkg.toml:2: volumeSize: must be a number"},
        {"name = \"D\"\nvolumeSize = 0", "volumeSize: must be from 1"},
        {"name = \"D\"\nrelease = 2024-05-01T12:00:00Z", "release: give a local date"},
        {"name = \"D\"\nrelease = 1979-12-31", "release: the year must lie between"},
        {"name = \"D\"\nrelease = \"today\"", "release: must be a date"},
        {"name = \"D\"\nrelease = \"2024-05-01T12:00:00\"",
         "pkg.toml:2: release: \"2024-05-01T12:00:00\" is a string; a date is written without "
         "quotes"},
        {"name = \"" + std::string(250, 'n') + "\"",
         "pkg.toml:1: name: too long for the text texts.footer made from it (256 bytes"},
        {"name = \"D\"\n[texts]\ntitle = \"\u0416\"",
         "pkg.toml:3: texts.title: the character U+0416"},
        {"name = \"D\"\n[texts]\nfootr = \"x\"",
         "texts.footr: unknown key; did you mean 'footer'?"},
        {"name = \"D\"\n[[files]]\nfolder = \"docs\"\nexlude = [\"a\"]",
         "pkg.toml:4: files.exlude: unknown key; did you mean 'exclude'?"},
        {"name = \"D\"\n[[files]]\nsource = \"missing.exe\"",
         "pkg.toml:3: files.source: cannot find"},
        {"name = \"D\"\n[[files]]\nsource = \"hello.exe\"\nfolder = \"docs\"",
         "pkg.toml:4: files.folder: this entry gives source too (line 3); an entry takes either "
         "source or folder"},
        {"name = \"D\"\n[[files]]\nsubdir = \"X\"", "pkg.toml:2: files: each entry needs either "
                                                    "source or folder"},
#ifndef _WIN32
        // A backslash separates levels on Windows, and only there.
        {"name = \"D\"\n[[files]]\nsource = \"docs\\\\a.txt\"",
         "files.source: cannot find " + (base() / "docs\\a.txt").u8string() + " (" +
             platform::systemErrorText(platform::ERR_FILE_NOT_FOUND) +
             "); write / between folders, and give the folder it "
             "goes to in subdir"},
#endif
        {"name = \"D\"\n[[files]]\nsource = \"docs\"",
         "pkg.toml:3: files.source: " + (base() / "docs").u8string() +
             " is a folder; give it as folder = \"docs\""},
        {"name = \"D\"\n[[files]]\nfolder = \"readme.txt\"",
         "pkg.toml:3: files.folder: " + (base() / "readme.txt").u8string() +
             " is a file, not a folder; give it as source = \"readme.txt\""},
        {"name = \"D\"\n[[files]]\nfolder = \"nodocs\"",
         "pkg.toml:3: files.folder: cannot find the folder " + (base() / "nodocs").u8string() +
             " (" + platform::systemErrorText(platform::ERR_FILE_NOT_FOUND) + ")"},
        {"name = \"D\"\n[[files]]\nfolder = \"docs\"\nexclude = [\"a.txt\", \"sub\\\\*.txt\"]",
         "pkg.toml:4: files.exclude: \"sub\\*.txt\" holds a backslash; write / between levels"},
        {"name = \"D\"\n[[files]]\nfolder = \"docs\"\nexclude = \"*.txt\"",
         "pkg.toml:4: files.exclude: must be an array of patterns"},
        {"name = \"D\"\n[[files]]\nfolder = \"docs\"\ninclude = []",
         "pkg.toml:4: files.include: takes nothing from the folder"},
        {"name = \"D\"\n[[files]]\nfolder = \"docs\"\ninclude = [\"../x\"]",
         "pkg.toml:4: files.include: \"../x\" holds \"..\""},
        {"name = \"D\"\n[[files]]\nsource = \"hello.exe\"\n\nexclude = [\"*.txt\"]",
         "pkg.toml:5: files.exclude: only a folder entry takes patterns"},
        {"name = \"D\"\n[[files]]\nsource = \"hello.exe\"\nname = \"a\\\\b\"",
         "files.name: \"a\\b\" holds a character"},
        {"name = \"D\"\n[[files]]\nsource = \"hello.exe\"\nname = \"..\"",
         "files.name: \"..\" is not a file name"},
        {"name = \"D\"\n[[files]]\nsource = \"hello.exe\"\nsubdir = \"/abs\"",
         "files.subdir: \"/abs\" is absolute"},
        {"name = \"D\"\n[[files]]\nsource = \"hello.exe\"\nsubdir = \"a/../../up\"",
         "files.subdir: \"..\" is not a file name"},
        {"name = \"D\"\n[[files]]\nsource = \"hello.exe\"\nsubdir = \"C:/x\"",
         "files.subdir: \"C:\" holds a character"},
        {"name = \"D\"\n[[files]]\nsource = \"hello.exe\"\nname = \"nul.txt\"",
         "pkg.toml:4: files.name: name \"nul.txt\" is a device name on Windows"},
        {"name = \"D\"\n[[files]]\nsource = \"hello.exe\"\nsubdir = \"docs/COM3\"",
         "pkg.toml:4: files.subdir: subdir \"docs\\COM3\" holds \"COM3\", a device name on "
         "Windows"},
        {"name = \"D\"\n[[files]]\nsource = \"hello.exe\"\nsubdir = \"docs/COM3\"\nname = \"A\"",
         "pkg.toml:4: files.subdir: "},
        {"name = \"D\"\n[[files]]\nsource = \"hello.exe\"\nsubdir = \"a//b\"",
         "files.subdir: \"\" is not a file name"},
        {"name = \"D\"\n[[files]]\nfolder = \"docs\"\nname = \"X\"",
         "files.name: a folder entry takes"},
        {"name = \"D\"\n[[files]]\nsource = \"hello.exe\"\nname = \"X\"\n[[files]]\n"
         "source = \"readme.txt\"\nname = \"x\"",
         "would both be installed as X"},
        {"name = \"D\"\nmainProgram = \"OTHER.EXE\"\n[[files]]\nsource = \"hello.exe\"",
         "mainProgram: no file of the package is named \"OTHER.EXE\""},
        {"name = \"${WHO}\"", "pkg.toml:1: name: \"${WHO}\" is not defined"},
        {"name = \"D\"\n[[files]]\nsource = \"hello.exe\"\noverwrite = \"no\"",
         "files.overwrite: must be true or false"},
        {"name = \"D\"\nfiles = 3", "files: must be an array"},
        {"name = \"D\"\n[texts]\nterminated = \"" + std::string(256, 't') + "\"",
         "texts.terminated: 256 bytes"},
        {"name = \"D\"\n\nthis is not toml", "pkg.toml:3: "},
    };
    for (const auto &c : cases) {
        // No defines are passed, which is what makes ${WHO} undefined in its case.
        const std::string message = errorOf(c.text);
        EXPECT_NE(message.find(c.expected), std::string::npos)
            << "manifest:\n"
            << c.text << "\nmessage: " << message;
        // The find above accepts the expected part anywhere in the message, so this makes sure
        // that each message also begins with the manifest's label.
        EXPECT_EQ(message.rfind("pkg.toml", 0), 0u) << message;
    }
}

// A [[files]] entry for docs with the given exclude and include lists (none
// when empty).
std::string docsEntry(const std::vector<std::string> &exclude,
                      const std::vector<std::string> &include = {}) {
    // Builds a TOML array; an output longer than the opening bracket shows that an element is
    // already there and a comma is due: a and b give ["a", "b"]. Patterns are not escaped, so a
    // backslash or a quote in one would be read by TOML.
    const auto array = [](const std::vector<std::string> &patterns) {
        std::string out = "[";
        for (const std::string &pattern : patterns)
            out += (out.size() > 1 ? ", \"" : "\"") + pattern + "\"";
        return out + "]";
    };
    std::string text = "name = \"D\"\n[[files]]\nfolder = \"docs\"\nsubdir = \"DOC\"\n";
    if (!exclude.empty())
        text += "exclude = " + array(exclude) + "\n";
    // An empty list leaves the key out altogether, since include = [] is an error of its own and
    // does not mean "no restriction".
    if (!include.empty())
        text += "include = " + array(include) + "\n";
    return text;
}

// Gives the path of each row below the walked folder, with / between levels and without the subdir
// it is installed to, in the order of the manifest's rows.
std::vector<std::string> folderPaths(const Manifest &m) {
    std::vector<std::string> paths;
    for (const ManifestFile &file : m.files)
        paths.push_back(file.folderPath);
    return paths;
}

TEST_F(ManifestTest, FolderEntriesTakeWhatTheirPatternsLeave) {
    using Paths = std::vector<std::string>;
    // A path is taken when no exclude matches it and, if there are includes, at least one of them
    // does; so exclude sub/deeper/ with include sub/ leaves only sub/z.txt. A pattern without an
    // inner slash applies at any depth, as "?.txt" shows by taking x.txt from Sub2. Letter case
    // counts: excluding sub/ keeps Sub2.
    const struct {
        Paths exclude;
        Paths include;
        Paths taken;
    } cases[] = {
        {{}, {}, {"a.txt", "b.txt", "Sub2/x.txt", "sub/z.txt", "sub/deeper/y.txt"}},
        {{"a.txt"}, {}, {"b.txt", "Sub2/x.txt", "sub/z.txt", "sub/deeper/y.txt"}},
        {{"sub/"}, {}, {"a.txt", "b.txt", "Sub2/x.txt"}},
        {{"sub"}, {}, {"a.txt", "b.txt", "Sub2/x.txt"}},
        {{"**/y.txt", "/b.txt"}, {}, {"a.txt", "Sub2/x.txt", "sub/z.txt"}},
        {{"sub/**"}, {}, {"a.txt", "b.txt", "Sub2/x.txt"}},
        {{"*/z.txt", "deeper/"}, {}, {"a.txt", "b.txt", "Sub2/x.txt"}},
        {{}, {"sub/"}, {"sub/z.txt", "sub/deeper/y.txt"}},
        {{}, {"?.txt"}, {"a.txt", "b.txt", "Sub2/x.txt", "sub/z.txt", "sub/deeper/y.txt"}},
        {{"Sub2/"}, {"z.txt", "x.txt"}, {"sub/z.txt"}},
        {{"sub/deeper/"}, {"sub/"}, {"sub/z.txt"}},
    };
    for (const auto &c : cases) {
        const std::string text = docsEntry(c.exclude, c.include);
        const Manifest m = parse(text);
        EXPECT_EQ(folderPaths(m), c.taken) << text;
        ASSERT_EQ(m.folderWalks.size(), 1u);
        // The walk lists taken and left-out paths together, and an empty leftOutBy marks a taken
        // one. Their number must agree with the rows, or a listing of the walk would contradict
        // the package.
        std::size_t taken = 0;
        for (const FolderWalkItem &item : m.folderWalks[0].items)
            taken += item.leftOutBy.empty() ? 1 : 0;
        EXPECT_EQ(taken, c.taken.size()) << text;
    }
    // Rows keep their places below subdir, whatever was left out beside them.
    const Manifest m = parse(docsEntry({"a.txt", "sub/"}));
    // Of the five files, b.txt and Sub2/x.txt are left once a.txt and the two files below sub are
    // gone.
    ASSERT_EQ(m.files.size(), 2u);
    EXPECT_EQ(m.files[1].subdir, "DOC\\Sub2");
    EXPECT_EQ(m.files[1].name, "x.txt");
}

TEST_F(ManifestTest, AFolderWalkSaysWhatLeftEachPathOut) {
    // The include alone would take b.txt, so this also shows that an exclude wins and that it is
    // the pattern reported.
    const Manifest m = parse(docsEntry({"b.txt", "sub/"}, {"*.txt"}));
    ASSERT_EQ(m.folderWalks.size(), 1u);
    const FolderWalk &walk = m.folderWalks[0];
    EXPECT_EQ(walk.where, "pkg.toml:3");
    EXPECT_EQ(walk.folder, (base() / "docs").u8string());
    // An excluded folder appears once, with a trailing slash, and nothing below it is listed:
    // sub/z.txt and sub/deeper/y.txt have no items of their own.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"a.txt", ""},
        {"b.txt", "exclude \"b.txt\""},
        {"Sub2/x.txt", ""},
        {"sub/", "exclude \"sub/\""},
    };
    // The loop indexes the items by the length of expected, so a shorter walk has to end the test
    // here.
    ASSERT_EQ(walk.items.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(walk.items[i].path, expected[i].first) << i;
        EXPECT_EQ(walk.items[i].leftOutBy, expected[i].second) << i;
    }
    put("docs/notes.md", "n");
    const Manifest md = parse(docsEntry({}, {"*.txt"}));
    // Index 2 follows from the order of the walk: a.txt, b.txt and notes.md stand before any
    // subfolder. No single pattern is to blame when a path fails every include, hence the general
    // wording.
    EXPECT_EQ(md.folderWalks[0].items[2].path, "notes.md");
    EXPECT_EQ(md.folderWalks[0].items[2].leftOutBy, "no include pattern");
    // Paths that no include takes are ordinary; only a pattern that matches nothing gives a
    // warning, and "*.txt" matches here.
    EXPECT_TRUE(md.warnings.empty());
}

TEST_F(ManifestTest, PatternsThatMatchNothingAreWarnedAbout) {
    const Manifest m = parse(R"(name = "D"
[[files]]
folder = "docs"
exclude = ["*.bak",
           "a.txt"]
include = ["*.txt", "*.htm"]
)");
    // An idle pattern does not stop the parse: a.txt is still excluded, which leaves four of the
    // five files.
    EXPECT_EQ(m.files.size(), 4u);
    const std::string docs = (base() / "docs").u8string();
    EXPECT_EQ(m.warnings, (std::vector<std::string>{
                              "pkg.toml:4: files.exclude: \"*.bak\" matches nothing in " + docs,
                              "pkg.toml:6: files.include: \"*.htm\" matches nothing in " + docs,
                          }));
    // The whole message is compared, so a suggestion added behind "unknown key" would fail this.
    EXPECT_EQ(errorOf("name = \"D\"\n[texts]\nbanner = \"x\""),
              "pkg.toml:3: texts.banner: unknown key")
        << "no suggestion when no key is near";
}

// The same name in two letter cases is one file on Windows: refused, and the
// message names the exclude that keeps one of them.
TEST_F(ManifestTest, ACaseCollisionNamesTheExcludeThatResolvesIt) {
    // On a file system that ignores case these two calls write into z.txt and a.txt, and no second
    // file appears; the count below finds that out.
    put("docs/sub/Z.txt", "ZZ");
    put("docs/A.txt", "AA");
    // Counts regular files only, because sub also holds the folder deeper. Two files mean that
    // z.txt and Z.txt exist side by side.
    std::size_t names = 0;
    for (const auto &entry : fs::directory_iterator(base() / "docs" / "sub"))
        names += entry.is_regular_file() ? 1 : 0;
    if (names != 2)
        GTEST_SKIP() << "this file system ignores letter case";
    const std::string docs = (base() / "docs").u8string();
    // The common target is shown in capitals, the form in which the names agree. The suggested
    // pattern starts with a slash to tie it to the top of the folder; a bare A.txt would also
    // match files of that name further down.
    EXPECT_EQ(errorOf(docsEntry({})),
              "pkg.toml:3: files.folder: " + (base() / "docs" / "a.txt").u8string() + " and " +
                  (base() / "docs" / "A.txt").u8string() +
                  " would both be installed as DOC\\A.TXT; leave one out with exclude = "
                  "[\"/A.txt\"]");
    // One collision is reported at a time: only when A.txt is excluded does the pair in sub come
    // up. Its pattern already holds an inner slash and needs no leading one.
    EXPECT_NE(errorOf(docsEntry({"/A.txt"}))
                  .find("would both be installed as DOC\\SUB\\Z.TXT; leave one out with exclude = "
                        "[\"sub/Z.txt\"]"),
              std::string::npos);
    // Following both suggestions must give a manifest that parses: seven files on disk, two
    // excluded, five left, and no pattern without a match.
    const Manifest m = parse(docsEntry({"/A.txt", "sub/Z.txt"}));
    EXPECT_EQ(m.files.size(), 5u);
    EXPECT_TRUE(m.warnings.empty());
    // A row of a source entry has no exclude: the folder entry's row is named.
    EXPECT_NE(errorOf("name = \"D\"\n[[files]]\nsource = \"readme.txt\"\nsubdir = \"DOC\"\nname = "
                      "\"A.TXT\"\n" +
                      docsEntry({"sub/Z.txt"}).substr(11))
                  .find("pkg.toml:7: files.folder: "),
              std::string::npos);
}

// What pack writes into the folder a folder entry takes is left out, so that
// a second run does not pack the first one's package.
TEST_F(ManifestTest, APacksOwnOutputIsLeftOutWithANote) {
    for (const char *name :
         {"SETUP.EXE", "DISK1.CMP", "DISK12.CMP.orvanta-part3", "DISK256.CMP", "DISK1.CMP.bak"})
        put(name, "old package");
    // This has a name that pack writes but lies in a subfolder, so it must stay in the package
    // when the output folder is base() itself.
    put("docs/SETUP.EXE", "a file of the package");
    put("out/SETUP.EXE", "old package");
    const std::string text = "name = \"D\"\n[[files]]\nfolder = \".\"\n";
    // Returns the first four paths, which are the files directly in the folder when pack's output
    // is left out; the walk puts them ahead of all subfolders. It needs a manifest with at least
    // four rows.
    const auto taken = [](const Manifest &m) {
        std::vector<std::string> paths = folderPaths(m);
        return std::vector<std::string>(paths.begin(), paths.begin() + 4);
    };
    const Manifest plain = parse(text);
    // Seven files from the fixture, five written by the loop and two more SETUP.EXE. Without an
    // output folder nothing counts as pack's own, so all 14 are taken.
    EXPECT_EQ(plain.files.size(), 14u);
    EXPECT_TRUE(plain.notes.empty());

    const Manifest here =
        parseManifest(text, "pkg.toml", base(), {}, PackOutput{base(), writtenByPack});
    // DISK256.CMP and DISK1.CMP.bak resemble pack's files, but writtenByPack does not accept their
    // names, so they stay.
    EXPECT_EQ(taken(here), (std::vector<std::string>{"DISK1.CMP.bak", "DISK256.CMP", "hello.exe",
                                                     "readme.txt"}));
    // Three of the 14 are left out, all directly in the output folder; docs/SETUP.EXE and
    // out/SETUP.EXE remain.
    EXPECT_EQ(here.files.size(), 11u);
    EXPECT_EQ(here.notes, (std::vector<std::string>{
                              "pkg.toml:3: files.folder: leaves out what pack writes: DISK1.CMP, "
                              "DISK12.CMP.orvanta-part3, SETUP.EXE"}));

    // The empty last part gives the output path a trailing separator, which must not keep it from
    // being recognised as the folder out met on the walk.
    const Manifest below =
        parseManifest(text, "pkg.toml", base(), {}, PackOutput{base() / "out" / "", writtenByPack});
    EXPECT_EQ(below.files.size(), 13u);
    // Since out sorts behind docs, its SETUP.EXE would be the last row if it had been taken; the
    // last row being y.txt shows that it was not.
    EXPECT_EQ(below.files.back().folderPath, "docs/sub/deeper/y.txt");
    EXPECT_EQ(below.notes, (std::vector<std::string>{
                               "pkg.toml:3: files.folder: leaves out what pack writes: out/"}));
    // An output folder that does not exist yet holds nothing to leave out.
    EXPECT_EQ(parseManifest(text, "pkg.toml", base(), {}, PackOutput{base() / "new", writtenByPack})
                  .files.size(),
              14u);
}

#ifndef _WIN32
// Links in a folder are followed; one that loops, or leads nowhere, is
// refused naming it and the exclude that leaves it out.
TEST_F(ManifestTest, SymbolicLinksAreFollowedAndTheirLoopsNamed) {
    const fs::path docs = base() / "docs";
    // The target is relative to the folder that holds the link, so this leads to docs/a.txt.
    fs::create_symlink("a.txt", docs / "link.txt");
    const Manifest linked = parse(docsEntry({}));
    ASSERT_EQ(linked.files.size(), 6u);
    EXPECT_EQ(linked.files[2].name, "link.txt");
    // The size is that of the target, whose content is the single byte "a", and not the length of
    // the link's own text.
    EXPECT_EQ(linked.files[2].size, 1u);

    // Targets are resolved from the folder of the link. For sideways, ../../Sub2/../sub climbs
    // from docs/sub/deeper to docs, passes through Sub2 and ends in docs/sub, a folder the walk is
    // already inside; the message must name that resolved folder. The last field is the exclude
    // the test then uses, which need not be spelled like the suggested one.
    const struct {
        const char *link;   // below docs
        const char *target; // as the link holds it
        bool folder;
        std::string message;
        const char *exclude;
    } cases[] = {
        {"sub/up", "..", true,
         "symbolic-link loop: " + (docs / "sub" / "up").u8string() + " leads back to " +
             docs.u8string() + "; leave it out with exclude = [\"sub/up\"]",
         "sub/up"},
        {"sub/deeper/sideways", "../../Sub2/../sub", true,
         "symbolic-link loop: " + (docs / "sub" / "deeper" / "sideways").u8string() +
             " leads back to " + (docs / "sub").u8string() +
             "; leave it out with exclude = [\"sub/deeper/sideways\"]",
         "sideways/"},
        {"self", "self", false,
         "symbolic-link loop at " + (docs / "self").u8string() +
             " (Too many levels of symbolic links); leave it out with exclude = [\"/self\"]",
         "self"},
        {"gone", "nowhere", false,
         "the symbolic link " + (docs / "gone").u8string() +
             " leads to nothing (No such file or directory); leave it out with exclude = "
             "[\"/gone\"]",
         "/gone"},
    };
    for (const auto &c : cases) {
        const fs::path link = docs / c.link;
        // The standard asks for the directory form when the target is a folder, since some systems
        // store the two kinds of link differently.
        if (c.folder)
            fs::create_directory_symlink(c.target, link);
        else
            fs::create_symlink(c.target, link);
        EXPECT_EQ(errorOf(docsEntry({})), "pkg.toml:3: files.folder: " + c.message) << c.link;
        // An excluded link must not be followed at all, or the same error would come up again
        // before the pattern could help.
        const Manifest m = parse(docsEntry({c.exclude}));
        // The five files of docs and link.txt, which stays in place through all the cases.
        EXPECT_EQ(m.files.size(), 6u) << c.link;
        EXPECT_TRUE(m.warnings.empty()) << c.link;
        // Removes the link itself and not what it leads to. If it stayed, the next case would stop
        // at this link's error.
        fs::remove(link);
    }
}

TEST_F(ManifestTest, SourcesAndManifestsThatCannotBeReadGiveTheSystemsReason) {
    try {
        loadManifest(base() / "docs", {});
        // FAIL records the failure and returns from the test; it throws nothing, so the handler
        // below does not hide it.
        FAIL() << "a folder read as a manifest";
    } catch (const EPackError &e) {
        EXPECT_EQ(std::string(e.what()),
                  (base() / "docs").u8string() + ": cannot open the manifest (Is a directory)");
    }
    // File permissions do not hold root back, so the reads below would succeed and there would be
    // no error to compare.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    put("secret.txt", "s");
    fs::permissions(base() / "secret.txt", fs::perms::none);
    EXPECT_EQ(errorOf("name = \"D\"\n[[files]]\nsource = \"secret.txt\""),
              "pkg.toml:3: files.source: cannot read " + (base() / "secret.txt").u8string() +
                  " (Permission denied)");
    // Without permissions on sub its entries cannot be listed, so this error comes from walking
    // the folder and not from reading a file.
    fs::permissions(base() / "docs" / "sub", fs::perms::none);
    EXPECT_EQ(errorOf(docsEntry({})), "pkg.toml:3: files.folder: cannot read the folder " +
                                          (base() / "docs" / "sub").u8string() +
                                          " (Permission denied)");
    // The exclude is applied before the folder is opened, which lets a manifest step around a
    // folder that cannot be read; a.txt, b.txt and Sub2/x.txt are left.
    EXPECT_EQ(parse(docsEntry({"sub/"})).files.size(), 3u) << "an exclude keeps it from being read";
    // Gives the owner access again, because a locked folder that still has files in it cannot be
    // emptied when the temporary directory is cleared.
    fs::permissions(base() / "docs" / "sub", fs::perms::owner_all);
}
#endif

TEST_F(ManifestTest, LoadTakesSourcesFromTheManifestsFolder) {
    // The source climbs out of pkg, so it is found only if it is resolved from the folder of the
    // manifest; taken from base() it would point outside the fixture's tree. The 7 bytes below are
    // those of readme.txt.
    put("pkg/package.toml", "name = \"D\"\n[[files]]\nsource = \"../readme.txt\"\n");
    const Manifest m = loadManifest(base() / "pkg" / "package.toml", {});
    ASSERT_EQ(m.files.size(), 1u);
    EXPECT_EQ(m.files[0].size, 7u);
    try {
        loadManifest(base() / "nowhere.toml", {});
        FAIL() << "no exception";
    } catch (const EPackError &e) {
        EXPECT_NE(std::string(e.what()).find("nowhere.toml: cannot open"), std::string::npos);
    }
}

TEST_F(ManifestTest, UninstallTableAndItsDefaults) {
    // The entry goes last, because keys written behind a [[files]] header would belong to that
    // entry. The newline in front ends whatever line the text before it left open.
    const std::string files = "\n[[files]]\nsource = \"hello.exe\"\n";
    EXPECT_EQ(parse("name = \"Hello\"" + files).uninstall.state, UninstallRecordState::Absent);

    // The header alone, without any key, is enough to ask for an uninstaller; everything else is
    // then derived or built in.
    const Manifest bare = parse("name = \"Hello World 1.2\"\n[texts]\ntitle = \"Caf\u00e9\"\n"
                                "[uninstall]" +
                                files);
    ASSERT_EQ(bare.uninstall.state, UninstallRecordState::Present);
    // The array follows the index order of uninstall.text(): id, displayName, publisher, version,
    // question, done, kept, refused. The id is the name without its spaces, so "Hello World 1.2"
    // becomes HelloWorld1.2. The display name comes from texts.title and not from the name;
    // publisher and version have no default and stay empty.
    const std::string defaults[UNINSTALL_TEXT_COUNT] = {
        "HelloWorld1.2",
        "Caf\xE9", // the title, in Windows-1252
        "",
        "",
        "Do you want to remove this program and everything it installed?",
        "The program was removed.",
        "The program was removed, but these files were kept:",
        "Nothing was removed:"};
    // The key is printed with a failure, because the bare index would not say which text differs.
    for (int which = 0; which < UNINSTALL_TEXT_COUNT; ++which)
        EXPECT_EQ(bare.uninstall.text(which), defaults[which]) << uninstallTextKey(which);

    const Manifest full =
        parse("name = \"Hello\"\n[uninstall]\nid = \"OrvantaHello\"\ndisplayName = "
              "\"Hello 1.2\"\npublisher = \"Example Ltd\"\nversion = \"1.2.0\"\n"
              "question = \"Entfernen?\"\ndone = \"Fertig.\"\nkept = \"Behalten:\"\n"
              "refused = \"Nichts entfernt: \u00fc\"" +
              files);
    // Given keys replace the derived ones, the id included, and they are stored in Windows-1252
    // like the block's texts: the u with umlaut is the byte 0xFC.
    const std::string given[UNINSTALL_TEXT_COUNT] = {
        "OrvantaHello", "Hello 1.2", "Example Ltd", "1.2.0",
        "Entfernen?",   "Fertig.",   "Behalten:",   "Nichts entfernt: \xFC"};
    for (int which = 0; which < UNINSTALL_TEXT_COUNT; ++which)
        EXPECT_EQ(full.uninstall.text(which), given[which]) << uninstallTextKey(which);
}

TEST_F(ManifestTest, UninstallTableErrors) {
    const std::string files = "\n[[files]]\nsource = \"hello.exe\"\n";
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"name = \"D\"\nuninstall = \"yes\"", "pkg.toml:2: uninstall: must be a table"},
        {"name = \"D\"\n[uninstall]\nid = \"Hello World\"",
         "pkg.toml:3: uninstall.id: \"Hello World\" holds ' '; only letters, digits"},
        {"name = \"D\"\n[uninstall]\nid = \"\"", "pkg.toml:3: uninstall.id: \"\" is empty"},
        {"name = \"D\"\n[uninstall]\nid = \"" + std::string(65, 'i') + "\"",
         "uninstall.id: \"" + std::string(65, 'i') + "\" is over 64 characters"},
        {"name = \"!!\"\n[uninstall]",
         "pkg.toml:2: uninstall.id: the name has no letter or digit to make an id from; give "
         "uninstall.id"},
        {"name = \"D\"\n[uninstall]\ndisplayname = \"x\"",
         "pkg.toml:3: uninstall.displayname: unknown key; did you mean 'displayName'?"},
        {"name = \"D\"\n[uninstall]\nquestion = \"\u0416?\"",
         "pkg.toml:3: uninstall.question: the character U+0416"},
        {"name = \"D\"\n[uninstall]\ndone = \"" + std::string(256, 'd') + "\"",
         "pkg.toml:3: uninstall.done: 256 bytes in Windows-1252, at most 255 fit"},
        {"name = \"D\"\n[uninstall]\nversion = 1", "pkg.toml:3: uninstall.version: must be a "
                                                   "string"},
        {"name = \"D\"\n[texts]\ntitle = \"\"\n[uninstall]",
         "uninstall.displayName: must not be empty"},
    };
    for (const auto &c : cases) {
        const std::string error = errorOf(c.text + files);
        EXPECT_NE(error.find(c.expected), std::string::npos) << "manifest:\n"
                                                             << c.text << "\nerror: " << error;
    }
}

// The block speaks the language of "language"; every set of "languages"
// follows it, built-in texts first, [texts.<tag>] over them.
TEST_F(ManifestTest, LanguagesGiveTheBlockAndTheSets) {
    // The block is German, while "languages" lists de once more among the others. The done key
    // under [texts.pl] is a text of the uninstaller, which is allowed only because [uninstall] is
    // there.
    const Manifest m = parse("name = \"Zürich\"\n"
                             "language = \"de\"\n"
                             "languages = [\"pl\", \"de\", \"ja\"]\n"
                             "[texts]\n"
                             "ok = \"Gut\"\n"
                             "[texts.pl]\n"
                             "diskPrompt = \"W\u0142\u00F3\u017C dysk nr \"\n"
                             "done = \"Gotowe.\"\n"
                             "[uninstall]\n"
                             "[[files]]\nsource = \"hello.exe\"\n");
    EXPECT_EQ(m.language, "de");
    EXPECT_EQ(m.texts[TEXT_OK], "Gut");
    // A key missing from [texts] falls back to the built-in German text and not to the English
    // one.
    EXPECT_EQ(m.texts[TEXT_CANCEL], "Abbrechen");
    EXPECT_EQ(m.texts[TEXT_TITLE], "Z\xFCrich"); // Windows-1252
    // The literal is split after \xF6 because the next letter, c, is a hexadecimal digit and would
    // be read as part of the escape.
    EXPECT_EQ(m.texts[TEXT_FOLDER_QUESTION], "M\xF6"
                                             "chten Sie einen Programmordner anlegen?");
    EXPECT_EQ(m.uninstall.text(UNINSTALL_DONE), "Das Programm wurde entfernt.");
    ASSERT_EQ(m.languageSets.size(), 2u) << "the block's own language is no second set";
    // The block's set, made by the packer from the block, is its texts.
    const std::vector<LanguageSet> sets = languageSetsFor(m);
    ASSERT_EQ(sets.size(), 3u);
    EXPECT_EQ(sets[0].tag, "de");
    EXPECT_EQ(sets[0].codePage, 1252);
    // This is the Windows number of the primary language, German, without a regional part; Polish
    // below is 0x0015.
    EXPECT_EQ(sets[0].langId, 0x0007);
    EXPECT_EQ(sets[0].texts[TEXT_OK], u"Gut");
    EXPECT_EQ(sets[0].texts[TEXT_TITLE], u"Zürich");
    // The removal texts follow the setup texts in the same array, so slot TEXT_SLOT_COUNT is the
    // question and the one behind it is the done text, in the order of removalTexts.
    EXPECT_EQ(sets[0].texts[TEXT_SLOT_COUNT + 1], u"Das Programm wurde entfernt.");
    EXPECT_EQ(sets[1].texts[TEXT_DISK_PROMPT], u"Włóż dysk nr ");
    EXPECT_EQ(sets[2].tag, "ja");
    EXPECT_EQ(sets[2].codePage, 932);
    EXPECT_EQ(m.languageSets[0].tag, "pl");
    EXPECT_EQ(m.languageSets[0].codePage, 1250);
    EXPECT_EQ(m.languageSets[0].langId, 0x0015);
    EXPECT_EQ(m.languageSets[0].texts[TEXT_DISK_PROMPT], "Włóż dysk nr ");
    EXPECT_EQ(m.languageSets[0].texts[TEXT_CANCEL], "Anuluj");
    // Defaults made from the package name are made for each set too, and keep the name's umlaut.
    EXPECT_EQ(m.languageSets[0].texts[TEXT_DEFAULT_DIRECTORY], "C:\\Zürich");
    EXPECT_EQ(m.languageSets[0].texts[TEXT_OK], "OK") << "[texts] is the block's alone";
    EXPECT_EQ(m.languageSets[0].removalTexts[1], "Gotowe.");
    EXPECT_EQ(m.languageSets[0].removalTexts[0],
              "Czy chcesz usunąć ten program i wszystko, co zainstalował?");
    EXPECT_EQ(m.languageSets[1].tag, "ja");
    EXPECT_EQ(m.languageSets[1].texts[TEXT_CANCEL], "キャンセル");
}

TEST_F(ManifestTest, WithoutLanguageTheBlockIsEnglishAndTheOnlySet) {
    const Manifest m = parse("name = \"Demo\"\n[[files]]\nsource = \"hello.exe\"\n");
    EXPECT_EQ(m.language, "en");
    // The manifest lists only additional languages, so this is empty although languageSetsFor()
    // still returns one set, the one it makes from the block.
    EXPECT_TRUE(m.languageSets.empty());
    const std::vector<LanguageSet> sets = languageSetsFor(m);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].tag, "en");
    EXPECT_EQ(sets[0].langId, 0x0009);
    EXPECT_EQ(sets[0].texts[TEXT_FOOTER], u"Demo Setup");
    // The slots for the removal texts exist even without an uninstaller; they are just empty, so
    // an index means the same in every package.
    EXPECT_EQ(sets[0].texts[TEXT_SLOT_COUNT], u"") << "no uninstaller, no removal texts";
}

TEST_F(ManifestTest, LanguageMistakesAreNamed) {
    const std::string files = "\n[[files]]\nsource = \"hello.exe\"\n";
    // Tags are compared with their case, so "pt-br" is refused and "pt-BR" suggested. Texts of a
    // set are limited to 255 UTF-16 units, where the block counts bytes. In the last case [texts]
    // gives the block short texts of its own, so the name of 246 letters is too long only in the
    // Russian footer, which [texts] does not reach.
    const std::pair<std::string, std::string> cases[] = {
        {"name = \"D\"\nlanguage = \"dee\"", "pkg.toml:2: language: \"dee\" is not a language "
                                             "pack knows; did you mean 'de'?"},
        {"name = \"D\"\nlanguage = \"pt-br\"", "did you mean 'pt-BR'?"},
        {"name = \"D\"\nlanguage = \"ru\"",
         "pkg.toml:2: language: Russian (\"ru\") is not a Windows-1252 language"},
        {"name = \"D\"\nlanguage = 7", "pkg.toml:2: language: must be a string"},
        {"name = \"D\"\nlanguages = \"de\"", "pkg.toml:2: languages: must be an array"},
        {"name = \"D\"\nlanguages = [\"de\", 1]", "languages: every entry must be a language tag"},
        {"name = \"D\"\nlanguages = [\"de\", \"xq\"]", "languages: \"xq\" is not a language pack "
                                                       "knows (known: cs, da, de,"},
        {"name = \"D\"\nlanguages = [\"de\", \"de\"]", "languages: \"de\" is listed twice"},
        {"name = \"D\"\nlanguages = [\"de\"]\n[texts.fr]\nok = \"x\"",
         "texts.fr: \"fr\" is not in languages; add it there or leave this table out"},
        {"name = \"D\"\nlanguages = [\"de\"]\n[texts.en]\nok = \"x\"",
         "texts.en: \"en\" is the block's language; its texts go in [texts] itself"},
        {"name = \"D\"\nlanguages = [\"de\"]\n[texts.frr]\nok = \"x\"",
         "texts.frr: \"frr\" is not a language pack knows; did you mean 'fr'?"},
        {"name = \"D\"\nlanguages = [\"de\"]\n[texts.de]\nokk = \"x\"",
         "pkg.toml:4: texts.de.okk: unknown key; did you mean 'ok'?"},
        {"name = \"D\"\nlanguages = [\"de\"]\n[texts.de]\ndone = \"x\"",
         "texts.de.done: the package makes no uninstaller"},
        {"name = \"D\"\nlanguages = [\"ru\"]\n[texts.ru]\nok = \"" + std::string(256, 'x') + "\"",
         "pkg.toml:4: texts.ru.ok: 256 UTF-16 units, at most 255 fit"},
        {"name = \"D\"\nlanguages = [\"ru\"]\n[texts.ru]\ndefaultFolder = \"..\\\\Startup\"",
         "texts.ru.defaultFolder: \"..\\Startup\""},
        {"name = \"" + std::string(246, 'n') +
             "\"\nlanguages = [\"ru\"]\n[texts]\nfooter = \"F\"\n"
             "defaultDirectory = \"C:\\\\X\"\ndefaultFolder = \"F\"",
         "name: too long for the text texts.ru.footer made from it"},
    };
    for (const auto &[text, expected] : cases) {
        // The file entry is added to each case so that a missing source cannot be the reason for
        // an error; the mistake in the language keys is the only one left to report.
        const std::string message = errorOf(text + files);
        EXPECT_NE(message.find(expected), std::string::npos)
            << text << "\n  gave: " << message << "\n  expected: " << expected;
    }
}

} // namespace
} // namespace orvanta
