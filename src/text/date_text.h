// Date-times: days since 1899-12-30 00:00, the fraction the time of day; their calendar
// fields and their texts (GBK).
#pragma once

#include <optional>
#include <string>

namespace tankora {

inline constexpr double kFirstValidDate = -657434.0;  // 0100-01-01
inline constexpr double kLastValidDate = 2958465.0;   // 9999-12-31

// Brings a date-time into [kFirstValidDate, kLastValidDate]; NaN and +inf go to the top.
double clampDate(double dateTime);
// "2005年3月7日", then the time of day as far as it is not zero ("12时", "13时5分9秒").
std::string dateToText(double dateTime);
// The same text, appended to `out`.
void appendDateText(std::string& out, double dateTime);
// The text of dateOnly(dateTime), appended to `out`: "2005年3月7日".
void appendDateOnlyText(std::string& out, double dateTime);

// later minus earlier in days, on the linear day scale (negative date-times mirrored).
double daysBetween(double later, double earlier);
// The date at 00:00 after rounding to the nearest second.
double dateOnly(double dateTime);

// A date-time's calendar fields, taken as dateToText takes them (clamped, rounded to
// the nearest second).
struct DateTimeFields {
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
};
DateTimeFields dateTimeFields(double dateTime);
// The date-time of a calendar date and time of day, as the entry dialog stores one:
// whole days plus the seconds of the day / 86400 (mirrored before 1899-12-30). Nothing
// for a date that does not exist or lies outside 0100-01-01 .. 9999-12-31.
std::optional<double> dateFromFields(const DateTimeFields& fields);

}  // namespace tankora
