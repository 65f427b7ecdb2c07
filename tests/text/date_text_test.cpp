/*
 * Checks the date functions of text/date_text.h against an independent calendar. A date is a day
 * count from day zero, with the time of day as the fraction, and dateToText writes year, month and
 * day, then hour, minute and second, leaving off trailing parts that are zero. expectedDateText
 * builds the expected text from civilFromDays, and the tests compare the two over every day of the
 * valid range and over random times. Further tests cover clamping outside the range, NaN and
 * infinities, rounding to the nearest second, dateOnly, dateTimeFields, daysBetween,
 * dateFromFields and roundTripText.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "text/date_text.h"
#include "text/number_text.h"
#include "text/text_number.h"

namespace tankora {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// A calendar date as civilFromDays returns it, with a signed year so that dates before 1970 and
// far from it fit.
struct Civil {
    long long year;
    unsigned month, day;
};

// Days since 1970-01-01 to a proleptic Gregorian date, by eras of 400 years.
Civil civilFromDays(long long z) {
    // The shift makes z = 0 the first day of an era. Years run from March, as the month mapping
    // below shows, so the leap day ends each year. Worked: day 38418 is 12849 days after
    // 1970-01-01, so z = 732317, era 5, doe 1832, yoe 5, doy 6, mp 0, giving 2005-03-07.
    z += 719468;
    // Floor division for negative counts: a day before an era boundary lands in the era below, and
    // doe stays in 0..146096, the 146097 days of 400 years.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    // yoe is the year within the era, 0 to 399; the added and subtracted terms remove the leap
    // days so that each year counts as 365 days.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp is the month counted from March, 0 to 11; 153 is the number of days in the five months
    // from March to July, and the pattern repeats.
    const long long mp = (5 * doy + 2) / 153;
    const unsigned day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    const unsigned month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    // A January or February (mp 10 or 11) belongs to the next civil year, because the era's year
    // begins in March.
    return {yoe + era * 400 + (month <= 2), month, day};
}

// Adding this turns a tested day count into days since 1970-01-01, the count civilFromDays
// expects.
constexpr long long kUnixDayOfZero = -25569;  // 1899-12-30

// Builds the text dateToText should give for a day count and a whole number of seconds into that
// day. Parts are dropped from the end only while they are zero: 13:05:00 keeps hour and minute,
// 00:00:09 keeps all three with their zeros, and midnight leaves the date alone.
std::string expectedDateText(long long dayCount, int seconds) {
    const Civil c = civilFromDays(dayCount + kUnixDayOfZero);
    std::string text = std::to_string(c.year) + "\xc4\xea" + std::to_string(c.month) + "\xd4\xc2" +
                       std::to_string(c.day) + "\xc8\xd5";  // 年 月 日
    // Worked: at(38418, 13, 5, 9) is 47109 seconds, so h = 13, m = 785 % 60 = 5 and s = 9.
    const int h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    if (s != 0)
        return text + std::to_string(h) + "\xca\xb1" + std::to_string(m) + "\xb7\xd6" + std::to_string(s) +
               "\xc3\xeb";
    if (m != 0) return text + std::to_string(h) + "\xca\xb1" + std::to_string(m) + "\xb7\xd6";  // 时 分
    if (h != 0) return text + std::to_string(h) + "\xca\xb1";
    return text;
}

// A date-time from a day and a time of day, with the time added as a fraction of 86400 seconds.
// Adding is right only for days at or after zero; before it the tests subtract the fraction.
double at(int day, int hour, int minute, int second) {
    return day + (hour * 3600 + minute * 60 + second) / 86400.0;
}

// The time rounds to the nearest second: 38418.999999 is 86399.91 seconds, so it shows as the next
// day. Before day zero the fraction is a time on the day named by the integer part, so -1.25 is 29
// Dec 06:00. Values past the last valid day, NaN of either sign and +inf give 9999-12-31, and
// values below the range give 100-01-01, both without a time.
TEST(DateToText, Examples) {
    const struct {
        double dateTime;
        const char* text;
    } cases[] = {
        {38418.0,
         "2005\xc4\xea"
         "3\xd4\xc2"
         "7\xc8\xd5"},
        {38418.5,
         "2005\xc4\xea"
         "3\xd4\xc2"
         "7\xc8\xd5"
         "12\xca\xb1"},
        {at(38418, 13, 5, 0),
         "2005\xc4\xea"
         "3\xd4\xc2"
         "7\xc8\xd5"
         "13\xca\xb1"
         "5\xb7\xd6"},
        {at(38418, 13, 5, 9),
         "2005\xc4\xea"
         "3\xd4\xc2"
         "7\xc8\xd5"
         "13\xca\xb1"
         "5\xb7\xd6"
         "9\xc3\xeb"},
        {at(38418, 0, 0, 9),
         "2005\xc4\xea"
         "3\xd4\xc2"
         "7\xc8\xd5"
         "0\xca\xb1"
         "0\xb7\xd6"
         "9\xc3\xeb"},
        {38418.999999,
         "2005\xc4\xea"
         "3\xd4\xc2"
         "8\xc8\xd5"},
        {38418 + 86399.6 / 86400,
         "2005\xc4\xea"
         "3\xd4\xc2"
         "8\xc8\xd5"},
        {-1.25,
         "1899\xc4\xea"
         "12\xd4\xc2"
         "29\xc8\xd5"
         "6\xca\xb1"},
        {-0.25,
         "1899\xc4\xea"
         "12\xd4\xc2"
         "30\xc8\xd5"
         "6\xca\xb1"},
        {0.0,
         "1899\xc4\xea"
         "12\xd4\xc2"
         "30\xc8\xd5"},
        {2.0,
         "1900\xc4\xea"
         "1\xd4\xc2"
         "1\xc8\xd5"},
        {36526.0,
         "2000\xc4\xea"
         "1\xd4\xc2"
         "1\xc8\xd5"},
        {3000000.0,
         "9999\xc4\xea"
         "12\xd4\xc2"
         "31\xc8\xd5"},
        {kInf,
         "9999\xc4\xea"
         "12\xd4\xc2"
         "31\xc8\xd5"},
        {std::nan(""),
         "9999\xc4\xea"
         "12\xd4\xc2"
         "31\xc8\xd5"},
        {-std::nan(""),
         "9999\xc4\xea"
         "12\xd4\xc2"
         "31\xc8\xd5"},
        {2958465.9,
         "9999\xc4\xea"
         "12\xd4\xc2"
         "31\xc8\xd5"},
        {-657434.0,
         "100\xc4\xea"
         "1\xd4\xc2"
         "1\xc8\xd5"},
        {-1e300,
         "100\xc4\xea"
         "1\xd4\xc2"
         "1\xc8\xd5"},
        {-kInf,
         "100\xc4\xea"
         "1\xd4\xc2"
         "1\xc8\xd5"},
    };
    for (const auto& c : cases) EXPECT_EQ(dateToText(c.dateTime), c.text) << c.dateTime;
}

TEST(DateToText, EveryDayOfTheValidRange) {
    // Walks every day of the valid range, about 3.6 million; FAIL ends the test at the first wrong
    // day, so one fault does not flood the output.
    for (long long day = -657434; day <= 2958465; ++day) {
        const double dateTime = static_cast<double>(day);
        const std::string text = dateToText(dateTime);
        if (text != expectedDateText(day, 0)) {
            FAIL() << day << ": " << text;
        }
        // A whole day count must come back from dateOnly unchanged.
        if (dateOnly(dateTime) != dateTime) FAIL() << "dateOnly " << day;
    }
}

TEST(DateToText, TimesOfDayAcrossTheRange) {
    // A fixed seed gives the same random dates on every run, so a failure can be repeated.
    std::mt19937_64 random(730);
    for (int i = 0; i < 300000; ++i) {
        const long long day = -657434 + static_cast<long long>(random() % (2958465 + 657434));
        const int seconds = static_cast<int>(random() % 86400);
        // Before day zero the fraction is still the time of day, counted on the absolute value.
        const double fraction = seconds / 86400.0;
        // For a negative day the fraction is subtracted: day -5 at 06:00 is -5.25, the same form
        // as the -1.25 case above.
        const double dateTime = day >= 0 ? day + fraction : day - fraction;
        ASSERT_EQ(dateToText(dateTime), expectedDateText(day, seconds)) << dateTime;
        ASSERT_EQ(dateOnly(dateTime), static_cast<double>(day)) << dateTime;
    }
}

// 86399.4 seconds rounds down to 23:59:59, while 86399.6 rounds up to midnight of the next day, so
// the date moves on and the time is dropped; 12.6 seconds shows as 13.
TEST(DateToText, HalfSecondRounding) {
    // 23:59:59.6 is the next day; 23:59:59.4 stays.
    EXPECT_EQ(dateToText(38418 + 86399.4 / 86400), expectedDateText(38418, 86399));
    EXPECT_EQ(dateToText(38418 + 86399.6 / 86400), expectedDateText(38419, 0));
    EXPECT_EQ(dateToText(38418 + 12.6 / 86400), expectedDateText(38418, 13));
    // Before day zero the day grows away from zero.
    EXPECT_EQ(dateToText(-5 - 86399.6 / 86400), expectedDateText(-6, 0));
    // Rounding reaches one whole day beyond -5, so dateOnly gives -6, agreeing with the text.
    EXPECT_EQ(dateOnly(-5 - 86399.6 / 86400), -6.0);
}

TEST(DateOnly, TextOfTheDayAppended) {
    // The list's date column: the text of the date without its time, after what the buffer holds.
    std::mt19937_64 random(307);
    // Fixed cases add zero, negative fractions, the rounding edge, NaN, infinities and both ends
    // of the range to the random ones.
    std::vector<double> dateTimes = {
        0.0,   -0.25,     -1.25,    38418 + 86399.6 / 86400, -5 - 86399.6 / 86400, std::nan(""), kInf,
        -kInf, -657434.9, 2958465.9};
    for (int i = 0; i < 20000; ++i) {
        const long long day = -657434 + static_cast<long long>(random() % (2958465 + 657434));
        const double fraction = static_cast<double>(random() % 86400) / 86400.0;
        dateTimes.push_back(day >= 0 ? day + fraction : day - fraction);
    }
    for (double dateTime : dateTimes) {
        // The leading x shows that appendDateOnlyText appends to the buffer rather than replacing
        // it.
        std::string out = "x";
        appendDateOnlyText(out, dateTime);
        ASSERT_EQ(out, "x" + dateToText(dateOnly(dateTime))) << dateTime;
        out.clear();
        appendDateText(out, dateTime);
        ASSERT_EQ(out, dateToText(dateTime)) << dateTime;
    }
}

TEST(DateOnly, Examples) {
    EXPECT_EQ(dateOnly(38418.75), 38418.0);
    // 0.9999999 of a day is 86399.99 seconds, which rounds to the next day.
    EXPECT_EQ(dateOnly(38418.9999999), 38419.0);
    EXPECT_EQ(dateOnly(-1.25), -1.0);
    EXPECT_EQ(dateOnly(-0.25), 0.0);
    // -0.25 is day zero at 06:00; the result must be +0.0, which EXPECT_EQ alone cannot tell from
    // -0.0.
    EXPECT_FALSE(std::signbit(dateOnly(-0.25)));
    // NaN and +inf clamp to the last valid day; -inf and values below the range clamp to the
    // first.
    EXPECT_EQ(dateOnly(std::nan("")), 2958465.0);
    EXPECT_EQ(dateOnly(kInf), 2958465.0);
    EXPECT_EQ(dateOnly(-kInf), -657434.0);
    EXPECT_EQ(dateOnly(-657434.9), -657434.0);
}

TEST(DateTimeFields, TheDayDateToTextNames) {
    const struct {
        double dateTime;
        int year, month, day;
    } cases[] = {
        {0.0, 1899, 12, 30},
        {38418.75, 2005, 3, 7},
        {38418 + 86399.6 / 86400, 2005, 3, 8},  // rounds to the next second, the next day
        {45657.0, 2024, 12, 31},
        {45658.0, 2025, 1, 1},
        {-1.25, 1899, 12, 29},
        {std::nan(""), 9999, 12, 31},
        {-kInf, 100, 1, 1},
    };
    for (const auto& c : cases) {
        const DateTimeFields day = dateTimeFields(c.dateTime);
        EXPECT_EQ(day.year, c.year) << c.dateTime;
        EXPECT_EQ(day.month, c.month) << c.dateTime;
        EXPECT_EQ(day.day, c.day) << c.dateTime;
    }
}

// daysBetween measures on a linear scale rather than subtracting raw values: -0.5 and 0.5 both
// mean 30 Dec 12:00, so they are 0 apart, and -1.25 to -2.0 is 1.25 days though the raw difference
// is 0.75. Both values clamp first, so 3e6 and NaN equal the last valid day and inf minus -inf
// spans the whole range.
TEST(DaysBetween, LinearDayScale) {
    const struct {
        double later, earlier, days;
    } cases[] = {
        {38418.0, 38400.0, 18},
        {38418.75, 38418.25, 0.5},
        {38400.0, 38418.0, -18},
        {0.5, -0.5, 0},
        {-1.25, -2.0, 1.25},  // 29 Dec 06:00 after 28 Dec 00:00
        {0.25, -1.25, 1.0},   // 30 Dec 06:00 after 29 Dec 06:00
        {3e6, 2958465.0, 0},  // both the last valid day
        {kInf, -kInf, 2958465.0 + 657434.0},
        {std::nan(""), 2958465.0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(daysBetween(c.later, c.earlier), c.days) << c.later << " " << c.earlier;
    EXPECT_EQ(daysBetween(std::nan(""), std::nan("")), 0);
}

}  // namespace
}  // namespace tankora

namespace tankora {
namespace {

// dateFromFields takes year, month, day, hour, minute and second. It gives nullopt for an
// impossible day such as 30 February, a year before 100, or hour 24; a valid date reads back field
// for field through dateTimeFields.
TEST(DateFields, BuildAsTheDialogStoresAndReadBack) {
    EXPECT_EQ(dateFromFields({2005, 3, 7, 0, 0, 0}), 38418.0);
    EXPECT_EQ(dateFromFields({2005, 3, 7, 12, 0, 0}), 38418.5);
    // 1899-12-29 06:00 comes out as -1.25, the same negative-day form the other tests use.
    EXPECT_EQ(dateFromFields({1899, 12, 29, 6, 0, 0}), -1.25);
    EXPECT_EQ(dateFromFields({100, 1, 1, 0, 0, 0}), kFirstValidDate);
    EXPECT_EQ(dateFromFields({2024, 2, 30, 0, 0, 0}), std::nullopt);
    EXPECT_EQ(dateFromFields({99, 12, 31, 0, 0, 0}), std::nullopt);
    EXPECT_EQ(dateFromFields({2024, 1, 1, 24, 0, 0}), std::nullopt);
    const DateTimeFields f = dateTimeFields(*dateFromFields({2024, 3, 7, 13, 5, 9}));
    EXPECT_EQ(f.year, 2024);
    EXPECT_EQ(f.month, 3);
    EXPECT_EQ(f.day, 7);
    EXPECT_EQ(f.hour, 13);
    EXPECT_EQ(f.minute, 5);
    EXPECT_EQ(f.second, 9);
}

// roundTripText writes the shortest digits that read back to the same double, unlike the 13 digits
// of numberToText; the loop checks read-back for a subnormal, the largest double and fractions
// with long expansions.
TEST(RoundTripText, ShortestTextThatReadsBackExactly) {
    EXPECT_EQ(roundTripText(12.5), "12.5");
    EXPECT_EQ(roundTripText(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(roundTripText(1e22), "1e+22");
    EXPECT_EQ(roundTripText(-0.0), "-0");
    EXPECT_EQ(roundTripText(-std::numeric_limits<double>::infinity()), "-inf");
    EXPECT_EQ(roundTripText(std::numeric_limits<double>::quiet_NaN()), "nan");
    for (double v : {0.1, 1.0 / 3.0, 5e-324, 1.7976931348623157e308, 38418.00001157407, -1234.5678e-10})
        EXPECT_EQ(textToNumber(roundTripText(v)), v) << roundTripText(v);
}

}  // namespace
}  // namespace tankora
