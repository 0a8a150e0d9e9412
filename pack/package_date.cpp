/*
 * Settles the single date-time that a package carries. A release date from the manifest is
 * returned as it stands; seconds since 1970 or the local clock are first split into calendar
 * fields, then pass one shared year check before they are packed. The seconds go through integer
 * arithmetic here and not through the C library, which keeps the machine's time zone out of the
 * result.
 */
#include "pack/package_date.h"

#include <ctime>

#include "pack/pack_error.h"
#include "platform/dos_time.h"

namespace orvanta {

namespace {

// Days since 1970-01-01 to a civil date in the proleptic Gregorian calendar
// (Howard Hinnant's algorithm): no time zone and no range limit of time_t.
void civilFromDays(std::int64_t days, int &year, int &month, int &day) {
    // Counts from 0000-03-01 instead, so that a leap day falls at the end of its year. Day 0
    // becomes 719468: era 4, day 135080 of it, year 369, day 306 of that year, shifted month 10,
    // which gives 1 January 1970.
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

std::int32_t dosDateTime(int year, int month, int day, int hour, int minute, int second,
                         const std::string &source) {
    // Has to come before the packing, which has no room for other years.
    if (!platform::dosYearFits(year))
        throw EPackError(source + ": the year " + std::to_string(year) +
                         " lies outside 1980 to 2107, the years a DOS date can hold");
    return platform::packDosDateTime({year, month, day, hour, minute, second});
}

} // namespace

std::int64_t parseSourceDateEpoch(const std::string &text) {
    // Up to 12 digits: far past 2107, and no overflow.
    const bool digits = !text.empty() && text.size() <= 12 &&
                        text.find_first_not_of("0123456789") == std::string::npos;
    if (!digits)
        throw EPackError("SOURCE_DATE_EPOCH: \"" + text +
                         "\" is not a number of seconds since 1970-01-01 00:00 UTC");
    return std::stoll(text);
}

std::int32_t packageDate(const Manifest &manifest, std::optional<std::int64_t> sourceDateEpoch) {
    if (manifest.hasRelease)
        return manifest.releaseDosDateTime;
    if (sourceDateEpoch) {
        const std::int64_t seconds = *sourceDateEpoch;
        const std::int64_t days = seconds / 86400;
        // Seconds are not negative when they come from parseSourceDateEpoch, so the remainder is a
        // time of day: 90061 is day 1, 01:01:01.
        const std::int64_t inDay = seconds % 86400;
        int year = 0, month = 0, day = 0;
        civilFromDays(days, year, month, day);
        return dosDateTime(year, month, day, static_cast<int>(inDay / 3600),
                           static_cast<int>(inDay / 60 % 60), static_cast<int>(inDay % 60),
                           "SOURCE_DATE_EPOCH");
    }
    const std::time_t now = std::time(nullptr);
    const std::tm *local = std::localtime(&now);
    if (!local)
        throw EPackError("the current time cannot be read");
    // A leap second reads as :60, which DOS cannot hold.
    return dosDateTime(local->tm_year + 1900, local->tm_mon + 1, local->tm_mday, local->tm_hour,
                       local->tm_min, local->tm_sec > 59 ? 59 : local->tm_sec, "the current time");
}

} // namespace orvanta
