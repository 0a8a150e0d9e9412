/*
 * Checks how one of a package's language sets is picked for a user's Windows LANGID. The table
 * gives chooseLanguageSet the user's LANGID and those of the sets and expects an index: an exact
 * match first, then a set for the language alone, then the first of another region, else 0.
 * chooseLanguage applies that choice to a record and returns a pointer into its sets, or null when
 * the record is not Present or has no sets. The last test pins how a LANGID splits into its two
 * parts.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "install/language_choice.h"

namespace orvanta {
namespace {

// LANGIDs as Windows gives them: primary language | sublanguage << 10.
constexpr std::uint16_t EN = 0x0009, EN_US = 0x0409, EN_GB = 0x0809;
constexpr std::uint16_t DE = 0x0007, DE_DE = 0x0407, DE_AT = 0x0C07, DE_CH = 0x0807;
constexpr std::uint16_t PT_BR = 0x0416, PT_PT = 0x0816;
constexpr std::uint16_t ZH_CN = 0x0804, ZH_TW = 0x0404;
// Both share the primary language 0x14, so a match by language takes one for another region of the
// other.
constexpr std::uint16_t NB_NO = 0x0414, NN_NO = 0x0814;
constexpr std::uint16_t PL = 0x0015, PL_PL = 0x0415, RU_RU = 0x0419, JA = 0x0011, JA_JP = 0x0411;
constexpr std::uint16_t FR_FR = 0x040C;

TEST(LanguageChoice, ExactThenLanguageThenTheBlock) {
    struct Case {
        const char *what;
        std::uint16_t user;
        std::vector<std::uint16_t> sets; // the block's own first
        std::size_t chosen;
    };
    // A primary language of 0 matches nothing: user 0x0000 and set 0x0400 have that 0 in common,
    // yet index 0 is expected.
    const Case cases[] = {
        {"the block alone", RU_RU, {EN}, 0},
        {"no language matches", RU_RU, {DE, EN, PL}, 0},
        {"the language alone", DE_AT, {EN, PL, DE}, 2},
        {"the language alone, a user of the language's main region", DE_DE, {EN, DE}, 1},
        {"the block's own language", EN_GB, {EN, DE}, 0},
        {"exact region first", PT_PT, {EN, PT_BR, PT_PT}, 2},
        {"exact region first, either order", PT_BR, {EN, PT_BR, PT_PT}, 1},
        {"another region of the language", PT_PT, {EN, PT_BR}, 1},
        {"the language alone before another region", DE_CH, {EN, DE_AT, DE}, 2},
        {"the first of other regions", DE_CH, {EN, DE_AT, DE_DE}, 1},
        {"exact before the language alone", DE_AT, {EN, DE, DE_AT}, 2},
        {"Norwegian Nynorsk reads Bokmal", NN_NO, {EN, NB_NO}, 1},
        {"Japanese", JA_JP, {EN, DE, JA}, 2},
        {"Polish among many", PL_PL, {DE, EN, FR_FR, PL, RU_RU, JA}, 3},
        {"Chinese by the language alone", ZH_TW, {EN, ZH_CN}, 1},
        {"a user of no language", 0x0000, {EN, DE}, 0},
        {"a user of no language, a set of none", 0x0000, {EN, 0x0400}, 0},
        {"the user's LANGID is a set's exactly", EN_US, {DE, EN, EN_US}, 2},
        {"no sets", DE_DE, {}, 0},
    };
    // An empty list also gives 0, so the index may be used only where there is a set.
    for (const Case &c : cases)
        EXPECT_EQ(chooseLanguageSet(c.user, c.sets.data(), c.sets.size()), c.chosen) << c.what;
}

// The installer speaks a set only from a sound record: without one, or with
// a damaged or newer one, it shows the block's texts as they are.
TEST(LanguageChoice, ASetOnlyFromASoundRecord) {
    LanguageRecord record;
    record.sets.resize(3);
    record.sets[0].langId = EN;
    record.sets[1].langId = DE;
    record.sets[2].langId = RU_RU;
    for (LanguageRecordState state : {LanguageRecordState::Absent, LanguageRecordState::Damaged,
                                      LanguageRecordState::NewerVersion}) {
        record.state = state;
        EXPECT_EQ(chooseLanguage(record, DE_AT), nullptr) << static_cast<int>(state);
    }
    record.state = LanguageRecordState::Present;
    // The result points into the record's own vector and lasts no longer than its elements do.
    EXPECT_EQ(chooseLanguage(record, DE_AT), &record.sets[1]);
    EXPECT_EQ(chooseLanguage(record, RU_RU), &record.sets[2]);
    EXPECT_EQ(chooseLanguage(record, 0x0412), &record.sets[0]); // Korean: the block's
    // The state is still Present here, so the empty list alone must lead to null.
    record.sets.clear();
    EXPECT_EQ(chooseLanguage(record, DE_AT), nullptr);
}

TEST(LanguageChoice, LangIdParts) {
    EXPECT_EQ(primaryLanguage(DE_AT), 0x07);
    // 0x0C07 >> 10 is 3; the low ten bits leave 7.
    EXPECT_EQ(subLanguage(DE_AT), 0x03);
    EXPECT_EQ(primaryLanguage(ZH_CN), 0x04);
    EXPECT_EQ(subLanguage(ZH_CN), 0x02);
    EXPECT_EQ(subLanguage(PL), 0);
}

} // namespace
} // namespace orvanta
