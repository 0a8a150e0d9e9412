// The DOS date-time packing: known values both ways, and the range checks.

#include "platform/dos_time.h"

#include <gtest/gtest.h>

namespace orvanta::platform {
namespace {

// Checks the conversion between calendar fields and the packed 32-bit DOS date-time in both
// directions. A table of known pairs drives packing and then unpacking, so the two functions are
// held to fixed numbers and not just to each other. The other tests cover the two-second
// resolution, the limits of the fields, and bits that form no real date, which unpack without
// correction and are then rejected by the validity check.
struct Packed {
    DosFields fields;
    std::uint32_t value;
};

// Seconds are even here because an odd one would not survive the round trip. For 2024-05-01 12:00
// the parts are 44<<25, 5<<21, 1<<16 and 12<<11, together 0x58A16000.
const Packed PACKED[] = {
    {{1980, 1, 1, 0, 0, 0}, 0x00210000u},
    {{2024, 5, 1, 12, 0, 0}, 0x58A16000u},
    {{1999, 12, 31, 23, 59, 58}, 0x279FBF7Du},
    {{2107, 12, 31, 23, 59, 58}, 0xFF9FBF7Du},
};

TEST(DosTime, PacksAndUnpacksKnownValues) {
    for (const Packed &row : PACKED) {
        SCOPED_TRACE(row.value);
        // Years from 2044 on set the top bit, as the 2107 row does, so the comparison is made on
        // unsigned values.
        EXPECT_EQ(static_cast<std::uint32_t>(packDosDateTime(row.fields)), row.value);
        const DosFields back = unpackDosDateTime(static_cast<std::int32_t>(row.value));
        EXPECT_EQ(back.year, row.fields.year);
        EXPECT_EQ(back.month, row.fields.month);
        EXPECT_EQ(back.day, row.fields.day);
        EXPECT_EQ(back.hour, row.fields.hour);
        EXPECT_EQ(back.minute, row.fields.minute);
        EXPECT_EQ(back.second, row.fields.second);
    }
}

TEST(DosTime, OddSecondsRoundDown) {
    // 31 seconds are stored as 15 two-second units, the same as 30.
    EXPECT_EQ(packDosDateTime({2000, 6, 15, 10, 20, 31}),
              packDosDateTime({2000, 6, 15, 10, 20, 30}));
}

TEST(DosTime, RangeOfEachField) {
    struct Case {
        DosFields fields;
        bool valid;
    };
    // Each rejected row breaks a single field, so a lost check cannot hide behind another one.
    const Case cases[] = {
        {{1979, 12, 31, 23, 59, 59}, false}, {{1980, 1, 1, 0, 0, 0}, true},
        {{2107, 12, 31, 23, 59, 59}, true},  {{2108, 1, 1, 0, 0, 0}, false},
        {{2000, 0, 1, 0, 0, 0}, false},      {{2000, 13, 1, 0, 0, 0}, false},
        {{2000, 1, 0, 0, 0, 0}, false},      {{2000, 1, 32, 0, 0, 0}, false},
        {{2000, 1, 1, 24, 0, 0}, false},     {{2000, 1, 1, 0, 60, 0}, false},
        {{2000, 1, 1, 0, 0, 60}, false},     {{2000, 1, 1, -1, 0, 0}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.fields.year << '-' << c.fields.month << '-' << c.fields.day << ' '
                     << c.fields.hour << ':' << c.fields.minute << ':' << c.fields.second);
        EXPECT_EQ(dosFieldsValid(c.fields), c.valid);
    }
    EXPECT_FALSE(dosYearFits(DOS_FIRST_YEAR - 1));
    EXPECT_TRUE(dosYearFits(DOS_FIRST_YEAR));
    EXPECT_TRUE(dosYearFits(DOS_LAST_YEAR));
    EXPECT_FALSE(dosYearFits(DOS_LAST_YEAR + 1));
}

TEST(DosTime, DamagedValuesUnpackAsStoredAndFailTheCheck) {
    // Month 15, minute 63, seconds field 31 (62 s).
    const DosFields f = unpackDosDateTime(static_cast<std::int32_t>(0x01E0FFFFu));
    EXPECT_EQ(f.month, 15);
    EXPECT_EQ(f.minute, 63);
    EXPECT_EQ(f.second, 62);
    EXPECT_FALSE(dosFieldsValid(f));
}

} // namespace
} // namespace orvanta::platform
