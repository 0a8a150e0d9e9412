/*
 * Checks the conversions between UTF-8, Windows-1252 and UTF-16, mostly against tables of byte
 * strings. MAPPINGS holds pairs that must convert in both directions. REFUSALS holds input the
 * 1252 conversion must reject, and the UTF-16 test reuses its malformed rows. Most converters
 * return false and fill a problem text on failure, while toWindows1252 throws EPackError instead.
 */
#include <gtest/gtest.h>

#include <string>

#include "format/codepage.h"
#include "pack/pack_error.h"
#include "pack/setup_block_writer.h"

namespace orvanta {
namespace {

struct Mapping {
    const char *utf8;
    const char *windows1252;
};

// Every special of 0x80-0x9F, the five bytes 1252 leaves undefined, and the
// edges of the ranges that map one to one.
const Mapping MAPPINGS[] = {
    {"", ""},
    {"Plain ASCII ~", "Plain ASCII ~"},
    {"\x7F", "\x7F"},
    {"\xE2\x82\xAC", "\x80"}, // euro sign
    {"\xC2\x81", "\x81"},
    {"\xE2\x80\x9A", "\x82"},
    {"\xC6\x92", "\x83"},
    {"\xE2\x80\x9E", "\x84"},
    {"\xE2\x80\xA6", "\x85"},
    {"\xE2\x80\xA0", "\x86"},
    {"\xE2\x80\xA1", "\x87"},
    {"\xCB\x86", "\x88"},
    {"\xE2\x80\xB0", "\x89"},
    {"\xC5\xA0", "\x8A"},
    {"\xE2\x80\xB9", "\x8B"},
    {"\xC5\x92", "\x8C"},
    {"\xC2\x8D", "\x8D"},
    {"\xC5\xBD", "\x8E"},
    {"\xC2\x8F", "\x8F"},
    {"\xC2\x90", "\x90"},
    {"\xE2\x80\x98", "\x91"},
    {"\xE2\x80\x99", "\x92"},
    {"\xE2\x80\x9C", "\x93"},
    {"\xE2\x80\x9D", "\x94"},
    {"\xE2\x80\xA2", "\x95"},
    {"\xE2\x80\x93", "\x96"},
    {"\xE2\x80\x94", "\x97"},
    {"\xCB\x9C", "\x98"},
    {"\xE2\x84\xA2", "\x99"},
    {"\xC5\xA1", "\x9A"},
    {"\xE2\x80\xBA", "\x9B"},
    {"\xC5\x93", "\x9C"},
    {"\xC2\x9D", "\x9D"},
    {"\xC5\xBE", "\x9E"},
    {"\xC5\xB8", "\x9F"},
    {"\xC2\xA0", "\xA0"},
    {"\xC3\xA9t\xC3\xA9", "\xE9t\xE9"},
    {"\xC3\xBF", "\xFF"},
};

TEST(Codepage, MapsBothWays) {
    for (const Mapping &m : MAPPINGS) {
        std::string out;
        std::string problem;
        // Stops at the first row that fails to convert, since comparing its output would mean
        // nothing.
        ASSERT_TRUE(utf8ToWindows1252(m.utf8, out, problem)) << m.utf8 << ": " << problem;
        EXPECT_EQ(out, m.windows1252) << m.utf8;
        EXPECT_EQ(windows1252ToUtf8(m.windows1252), m.utf8);
    }
}

// Covers the bytes MAPPINGS leaves out, but a swap made alike in both directions would pass here;
// only the table pins the actual values. Byte 0x80, for example, becomes E2 82 AC and must come
// back as 0x80.
TEST(Codepage, EveryByteSurvivesTheRoundTrip) {
    for (int byte = 1; byte < 256; ++byte) {
        const std::string original(1, static_cast<char>(byte));
        std::string back;
        std::string problem;
        ASSERT_TRUE(utf8ToWindows1252(windows1252ToUtf8(original), back, problem)) << byte;
        EXPECT_EQ(back, original) << byte;
    }
}

// A problemPart that starts with "U+" also marks the row as well-formed UTF-8: Utf16RoundTrip
// skips such rows, so new entries must keep to this.
struct Refusal {
    const char *utf8;
    const char *problemPart;
};

// Positions count bytes from zero: "lone " fills 0 to 4, so the stray lead byte is at 5. The last
// three rows encode U+0000 in two bytes, the surrogate U+D800, and U+110000, one past the last
// code point.
const Refusal REFUSALS[] = {
    {"Cyrillic \xD0\x96", "U+0416"},
    {"smile \xF0\x9F\x98\x80", "U+1F600"},
    {"ligature \xEF\xAC\x81", "U+FB01"},
    {"dash \xE2\x80\x95", "U+2015"}, // a neighbour of the 1252 dashes
    {"lone \xC3", "incomplete sequence at position 5"},
    {"\xFF", "byte 0xFF at position 0"},
    {"x\x80", "byte 0x80 at position 1"},
    {"overlong \xC0\x80", "bad sequence"},
    {"surrogate \xED\xA0\x80", "bad sequence"},
    {"beyond \xF4\x90\x80\x80", "bad sequence"},
};

TEST(Codepage, RefusesWhatWindows1252CannotHold) {
    for (const Refusal &r : REFUSALS) {
        std::string out;
        std::string problem;
        EXPECT_FALSE(utf8ToWindows1252(r.utf8, out, problem)) << r.utf8;
        EXPECT_NE(problem.find(r.problemPart), std::string::npos) << problem;
    }
}

TEST(Codepage, ThrowingFormNamesTheField) {
    EXPECT_EQ(toWindows1252("caf\xC3\xA9", "texts.title"), "caf\xE9");
    try {
        toWindows1252("\xD0\x96", "texts.footer");
        FAIL() << "no exception";
    } catch (const EPackError &e) {
        // Searching backwards from position 0 can match only at the start, so the field name must
        // be a prefix.
        EXPECT_EQ(std::string(e.what()).rfind("texts.footer: ", 0), 0u) << e.what();
    }
}

// One, two, three and four UTF-8 bytes; the last is a surrogate pair.
TEST(Codepage, Utf16RoundTrip) {
    const struct {
        const char *utf8;
        std::u16string utf16;
    } cases[] = {
        {"", u""},
        {"Zürich", u"Z\u00FCrich"},
        {"\xD0\x96 \xE6\x97\xA5\xE6\x9C\xAC", u"\u0416 \u65E5\u672C"},
        {"\xF0\x9F\x98\x80!", u"\xD83D\xDE00!"},
    };
    for (const auto &c : cases) {
        std::u16string wide;
        std::string problem;
        EXPECT_TRUE(utf8ToUtf16(c.utf8, wide, problem)) << c.utf8 << ": " << problem;
        EXPECT_EQ(wide, c.utf16) << c.utf8;
        EXPECT_EQ(utf16ToUtf8(c.utf16), c.utf8);
    }
    for (const Refusal &r : REFUSALS) {
        std::u16string wide;
        std::string problem;
        if (std::string(r.problemPart).rfind("U+", 0) == 0)
            continue; // UTF-8, refused by 1252 alone
        EXPECT_FALSE(utf8ToUtf16(r.utf8, wide, problem)) << r.utf8;
    }
    // A lone half of a pair is no character.
    EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"a"), "\xEF\xBF\xBD"
                                                                       "a");
}

} // namespace
} // namespace orvanta
