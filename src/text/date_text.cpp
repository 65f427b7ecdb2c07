/*
 * Converts day-count date-times to and from calendar fields and writes them as dated text.
 * calendarFields is the common step: it clamps, rounds to the nearest second and splits the value
 * into a day and a time of day, reading a negative value's fraction as a time after that day's
 * start. dateFromFields builds values the same mirrored way, and linearDay undoes the mirroring
 * for differences.
 */
#include "text/date_text.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "text/number_text.h"

namespace tankora {
namespace {

constexpr char kYear[] = "\xc4\xea";    // 年
constexpr char kMonth[] = "\xd4\xc2";   // 月
constexpr char kDay[] = "\xc8\xd5";     // 日
constexpr char kHour[] = "\xca\xb1";    // 时
constexpr char kMinute[] = "\xb7\xd6";  // 分
constexpr char kSecond[] = "\xc3\xeb";  // 秒

// Half a second, 0.5 / 86400 days, added away from zero before truncating so that times round to
// the nearest second.
constexpr double kHalfSecond = 5.787037037037037e-6;  // in days
constexpr int kSecondsPerDay = 86400;

struct CalendarFields {
    int year, month, day, hour, minute, second;
    std::int32_t dayCount;  // days from 1899-12-30
};

CalendarFields calendarFields(double dateTime) {
    const double clamped = clampDate(dateTime);
    // Rounding can carry into the next day: 0.99999999 becomes just over 1, giving day 1 at 00:00.
    // For -1.25, whole is -1, which is 1899-12-29, and the fraction 0.25 gives 06:00.
    const double rounded = clamped >= 0 ? clamped + kHalfSecond : clamped - kHalfSecond;
    const double whole = std::trunc(rounded);
    const double magnitude = std::fabs(rounded);
    const double fraction = magnitude - std::floor(magnitude);
    // The cap keeps a fraction just below 1 from yielding 86400 seconds.
    const int seconds = std::min(kSecondsPerDay - 1, static_cast<int>(fraction * kSecondsPerDay));

    CalendarFields fields{};
    fields.dayCount = static_cast<std::int32_t>(whole);
    using namespace std::chrono;
    constexpr sys_days kDayZero = sys_days{year{1899} / December / 30};
    const year_month_day date{kDayZero + days{fields.dayCount}};
    fields.year = static_cast<int>(date.year());
    fields.month = static_cast<int>(static_cast<unsigned>(date.month()));
    fields.day = static_cast<int>(static_cast<unsigned>(date.day()));
    fields.hour = seconds / 3600;
    fields.minute = seconds / 60 % 60;
    fields.second = seconds % 60;
    return fields;
}

double linearDay(double dateTime) {
    const double d = clampDate(dateTime);
    // A negative value is mirrored within its day: -1.25, day -1 at 06:00, becomes -0.75, so
    // daysBetween(0, -1.25) is 0.75.
    if (d >= 0) return d;
    const double c = std::ceil(d);
    return c - (d - c);
}

}  // namespace

double clampDate(double dateTime) {
    // NaN fails every comparison, so it is tested on its own; -inf falls to the lower bound.
    if (std::isnan(dateTime) || dateTime > kLastValidDate) return kLastValidDate;
    if (dateTime < kFirstValidDate) return kFirstValidDate;
    return dateTime;
}

std::string dateToText(double dateTime) {
    std::string text;
    text.reserve(32);
    appendDateText(text, dateTime);
    return text;
}

namespace {

void appendDateField(std::string& text, int value, const char* unit) {
    appendNumberText(text, static_cast<std::int32_t>(value));
    text += unit;
}

}  // namespace

void appendDateText(std::string& text, double dateTime) {
    const CalendarFields f = calendarFields(dateTime);
    const auto field = [&text](int value, const char* unit) { appendDateField(text, value, unit); };
    field(f.year, kYear);
    field(f.month, kMonth);
    field(f.day, kDay);
    // The time is written down to its last non-zero field, with any zero fields before that
    // included: 13:00:09 writes the hour, minute 0 and the seconds.
    if (f.second != 0) {
        field(f.hour, kHour);
        field(f.minute, kMinute);
        field(f.second, kSecond);
    } else if (f.minute != 0) {
        field(f.hour, kHour);
        field(f.minute, kMinute);
    } else if (f.hour != 0) {
        field(f.hour, kHour);
    }
}

void appendDateOnlyText(std::string& text, double dateTime) {
    // dateOnly keeps the day these fields name, and its time of day is 00:00.
    const CalendarFields f = calendarFields(dateTime);
    appendDateField(text, f.year, kYear);
    appendDateField(text, f.month, kMonth);
    appendDateField(text, f.day, kDay);
}

double daysBetween(double later, double earlier) {
    if (later == earlier) return 0;
    return linearDay(later) - linearDay(earlier);
}

// Truncating toward zero gives the day for negative values too, since their time of day is stored
// as extra distance from zero.
double dateOnly(double dateTime) { return static_cast<double>(calendarFields(dateTime).dayCount); }

DateTimeFields dateTimeFields(double dateTime) {
    const CalendarFields f = calendarFields(dateTime);
    return DateTimeFields{f.year, f.month, f.day, f.hour, f.minute, f.second};
}

std::optional<double> dateFromFields(const DateTimeFields& fields) {
    using namespace std::chrono;
    if (fields.year < 100 || fields.year > 9999) return std::nullopt;
    if (fields.month < 1 || fields.month > 12 || fields.day < 1 || fields.day > 31) return std::nullopt;
    if (fields.hour < 0 || fields.hour > 23 || fields.minute < 0 || fields.minute > 59 || fields.second < 0 ||
        fields.second > 59) {
        return std::nullopt;
    }
    const year_month_day date{year{fields.year}, month{static_cast<unsigned>(fields.month)},
                              day{static_cast<unsigned>(fields.day)}};
    // ok() rejects days the month lacks, such as 30 February, which the range checks above let
    // through.
    if (!date.ok()) return std::nullopt;
    constexpr sys_days kDayZero = sys_days{year{1899} / December / 30};
    const double days = static_cast<double>((sys_days{date} - kDayZero).count());
    const double fraction =
        (fields.hour * 3600 + fields.minute * 60 + fields.second) / double(kSecondsPerDay);
    // Before day zero the time of day is subtracted, as calendarFields reads it: 1899-12-29 06:00
    // gives -1.25.
    return days >= 0 ? days + fraction : days - fraction;
}

}  // namespace tankora
