#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pack/manifest.h"
#include "pack/pack_error.h"
#include "platform/platform.h"
#include "test_support.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

// A folder with a few source files for manifests to name.
class ManifestTest : public ::testing::Test {
protected:
    void SetUp() override {
        put("hello.exe", "MZ hello");
        put("readme.txt", "read me");
        put("docs/b.txt", "bb");
        put("docs/a.txt", "a");
        put("docs/sub/z.txt", "zzz");
        put("docs/sub/deeper/y.txt", "yy");
        put("docs/Sub2/x.txt", "x");
    }

    void put(const std::string &relative, const std::string &content) {
        const fs::path path = base() / fs::u8path(relative);
        fs::create_directories(path.parent_path());
        test::writeWholeFile(platform::fromNativePath(path.u8string()), content);
    }

    fs::path base() const { return fs::u8path(platform::toNativePath(dir_.path())); }

    Manifest parse(const std::string &text, const ManifestDefines &defines = {}) const {
        return parseManifest(text, "pkg.toml", base(), defines);
    }

    // The message of the EPackError that parsing throws, or "" when it does not.
    std::string errorOf(const std::string &text, const ManifestDefines &defines = {}) const {
        try {
            parse(text, defines);
        } catch (const EPackError &e) {
            return e.what();
        }
        return {};
    }

    test::TempDir dir_;
};

TEST_F(ManifestTest, DefaultsComeFromTheName) {
    const Manifest m = parse("name = \"Demo\"\n[[files]]\nsource = \"hello.exe\"\n");
    EXPECT_EQ(m.packageName, "Demo");
    EXPECT_EQ(m.texts, defaultTexts("Demo"));
    EXPECT_EQ(m.texts[TEXT_TITLE], "Demo");
    EXPECT_EQ(m.texts[TEXT_DEFAULT_DIRECTORY], "C:\\Demo");
    EXPECT_EQ(m.texts[TEXT_DEFAULT_FOLDER], "Demo");
    EXPECT_EQ(m.texts[TEXT_DISK_PROMPT], "Please insert disk #");
    EXPECT_EQ(m.texts[TEXT_WRONG_DISK], "That's not the correct disk, try again.");
    EXPECT_EQ(m.texts[TEXT_PROGRESS_CAPTION], "Extracting Files...");
    EXPECT_EQ(m.gradientTop, 0x00FF0000u);
    EXPECT_EQ(m.gradientBottom, 0u);
    EXPECT_EQ(m.titleColor, 0x00FFFFFFu);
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
    EXPECT_EQ(m.gradientTop, 0x00563412u);
    EXPECT_EQ(m.gradientBottom, 0x00EFCDABu);
    EXPECT_EQ(m.titleColor, 0x000000FFu);
    EXPECT_EQ(m.volumeSize, 4096u);
    ASSERT_TRUE(m.hasRelease);
    // 2024-05-01: (44 << 9) | (5 << 5) | 1; 12:00:07 in two-second units: (12 << 11) | 3.
    EXPECT_EQ(static_cast<std::uint32_t>(m.releaseDosDateTime), 0x58A16003u);
    EXPECT_EQ(m.texts[TEXT_TITLE], "Caf\xE9 \x80");
    EXPECT_EQ(m.texts[TEXT_OK], "Weiter");
    EXPECT_EQ(m.texts[TEXT_CANCEL], "Cancel");
    EXPECT_EQ(m.texts[TEXT_PROGRESS_CAPTION], "");
    ASSERT_EQ(m.files.size(), 2u);
    EXPECT_EQ(m.files[0].name, "HELLO.EXE");
    EXPECT_EQ(m.files[1].name, "readme.txt");
    EXPECT_EQ(m.files[1].subdir, "doc\\en");
    EXPECT_FALSE(m.files[1].overwrite);
}

TEST_F(ManifestTest, VolumeSizesAndReleaseForms) {
    const struct {
        const char *value;
        std::uint64_t bytes;
    } sizes[] = {{"\"360K\"", 362496},       {"\"720K\"", 730112},   {"\"1.2M\"", 1213952},
                 {"\"1.44M\"", 1457664},     {"\"2.88M\"", 2931712}, {"1", 1},
                 {"4294967295", 4294967295u}};
    for (const auto &s : sizes)
        EXPECT_EQ(parse(std::string("name = \"D\"\nvolumeSize = ") + s.value).volumeSize, s.bytes)
            << s.value;
    const Manifest dateOnly = parse("name = \"D\"\nrelease = 1980-01-01");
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
    const char *expected[][2] = {
        {"DOC", "a.txt"},
        {"DOC", "b.txt"},
        {"DOC\\Sub2", "x.txt"},
        {"DOC\\sub", "z.txt"},
        {"DOC\\sub\\deeper", "y.txt"},
    };
    ASSERT_EQ(m.files.size(), std::size(expected));
    for (std::size_t i = 0; i < m.files.size(); ++i) {
        EXPECT_EQ(m.files[i].subdir, expected[i][0]) << i;
        EXPECT_EQ(m.files[i].name, expected[i][1]) << i;
        EXPECT_FALSE(m.files[i].overwrite);
    }
    EXPECT_EQ(m.files[4].size, 2u);
}

TEST_F(ManifestTest, DefinesFillPlaceholders) {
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
    const struct {
        std::string text;
        const char *expected;
    } cases[] = {
        {"title = \"x\"", "pkg.toml:1: title: unknown key"},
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
        {"name = \"D\"\n[texts]\nfootr = \"x\"", "texts.footr: unknown key"},
        {"name = \"D\"\n[[files]]\nsource = \"missing.exe\"",
         "pkg.toml:3: files.source: cannot find"},
        {"name = \"D\"\n[[files]]\nsource = \"hello.exe\"\nfolder = \"docs\"",
         "each entry needs either source or folder"},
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
        const std::string message = errorOf(c.text);
        EXPECT_NE(message.find(c.expected), std::string::npos)
            << "manifest:\n"
            << c.text << "\nmessage: " << message;
        EXPECT_EQ(message.rfind("pkg.toml", 0), 0u) << message;
    }
}

TEST_F(ManifestTest, LoadTakesSourcesFromTheManifestsFolder) {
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

} // namespace
} // namespace orvanta
