// Reading the cells of an import file strictly: a number, date or flag that does not read
// whole is refused (the caller rejects its row) rather than taken as 0. The conversions
// themselves are the value-text functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/import_source.h"
#include "store/log_file_format.h"

namespace tankora {

enum class DecimalMark { Point, Comma };
// Day and month order of dates that do not start with the year.
enum class DateOrder { MonthFirst, DayFirst };

// Spaces around the text removed (ASCII blanks only).
std::string_view trimmed(std::string_view text);

// "12.5", "-3", "1,234.5" (grouping) with a point; "12,5", "1.234,5" with a comma. With
// nonFinite, also "inf", "-inf", "nan", "-nan" as the export writes them. Digits beyond
// the range of a double ("1e309") do not read.
std::optional<double> readNumber(std::string_view cell, DecimalMark mark, bool nonFinite = false);
// The mark the cells use: a comma when some cell has a comma followed by other than
// exactly three digits, or a comma after its last point; else a point.
DecimalMark guessDecimalMark(const std::vector<std::string_view>& cells);

// Year first ("2024-03-07", "2024/3/7", "2024.3.7") or day and month in `order`
// ("3/7/2024", "07.03.2024"), then an optional time "13:05", "13:05:09", "1:05 PM", also
// after a "T". Nothing when the date does not exist.
std::optional<double> readDate(std::string_view cell, DateOrder order);
// DayFirst when some date's first number is above 12 or dates are written with points.
DateOrder guessDateOrder(const std::vector<std::string_view>& cells);

// 1/0, true/false, yes/no, y/n and 是/否, letters in any case.
std::optional<bool> readFlag(std::string_view cell);

// Why a row cannot be stored (GBK, with the value in brackets), or nothing when it can:
// a negative, NaN or infinite odometer, volume, amount or unit price in the source, or
// a stored value that the conversion of units made infinite. A negative zero is zero
// and passes, kept as it reads, so that our own export of it comes back bit for bit.
std::optional<std::string> valueProblem(const SourceEntry& source, const FuelRecord& stored);

// The fuel type as the log keeps it: the list adds 号 to it, so a grade written with its
// mark and kind ("92号", "92#", "92号汽油", "0#柴油", "-10号柴油", "E92#") is kept as
// the grade alone ("92", "0", "-10", "E92"). Other texts come back as they are.
std::string normalisedFuelType(std::string_view gbk);

}  // namespace tankora
