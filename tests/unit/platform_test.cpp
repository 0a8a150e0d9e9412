// The platform seam as the layers above rely on it: Windows error codes for
// the usual failures, the signed seek, DOS date-times, directory searches and
// renames. The same expectations hold on Linux and on Windows.

#include "platform/platform.h"
#include "platform/temporary_file.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace orvanta::platform {
namespace {

using test::readWholeFile;
using test::TempDir;
using test::writeWholeFile;

std::string bytesAsText(const std::vector<std::uint8_t> &bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Every call here is expected to fail and so to leave the fixtures as they are, which lets the
// cases share one folder; the checks after the loop confirm it for the two files.
TEST(PlatformErrors, FailingCallsAnswerTheWindowsCode) {
    TempDir dir;
    writeWholeFile(dir.file("present.txt"), "x");
    ASSERT_EQ(createDirectory(dir.file("full")), 0u);
    writeWholeFile(dir.file("full\\inside.txt"), "y");

    struct Case {
        const char *what;
        std::uint32_t (*call)(const TempDir &);
        std::uint32_t expected;
        const char *posixText; // strerror's words for the errno behind it
    };
    // On POSIX a missing file and a missing parent folder both give ENOENT, so openFile and
    // deleteFile must tell them apart to answer ERR_FILE_NOT_FOUND or ERR_PATH_NOT_FOUND. In the
    // same way EEXIST becomes ERR_FILE_EXISTS from openFile but ERR_ALREADY_EXISTS from
    // createDirectory.
    const Case cases[] = {
        {"open a missing file",
         [](const TempDir &d) {
             FileHandle h;
             return openFile(d.file("missing.txt"), Access::Read, Share::ReadWrite,
                             Disposition::OpenExisting, h);
         },
         ERR_FILE_NOT_FOUND, "No such file or directory"},
        {"open a file in a missing directory",
         [](const TempDir &d) {
             FileHandle h;
             return openFile(d.file("nodir\\missing.txt"), Access::Read, Share::ReadWrite,
                             Disposition::OpenExisting, h);
         },
         ERR_PATH_NOT_FOUND, "No such file or directory"},
        {"create a file in a missing directory",
         [](const TempDir &d) {
             FileHandle h;
             return openFile(d.file("nodir\\new.txt"), Access::Write, Share::None,
                             Disposition::CreateAlways, h);
         },
         ERR_PATH_NOT_FOUND, "No such file or directory"},
        {"create-new over an existing file",
         [](const TempDir &d) {
             FileHandle h;
             return openFile(d.file("present.txt"), Access::Write, Share::None,
                             Disposition::CreateNew, h);
         },
         ERR_FILE_EXISTS, "File exists"},
        {"open a directory as a file",
         [](const TempDir &d) {
             FileHandle h;
             return openFile(d.file("full"), Access::Read, Share::ReadWrite,
                             Disposition::OpenExisting, h);
         },
         ERR_ACCESS_DENIED, "Is a directory"},
        {"create an existing directory",
         [](const TempDir &d) { return createDirectory(d.file("full")); }, ERR_ALREADY_EXISTS,
         "File exists"},
        {"create a directory over a file",
         [](const TempDir &d) { return createDirectory(d.file("present.txt")); },
         ERR_ALREADY_EXISTS, "File exists"},
        {"create a directory in a missing one",
         [](const TempDir &d) { return createDirectory(d.file("nodir\\sub")); }, ERR_PATH_NOT_FOUND,
         "No such file or directory"},
        {"remove a directory that is not empty",
         [](const TempDir &d) { return removeDirectory(d.file("full")); }, ERR_DIR_NOT_EMPTY,
         "Directory not empty"},
        {"delete a missing file",
         [](const TempDir &d) { return deleteFile(d.file("missing.txt")); }, ERR_FILE_NOT_FOUND,
         "No such file or directory"},
        {"delete in a missing directory",
         [](const TempDir &d) { return deleteFile(d.file("nodir\\missing.txt")); },
         ERR_PATH_NOT_FOUND, "No such file or directory"},
        {"delete a directory", [](const TempDir &d) { return deleteFile(d.file("full")); },
         ERR_ACCESS_DENIED, "Is a directory"},
    };
    for (const Case &c : cases) {
        const std::uint32_t code = c.call(dir);
        EXPECT_EQ(code, c.expected) << c.what;
        // The system's own words, also where two causes share one code.
        const std::string text = systemErrorText(code);
#ifdef _WIN32
        // rfind with position 0 can match only at the start, so this refuses a text that begins
        // with "System error". The wording on Windows depends on its language, so only the form is
        // checked: not empty, and without the full stop and line break that Windows messages
        // usually end with. The check for empty text has to stop the test, because back() is
        // undefined on an empty string.
        EXPECT_EQ(text.rfind("System error", 0), std::string::npos) << c.what << ": " << text;
        ASSERT_FALSE(text.empty()) << c.what;
        EXPECT_NE(text.back(), '.') << c.what;
        EXPECT_NE(text.back(), '\n') << c.what;
#else
        EXPECT_EQ(text, c.posixText) << c.what;
#endif
    }

    EXPECT_EQ(bytesAsText(readWholeFile(dir.file("present.txt"))), "x");
    EXPECT_TRUE(test::pathExists(dir.file("full\\inside.txt")));
}

TEST(PlatformFiles, SeekIsSignedAndNegativeOffsetsLeaveThePosition) {
    TempDir dir;
    writeWholeFile(dir.file("data.bin"), "0123456789");
    FileHandle h = INVALID_FILE;
    ASSERT_EQ(openFile(dir.file("data.bin"), Access::Read, Share::ReadWrite,
                       Disposition::OpenExisting, h),
              0u);
    std::uint64_t size = 0;
    EXPECT_EQ(fileSize(h, size), 0u);
    EXPECT_EQ(size, 10u);

    ASSERT_EQ(seekFile(h, 4), 0u);
    // -4 from position 4 would reach 0 if offsets were relative, and INT32_MIN has no positive
    // counterpart in 32 bits. All three must be refused, and the read below then still starts at 4
    // and gives "456".
    const std::int32_t negatives[] = {-1, -4, INT32_MIN};
    for (std::int32_t offset : negatives)
        EXPECT_EQ(seekFile(h, offset), ERR_NEGATIVE_SEEK) << offset;

    char buffer[8] = {};
    std::uint32_t actual = 0;
    ASSERT_EQ(readFile(h, buffer, 3, actual), 0u);
    EXPECT_EQ(std::string(buffer, actual), "456");

    // Past the end a seek succeeds and a read delivers nothing, without error.
    ASSERT_EQ(seekFile(h, 1000), 0u);
    EXPECT_EQ(readFile(h, buffer, 8, actual), 0u);
    EXPECT_EQ(actual, 0u);

    // Seeks count from the start, not from 1000 where the last one left the position. Three bytes
    // remain, so a request for 8 succeeds with actual at 3; callers must go by actual, not by the
    // size they asked for.
    ASSERT_EQ(seekFile(h, 7), 0u);
    EXPECT_EQ(readFile(h, buffer, 8, actual), 0u);
    EXPECT_EQ(std::string(buffer, actual), "789");
    EXPECT_EQ(closeFile(h), 0u);
}

TEST(PlatformFiles, WriteThenReadBack) {
    TempDir dir;
    FileHandle h = INVALID_FILE;
    ASSERT_EQ(
        openFile(dir.file("out.bin"), Access::ReadWrite, Share::None, Disposition::CreateNew, h),
        0u);
    const std::string text = "staging bytes";
    std::uint32_t actual = 0;
    ASSERT_EQ(writeFile(h, text.data(), static_cast<std::uint32_t>(text.size()), actual), 0u);
    EXPECT_EQ(actual, text.size());
    // The text has 13 bytes and "bytes" begins at index 8, so 5 come back although 16 are asked
    // for. The seek is needed because writing left the position at the end.
    ASSERT_EQ(seekFile(h, 8), 0u);
    char buffer[16] = {};
    ASSERT_EQ(readFile(h, buffer, sizeof buffer, actual), 0u);
    EXPECT_EQ(std::string(buffer, actual), "bytes");
    ASSERT_EQ(closeFile(h), 0u);

    // CreateAlways truncates; OpenAlways keeps the content.
    ASSERT_EQ(openFile(dir.file("out.bin"), Access::Write, Share::None, Disposition::OpenAlways, h),
              0u);
    // Nothing is written through this handle, so the content read next shows what opening alone
    // did.
    ASSERT_EQ(closeFile(h), 0u);
    EXPECT_EQ(bytesAsText(readWholeFile(dir.file("out.bin"))), text);
    ASSERT_EQ(
        openFile(dir.file("out.bin"), Access::Write, Share::None, Disposition::CreateAlways, h),
        0u);
    ASSERT_EQ(closeFile(h), 0u);
    EXPECT_TRUE(readWholeFile(dir.file("out.bin")).empty());
}

// Packs the date into the high 16 bits and the time into the low 16, with seconds halved to fit
// five bits. 1995-01-17 09:30:58 gives date 0x1E31 and time 0x4BDD, together 0x1E314BDD. From 2044
// on the top bit is set, so the result is negative. An odd second loses one (59 packs as 29 and
// reads as 58), and nothing checks that the fields are in range.
std::int32_t packDos(int year, int month, int day, int hour, int minute, int second) {
    const auto date = static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | day);
    const auto time = static_cast<std::uint32_t>((hour << 11) | (minute << 5) | (second / 2));
    return static_cast<std::int32_t>((date << 16) | time);
}

TEST(PlatformTimes, DosDateTimeRoundTrip) {
    TempDir dir;
    writeWholeFile(dir.file("dated.bin"), "d");
    FileHandle h = INVALID_FILE;
    ASSERT_EQ(openFile(dir.file("dated.bin"), Access::ReadWrite, Share::ReadWrite,
                       Disposition::OpenExisting, h),
              0u);
    // Midwinter and midsummer, away from daylight-saving changes, and both
    // ends of the DOS range.
    const std::int32_t stamps[] = {
        packDos(1980, 1, 1, 0, 0, 0),      packDos(1995, 1, 17, 9, 30, 58),
        packDos(2001, 7, 4, 23, 59, 58),   packDos(2024, 2, 29, 12, 0, 2),
        packDos(2107, 12, 31, 23, 59, 58),
    };
    // The stamp for 2107 is negative and must still come back unchanged, so a sign cannot signal
    // failure; errors travel in the return value alone.
    for (std::int32_t stamp : stamps) {
        ASSERT_EQ(setFileDosDateTime(h, stamp), 0u) << std::hex << stamp;
        std::int32_t read = 0;
        ASSERT_EQ(getFileDosDateTime(h, read), 0u) << std::hex << stamp;
        EXPECT_EQ(read, stamp) << std::hex << stamp;
    }
    EXPECT_EQ(closeFile(h), 0u);
}

TEST(PlatformTimes, TimesOutsideTheDosRangeFail) {
    TempDir dir;
    const std::string path = dir.file("old.bin");
    writeWholeFile(path, "o");
    namespace fs = std::filesystem;
    const fs::path native(toNativePath(path));
    FileHandle h = INVALID_FILE;
    ASSERT_EQ(openFile(path, Access::ReadWrite, Share::ReadWrite, Disposition::OpenExisting, h),
              0u);
    ASSERT_EQ(setFileDosDateTime(h, packDos(2000, 6, 15, 12, 0, 0)), 0u);
    ASSERT_EQ(closeFile(h), 0u);
    // The epoch of the file clock is left to the implementation, so the test takes a known time
    // from the file and moves it by years of 365 days. From 2000-06-15, 30 such years back reach
    // June 1970 and 110 forward reach May 2110, both clear of the DOS range of 1980 to 2107.
    const auto known = fs::last_write_time(native);
    const std::chrono::hours year(24 * 365);

    const fs::file_time_type outside[] = {known - 30 * year, known + 110 * year};
    for (const auto &when : outside) {
        fs::last_write_time(native, when);
        ASSERT_EQ(openFile(path, Access::Read, Share::ReadWrite, Disposition::OpenExisting, h), 0u);
        std::int32_t read = 0;
        EXPECT_NE(getFileDosDateTime(h, read), 0u);
        EXPECT_EQ(closeFile(h), 0u);
    }
}

TEST(PlatformSearch, WildcardsAndTrailingSeparator) {
    TempDir dir;
    writeWholeFile(dir.file("readme.txt"), "r");
    writeWholeFile(dir.file("data.bin"), "d");
    writeWholeFile(dir.file("noext"), "n");
    ASSERT_EQ(createDirectory(dir.file("sub")), 0u);
    ASSERT_EQ(createDirectory(dir.file("empty")), 0u);

    struct Case {
        std::string pattern;
        bool found;
        bool directory;
    };
    const Case cases[] = {
        {"readme.txt", true, false}, {"*.txt", true, false},        {"???.bin", false, false},
        {"????.bin", true, false},   {"*.zip", false, false},       {"r*e.t?t", true, false},
        {"noext.*", true, false},    {"missing", false, false},     {"sub", true, true},
        {"sub\\", false, false},     {"empty\\*", true, true}, // "." is an entry of every directory
        {"nodir\\*", false, false},  {"nodir\\file", false, false},
    };
    for (const Case &c : cases) {
        FoundEntry entry;
        const bool found = findFirst(dir.file(c.pattern), &entry);
        EXPECT_EQ(found, c.found) << c.pattern;
        // entry is read only after a hit. No wildcard here can match both a file and a folder, so
        // the attributes do not depend on which match comes first.
        if (found && c.found) {
            EXPECT_EQ((entry.attributes & ATTR_DIRECTORY) != 0, c.directory) << c.pattern;
        }
    }
    FoundEntry exact;
    ASSERT_TRUE(findFirst(dir.file("read*"), &exact));
    EXPECT_EQ(exact.name, "readme.txt");
    EXPECT_EQ(exact.attributes & ATTR_DIRECTORY, 0u);
    EXPECT_FALSE(findFirst(dir.path() + "\\"));
    EXPECT_FALSE(findFirst(""));
}

// A name in another letter case is found as Windows finds it: the exact
// name first, else every name that differs only in case (one is the file;
// several are for the caller to report). Windows does this itself.
TEST(PlatformSearch, NamesIgnoringCase) {
    // Where the file system ignores case, the second spelling of a name writes to the same file as
    // the first. Both get the same content, so that changes nothing.
    TempDir dir;
    writeWholeFile(dir.file("DISK1.CMP"), "1");
    writeWholeFile(dir.file("disk1.cmp"), "1");
    writeWholeFile(dir.file("disk2.cmp"), "2");
    writeWholeFile(dir.file("disk3.cmp"), "3");
    writeWholeFile(dir.file("Disk3.CMP"), "3");
    struct Case {
        std::string asked;
        std::vector<std::string> posix; // what POSIX answers, as names in dir
    };
    const Case cases[] = {
        {"DISK1.CMP", {"DISK1.CMP"}},
        {"DISK2.CMP", {"disk2.cmp"}},
        {"DISK3.CMP", {"Disk3.CMP", "disk3.cmp"}},
        {"DISK4.CMP", {}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> expected;
        // Where slashSeparatesLevels() is true, the asked path comes back alone and unchanged,
        // even for DISK4.CMP, which does not exist, so a result is no proof that the file is
        // there.
        if (slashSeparatesLevels()) {
            expected = {dir.file(c.asked)};
        } else {
            for (const std::string &name : c.posix)
                expected.push_back(dir.file(name));
        }
        // Vectors compare in order, so several matches must come in a fixed one: Disk3.CMP before
        // disk3.cmp, upper case first as in byte order. Folder listings on POSIX promise no order.
        EXPECT_EQ(namesIgnoringCase(dir.file(c.asked)), expected) << c.asked;
    }
}

TEST(PlatformRename, ReplaceOnlyWhenAsked) {
    TempDir dir;
    const std::string a = dir.file("a.txt");
    const std::string b = dir.file("b.txt");
    const std::string c = dir.file("c.txt");
    writeWholeFile(a, "first");
    writeWholeFile(b, "second");

    EXPECT_EQ(moveFile(a, b, false), ERR_ALREADY_EXISTS);
    EXPECT_EQ(bytesAsText(readWholeFile(a)), "first");
    EXPECT_EQ(bytesAsText(readWholeFile(b)), "second");

    EXPECT_EQ(moveFile(a, c, false), 0u);
    EXPECT_FALSE(test::pathExists(a));
    EXPECT_EQ(bytesAsText(readWholeFile(c)), "first");

    EXPECT_EQ(moveFile(c, b, true), 0u);
    EXPECT_FALSE(test::pathExists(c));
    EXPECT_EQ(bytesAsText(readWholeFile(b)), "first");

    EXPECT_EQ(moveFile(dir.file("missing.txt"), dir.file("d.txt"), false), ERR_FILE_NOT_FOUND);
    // With replacement allowed, a missing source must fail before the target is touched; b.txt
    // still holds what the earlier move put there.
    EXPECT_EQ(moveFile(dir.file("missing.txt"), b, true), ERR_FILE_NOT_FOUND);
    EXPECT_EQ(bytesAsText(readWholeFile(b)), "first");
}

// The temporary name is always created as a new file: whatever holds a name
// (a file, a folder, a link on POSIX) is passed over and left alone.
TEST(PlatformTemporaryFile, MovesOnPastTakenNamesAndRenamesIntoPlace) {
    TempDir dir;
    writeWholeFile(dir.file("victim"), "keep");
    writeWholeFile(dir.file("T.TXT.orvanta-part"), "other");
    ASSERT_EQ(createDirectory(dir.file("T.TXT.orvanta-part1")), 0u);
#ifndef _WIN32
    // Writing through this link would overwrite victim, so a name held by a link has to count as
    // taken. No link is made on Windows, and so the expected number is one lower there.
    std::filesystem::create_symlink(toNativePath(dir.file("victim")),
                                    toNativePath(dir.file("T.TXT.orvanta-part2")));
    const std::string expected = dir.file("T.TXT.orvanta-part3");
#else
    const std::string expected = dir.file("T.TXT.orvanta-part2");
#endif
    {
        TemporaryFile file;
        ASSERT_EQ(file.create(dir.file("T.TXT")), 0u);
        EXPECT_EQ(file.path(), expected);
        std::uint32_t written = 0;
        ASSERT_EQ(writeFile(file.handle(), "new", 3, written), 0u);
        ASSERT_EQ(file.commit(true), 0u);
    }
    EXPECT_EQ(bytesAsText(readWholeFile(dir.file("T.TXT"))), "new");
    EXPECT_EQ(bytesAsText(readWholeFile(dir.file("victim"))), "keep");
    EXPECT_EQ(bytesAsText(readWholeFile(dir.file("T.TXT.orvanta-part"))), "other");
    // commit moved the file, so its temporary name is free again and the next TemporaryFile can
    // take it.
    EXPECT_FALSE(findFirst(expected));

    // Not committed: nothing is left, nothing replaced.
    {
        TemporaryFile file;
        ASSERT_EQ(file.create(dir.file("T.TXT")), 0u);
    }
    EXPECT_FALSE(findFirst(expected));
    EXPECT_EQ(bytesAsText(readWholeFile(dir.file("T.TXT"))), "new");
}

TEST(PlatformTemporaryFile, NamesKeepWholeCharactersWithinTheLimit) {
    const std::string e = "\xC3\xA9"; // e-acute in UTF-8
    // 128 characters of 2 bytes make 256, one more than the 255 bytes a file name may have.
    std::string longUtf8;
    for (int i = 0; i < 128; ++i)
        longUtf8 += e;
    struct Case {
        std::string name;
        int attempt;
        std::string expected;
    };
    // The suffix takes 13 bytes, which leaves 255 - 13 = 242 for the name. With the leading y, 120
    // characters end at byte 241 and one more would end at 243, so the last free byte stays
    // unused. Attempt 0 adds no number; attempt 12 puts its two digits after the suffix.
    const Case cases[] = {
        {"A.TXT", 0, "A.TXT.orvanta-part"},
        {"A.TXT", 12, "A.TXT.orvanta-part12"},
        {std::string(250, 'x'), 0, std::string(242, 'x') + ".orvanta-part"},
        // 242 bytes are left for the name: 121 whole characters, not 121 and a half.
        {longUtf8, 0, longUtf8.substr(0, 242) + ".orvanta-part"},
        {"y" + longUtf8, 0, "y" + longUtf8.substr(0, 240) + ".orvanta-part"},
    };
    for (const Case &c : cases) {
        const std::string name = temporaryFileName(c.name, c.attempt);
        EXPECT_EQ(name, c.expected) << c.name.size() << " bytes, attempt " << c.attempt;
        EXPECT_LE(name.size(), 255u);
    }
}

TEST(PlatformLinks, LinksAndReadOnlyFiles) {
    TempDir dir;
    writeWholeFile(dir.file("plain"), "x");
    EXPECT_FALSE(isLink(dir.file("plain")));
    EXPECT_FALSE(isLink(dir.file("missing")));
#ifndef _WIN32
    std::filesystem::create_symlink(toNativePath(dir.file("plain")),
                                    toNativePath(dir.file("link")));
    EXPECT_TRUE(isLink(dir.file("link")));
#endif
    FoundEntry found;
    ASSERT_EQ(setReadOnly(dir.file("plain"), true), 0u);
    ASSERT_TRUE(findFirst(dir.file("plain"), &found));
    EXPECT_NE(found.attributes & ATTR_READONLY, 0u);
    // Windows refuses to delete a read-only file, so the flag must be cleared before the folder
    // can be removed. The second findFirst is needed because found holds the attributes as they
    // were at the first.
    ASSERT_EQ(setReadOnly(dir.file("plain"), false), 0u);
    ASSERT_TRUE(findFirst(dir.file("plain"), &found));
    EXPECT_EQ(found.attributes & ATTR_READONLY, 0u);
    EXPECT_NE(setReadOnly(dir.file("missing"), true), 0u);
}

TEST(PlatformText, UpperCaseFollowsTheAnsiCodePage) {
    // The bytes from 0x80 up are Windows-1252 characters. E0 to C0 is a step of 0x20, but 9A to 8A
    // is 0x10 and FF to 9F is 0x60, so a fixed subtraction would be wrong. F7 is the division sign
    // and stays, and DF and B5 have no capital in this code page.
    const std::string lower = "abcxyz019 \xE0\xE9\xFE\xF7\xDF\x9A\x9C\x9E\xFF\xB5";
    const std::string upper = "ABCXYZ019 \xC0\xC9\xDE\xF7\xDF\x8A\x8C\x8E\x9F\xB5";
    EXPECT_EQ(upperCaseAnsi(lower), upper);
    EXPECT_EQ(upperCaseAnsi(upper), upper);
    EXPECT_EQ(upperCaseAnsi(""), "");
}

TEST(PlatformPaths, ModuleAndTemporaryDirectory) {
    const std::string module = moduleFileName();
    ASSERT_FALSE(module.empty());
    EXPECT_TRUE(findFirst(module));
    // The test program's own path must contain platform_test in some letter case; renaming the
    // program in the build can break this check.
    EXPECT_NE(upperCaseAnsi(module).find("PLATFORM_TEST"), std::string::npos) << module;

    const std::string temp = tempDirectory();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.back(), '\\');
    FoundEntry entry;
    // findFirst answers false for a path with a trailing separator, so the backslash is cut off
    // first.
    ASSERT_TRUE(findFirst(temp.substr(0, temp.size() - 1), &entry)) << temp;
    EXPECT_NE(entry.attributes & ATTR_DIRECTORY, 0u);
}

TEST(PlatformDrives, CurrentDriveIsFixedAndMissingRootsAreNot) {
    // A lone backslash means the root of the current drive, so on Windows the test has to run from
    // a fixed disk, not from a network or removable one.
    EXPECT_EQ(driveType("\\"), DRIVE_TYPE_FIXED);
    // Windows has a lower value, 0, for a drive whose type it cannot determine, so anything up to
    // DRIVE_TYPE_NO_ROOT counts as missing.
    EXPECT_LE(driveType("\\\\no-such-server-here\\share\\"), DRIVE_TYPE_NO_ROOT);
}

} // namespace
} // namespace orvanta::platform
