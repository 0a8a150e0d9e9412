#pragma once
// The DOS date-time: a date in the high 16 bits (years since 1980 in seven
// bits, month in four, day in five) and a time in the low 16 (hour in five,
// minute in six, seconds in twos in five). Packing and unpacking only; which
// clock the fields come from is the caller's concern.

#include <cstdint>

namespace orvanta::platform {

// The years the seven-bit year field can hold.
inline constexpr int DOS_FIRST_YEAR = 1980;
inline constexpr int DOS_LAST_YEAR = 2107;

struct DosFields {
    int year = DOS_FIRST_YEAR;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0; // even when unpacked: DOS time counts seconds in twos
};

constexpr bool dosYearFits(int year) {
    return year >= DOS_FIRST_YEAR && year <= DOS_LAST_YEAR;
}

// Every field within the range its bits stand for (a day up to 31 in every
// month: the calendar is the caller's concern).
constexpr bool dosFieldsValid(const DosFields &f) {
    return dosYearFits(f.year) && f.month >= 1 && f.month <= 12 && f.day >= 1 && f.day <= 31 &&
           f.hour >= 0 && f.hour <= 23 && f.minute >= 0 && f.minute <= 59 && f.second >= 0 &&
           f.second <= 59;
}

// Fields that dosFieldsValid accepts; an odd second is rounded down.
constexpr std::int32_t packDosDateTime(const DosFields &f) {
    const auto date =
        static_cast<std::uint32_t>(((f.year - DOS_FIRST_YEAR) << 9) | (f.month << 5) | f.day);
    const auto time = static_cast<std::uint32_t>((f.hour << 11) | (f.minute << 5) | (f.second / 2));
    return static_cast<std::int32_t>((date << 16) | time);
}

// The fields as stored, checked for nothing: a damaged value may give a
// month of 0 or 13 to 15, a minute up to 63, a second up to 62.
constexpr DosFields unpackDosDateTime(std::int32_t dosDateTime) {
    const auto packed = static_cast<std::uint32_t>(dosDateTime);
    const auto date = static_cast<int>(packed >> 16);
    const auto time = static_cast<int>(packed & 0xFFFFu);
    DosFields f;
    f.year = DOS_FIRST_YEAR + (date >> 9);
    f.month = (date >> 5) & 0x0F;
    f.day = date & 0x1F;
    f.hour = time >> 11;
    f.minute = (time >> 5) & 0x3F;
    f.second = (time & 0x1F) * 2;
    return f;
}

} // namespace orvanta::platform
