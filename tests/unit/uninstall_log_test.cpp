// The uninstall log's text: round trip, every refusal, and the merge of an
// upgrade's log with the earlier one.

#include <gtest/gtest.h>

#include <string>

#include "install/uninstall_log.h"

namespace orvanta {
namespace {

using Kind = UninstallLogEntry::Kind;

// Builds a log with each of the four kinds the tests use, giving sizes and checksums to file
// entries alone. Folders come before what lies in them.
UninstallLog sample() {
    UninstallLog log;
    log.id = "OrvantaHello";
    // The values sit at the edges of the format: 4294967295 is the largest 32-bit size, 0000000A
    // needs leading zeros to fill eight digits, and the byte E9 must pass through unchanged.
    log.entries = {{Kind::Folder, "BIN", 0, 0},
                   {Kind::File, "BIN\\HELLO.EXE", 4096, 0xCBF43926u},
                   {Kind::File, "README.TXT", 0, 0},
                   {Kind::File, "caf\xE9.txt", 4294967295u, 0x0000000Au},
                   {Kind::MenuFolder, "Vendor", 0, 0},
                   {Kind::MenuFolder, "Vendor\\Hello", 0, 0},
                   {Kind::Shortcut, "Vendor\\Hello\\HELLO.LNK", 0, 0}};
    return log;
}

// Compares the ids and then the entries field by field and in order, so the same entries in
// another order count as different. Paths are compared with their case.
bool sameEntries(const UninstallLog &a, const UninstallLog &b) {
    // The equal counts checked here are what make it valid to index b with a's positions below.
    if (a.id != b.id || a.entries.size() != b.entries.size())
        return false;
    for (std::size_t i = 0; i < a.entries.size(); ++i) {
        const UninstallLogEntry &x = a.entries[i];
        const UninstallLogEntry &y = b.entries[i];
        if (x.kind != y.kind || x.path != y.path || x.size != y.size || x.crc != y.crc)
            return false;
    }
    return true;
}

TEST(UninstallLog, TextAsDocumentedAndRoundTrip) {
    const std::string text = formatUninstallLog(sample());
    // Pins the exact bytes: fields parted by tabs, lines ended by CR LF, and checksums in eight
    // upper-case hex digits. Only file entries carry a size and a CRC; the other kinds hold a path
    // alone. A change here changes what logs already on disk are read against.
    EXPECT_EQ(text, "Orvanta uninstall log 1\r\n"
                    "id\tOrvantaHello\r\n"
                    "folder\tBIN\r\n"
                    "file\tBIN\\HELLO.EXE\t4096\tCBF43926\r\n"
                    "file\tREADME.TXT\t0\t00000000\r\n"
                    "file\tcaf\xE9.txt\t4294967295\t0000000A\r\n"
                    "menuFolder\tVendor\r\n"
                    "menuFolder\tVendor\\Hello\r\n"
                    "shortcut\tVendor\\Hello\\HELLO.LNK\r\n");
    UninstallLog read;
    std::string problem;
    ASSERT_TRUE(parseUninstallLog(text, read, problem)) << problem;
    EXPECT_TRUE(sameEntries(read, sample()));

    // A log with an id and no entries is valid. Since read still holds the seven entries of the
    // first parse, this also shows that parsing replaces the earlier contents and does not add to
    // them.
    UninstallLog empty;
    empty.id = "X";
    ASSERT_TRUE(parseUninstallLog(formatUninstallLog(empty), read, problem)) << problem;
    EXPECT_TRUE(sameEntries(read, empty));
}

// Each row must fail to parse and give exactly the expected message, so the wording, the line
// number and which check answers first are all pinned.
TEST(UninstallLog, RefusesWhatDoesNotParseOrLeadsOutside) {
    const std::string head = "Orvanta uninstall log 1\r\nid\tX\r\n";
    struct Case {
        std::string text;
        std::string problem;
    };
    // Numbers have one accepted spelling: 4294967296 is one past the 32-bit range, 01 has a
    // leading zero, 0000000a is lower case and 0000000 is a digit short. Paths part levels at
    // backslashes only, so ../outside.txt is refused for its slash, code 47, and not for a level.
    // A CR without an LF does not end a line, so A\rB reaches the path check and fails with code
    // 13. A path of 260 characters is one over the limit.
    const Case cases[] = {
        {"", "the log is empty"},
        {"Orvanta uninstall log 2\r\nid\tX\r\n", "line 1: not an uninstall log of this version"},
        {"Orvanta uninstall log 1\n", "line 1: does not end with CR LF"},
        {"Orvanta uninstall log 1\r\n", "line 2: the id is missing"},
        {"Orvanta uninstall log 1\r\nfile\tA\t1\t00000000\r\n", "line 2: the id is missing"},
        {"Orvanta uninstall log 1\r\nid\tA B\r\n", "line 2: the id holds ' '; only letters, "
                                                   "digits, '.', '_' and '-' fit"},
        {head + "file\tA.TXT\t1\t00000000", "line 3: does not end with CR LF"},
        {head + "delete\tA.TXT\r\n", "line 3: unknown entry \"delete\""},
        {head + "\r\n", "line 3: unknown entry \"\""},
        {head + "file\tA.TXT\r\n", "line 3: a file entry needs a path, a size and a CRC-32"},
        {head + "folder\tA\t1\t00000000\r\n", "line 3: a folder entry needs a path alone"},
        {head + "file\tA.TXT\t-1\t00000000\r\n", "line 3: the size or CRC-32 is not valid"},
        {head + "file\tA.TXT\t4294967296\t00000000\r\n", "line 3: the size or CRC-32 is not valid"},
        {head + "file\tA.TXT\t01\t00000000\r\n", "line 3: the size or CRC-32 is not valid"},
        {head + "file\tA.TXT\t1\t0000000a\r\n", "line 3: the size or CRC-32 is not valid"},
        {head + "file\tA.TXT\t1\t0000000\r\n", "line 3: the size or CRC-32 is not valid"},
        {head + "file\t..\\outside.txt\t1\t00000000\r\n",
         "line 3: the path \"..\\outside.txt\" has a level \"..\""},
        {head + "folder\tBIN\\..\\..\r\n", "line 3: the path \"BIN\\..\\..\" has a level \"..\""},
        {head + "file\t\\Windows\\win.ini\t1\t00000000\r\n",
         "line 3: the path \"\\Windows\\win.ini\" is not relative"},
        {head + "file\tC:\\Windows\\win.ini\t1\t00000000\r\n",
         "line 3: the path \"C:\\Windows\\win.ini\" names a drive or a stream"},
        {head + "file\tA.TXT:stream\t1\t00000000\r\n",
         "line 3: the path \"A.TXT:stream\" names a drive or a stream"},
        {head + "shortcut\t..\\..\\Startup\\x.lnk\r\n",
         "line 3: the path \"..\\..\\Startup\\x.lnk\" has a level \"..\""},
        {head + "folder\tA\\\\B\r\n", "line 3: the path \"A\\\\B\" has an empty level"},
        {head + "folder\tA\\\r\n", "line 3: the path \"A\\\" has an empty level"},
        {head + "folder\t.\r\n", "line 3: the path \".\" has a level \".\""},
        {head + "folder\t\r\n", "line 3: the path \"\" is empty"},
        {head + "file\tA.TXT \t1\t00000000\r\n",
         "line 3: the path \"A.TXT \" has a level ending in a dot or a space"},
        {head + "file\tNUL.txt\t1\t00000000\r\n", "line 3: the path \"NUL.txt\" names the device "
                                                  "NUL.txt"},
        {head + "file\t../outside.txt\t1\t00000000\r\n",
         "line 3: the path \"../outside.txt\" holds a character a path may not hold (code 47)"},
        {head + "file\tA\rB\t1\t00000000\r\n",
         "line 3: the path \"A\rB\" holds a character a path may not hold (code 13)"},
        {head + "file\t*.TXT\t1\t00000000\r\n",
         "line 3: the path \"*.TXT\" holds a character a path may not hold (code 42)"},
        {head + "file\t" + std::string(260, 'A') + "\t1\t00000000\r\n",
         "line 3: the path \"" + std::string(260, 'A') + "\" is longer than 259 characters"},
    };
    // Each row starts with a new log and an empty problem, so no message can carry over from the
    // row before.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        UninstallLog log;
        std::string problem;
        EXPECT_FALSE(parseUninstallLog(c.text, log, problem));
        EXPECT_EQ(problem, c.problem);
    }
}

// The merge matches entries without regard to case. A match takes the newer entry's spelling, size
// and CRC but keeps the earlier one's place; an unmatched newer entry goes to the end.
TEST(UninstallLog, MergeHoldsBothAndTheNewerDigest) {
    UninstallLog v1;
    v1.id = "Hello";
    v1.entries = {{Kind::Folder, "DOC", 0, 0},
                  {Kind::File, "DOC\\OLD.TXT", 3, 0x1u},
                  {Kind::File, "HELLO.EXE", 10, 0x2u},
                  {Kind::MenuFolder, "Hello", 0, 0}};
    UninstallLog v2;
    v2.id = "Hello";
    // HELLO.EXE and the menu folder Hello return here in another case, and the file also has a new
    // size and checksum, so the result shows which side each field came from.
    v2.entries = {{Kind::File, "hello.exe", 12, 0x3u},
                  {Kind::File, "NEW.TXT", 5, 0x4u},
                  {Kind::MenuFolder, "HELLO", 0, 0}};
    // The order of the arguments matters: the earlier log comes first, and the second one wins
    // where both name the same item.
    const UninstallLog merged = mergeUninstallLogs(v1, v2);
    UninstallLog expected;
    expected.id = "Hello";
    // Four earlier and three newer entries give five, as two pairs match. hello.exe stands third,
    // where HELLO.EXE was, now with size 12 and CRC 3; NEW.TXT matches nothing and comes last.
    expected.entries = {{Kind::Folder, "DOC", 0, 0},
                        {Kind::File, "DOC\\OLD.TXT", 3, 0x1u},
                        {Kind::File, "hello.exe", 12, 0x3u},
                        {Kind::MenuFolder, "HELLO", 0, 0},
                        {Kind::File, "NEW.TXT", 5, 0x4u}};
    EXPECT_TRUE(sameEntries(merged, expected)) << formatUninstallLog(merged);
}

// A folder and a menu folder of the same name lie under different roots, so the merge must compare
// the kind as well as the path. Matching by path alone would leave one entry, and one of the two
// folders would be lost from the log.
TEST(UninstallLog, SamePathUnderEachRootIsKeptApart) {
    UninstallLog a;
    a.id = "X";
    a.entries = {{Kind::Folder, "Hello", 0, 0}};
    UninstallLog b;
    b.id = "X";
    b.entries = {{Kind::MenuFolder, "Hello", 0, 0}};
    EXPECT_EQ(mergeUninstallLogs(a, b).entries.size(), 2u);
}

} // namespace
} // namespace orvanta
