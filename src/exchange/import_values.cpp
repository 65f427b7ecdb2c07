/*
 * Reads the cells of an import into values: numbers with either decimal mark and checked thousands
 * groups, dates in year-, day- or month-first order with an optional clock time, yes/no flags, and
 * fuel grades cut to their short form. The guess functions scan a whole column once, and the
 * DecimalMark or DateOrder they return is then passed to readNumber or readDate for each cell.
 * splitDate serves both readDate and guessDateOrder, so the guess and the reading see the same
 * parts. valueProblem checks a read entry and its converted record for values that cannot be
 * stored.
 */
#include "exchange/import_values.h"

#include <cctype>
#include <cmath>
#include <limits>

#include "exchange/exchange_texts.h"
#include "text/date_text.h"
#include "text/number_text.h"
#include "text/text_number.h"

namespace tankora {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Compares byte by byte through std::tolower, so texts of different sizes are never equal. Used
// for the AM/PM marks and the flag words.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// The digits of a group-separated whole part ("1,234,567") with the groups checked.
bool appendGroupedDigits(std::string_view whole, char group, std::string& out) {
    // Without a group mark, the part must be one or more digits, as in 1234.
    if (whole.find(group) == std::string_view::npos) {
        for (char c : whole) {
            if (!isDigit(c)) return false;
            out += c;
        }
        return !whole.empty();
    }
    std::size_t start = 0;
    bool first = true;
    // With a group mark, the text is split at each mark. The first group holds 1 to 3 digits and
    // each later group exactly 3, so 1,234,567 appends 1234567, while 12,34, 1,,234 and a trailing
    // 1, all fail. The <= test makes a trailing mark yield an empty last group, which then fails.
    while (start <= whole.size()) {
        std::size_t end = whole.find(group, start);
        if (end == std::string_view::npos) end = whole.size();
        const std::string_view part = whole.substr(start, end - start);
        if (part.empty() || part.size() > 3 || (!first && part.size() != 3)) return false;
        for (char c : part) {
            if (!isDigit(c)) return false;
            out += c;
        }
        first = false;
        start = end + 1;
    }
    return true;
}

// Reads an unsigned whole number of 1 to `maxDigits` digits at `pos`.
std::optional<int> readWhole(std::string_view text, std::size_t& pos, std::size_t maxDigits) {
    // Stops after maxDigits; if a digit still follows, the number was too long, so 12345 fails
    // with a limit of 4. pos is left past the digits read, even on failure.
    const std::size_t start = pos;
    int value = 0;
    while (pos < text.size() && isDigit(text[pos]) && pos - start < maxDigits)
        value = value * 10 + (text[pos++] - '0');
    if (pos == start || (pos < text.size() && isDigit(text[pos]))) return std::nullopt;
    return value;
}

bool readTime(std::string_view text, DateTimeFields& fields) {
    text = trimmed(text);
    // An empty time keeps the fields the caller set, which is midnight in readDate.
    if (text.empty()) return true;
    int shift = -1;  // -1 no AM/PM, 0 AM, 12 PM
    if (text.size() >= 2) {
        const std::string_view tail = text.substr(text.size() - 2);
        if (equalsIgnoringCase(tail, "AM") || equalsIgnoringCase(tail, "PM")) {
            shift = equalsIgnoringCase(tail, "PM") ? 12 : 0;
            text = trimmed(text.substr(0, text.size() - 2));
        }
    }
    // A trailing Z, as in ISO texts, is dropped without any change of time zone.
    if (!text.empty() && text.back() == 'Z') text.remove_suffix(1);
    std::size_t pos = 0;
    const auto hour = readWhole(text, pos, 2);
    if (!hour || pos >= text.size() || text[pos++] != ':') return false;
    const auto minute = readWhole(text, pos, 2);
    if (!minute) return false;
    int second = 0;
    if (pos < text.size() && text[pos] == ':') {
        ++pos;
        const auto s = readWhole(text, pos, 2);
        if (!s) return false;
        second = *s;
        if (pos < text.size() && text[pos] == '.') {  // fractions of a second are dropped
            ++pos;
            while (pos < text.size() && isDigit(text[pos])) ++pos;
        }
    }
    if (pos != text.size()) return false;
    int h = *hour;
    if (shift >= 0) {
        // With AM or PM the hour must be 1 to 12: 12 AM gives 0, 12 PM gives 12 and 1 PM gives 13.
        // Without a mark, the hour is taken as written.
        if (h < 1 || h > 12) return false;
        h = h % 12 + shift;
    }
    fields.hour = h;
    fields.minute = *minute;
    fields.second = second;
    return true;
}

// yearFirst is set when the first group had four digits. thirdDigits identifies a two-digit year.
// rest is the text after the one character that ends the date.
struct DateParts {
    int first = 0, second = 0, third = 0;
    std::size_t thirdDigits = 0;
    bool yearFirst = false;
    char separator = 0;
    std::string_view rest;
};

// For 2024-03-07 08:15 this gives 2024, 3 and 7, yearFirst, and a rest of 08:15. The same
// separator must appear twice, and a year-first date allows at most two digits in its last group.
// The date may only be followed by a space, a T or a tab.
std::optional<DateParts> splitDate(std::string_view cell) {
    const std::string_view text = trimmed(cell);
    DateParts parts;
    std::size_t pos = 0;
    const std::size_t firstStart = pos;
    const auto first = readWhole(text, pos, 4);
    if (!first || pos >= text.size()) return std::nullopt;
    parts.yearFirst = pos - firstStart == 4;
    parts.separator = text[pos];
    if (parts.separator != '-' && parts.separator != '/' && parts.separator != '.') return std::nullopt;
    ++pos;
    const auto second = readWhole(text, pos, 2);
    if (!second || pos >= text.size() || text[pos] != parts.separator) return std::nullopt;
    ++pos;
    const std::size_t thirdStart = pos;
    const auto third = readWhole(text, pos, parts.yearFirst ? 2 : 4);
    if (!third) return std::nullopt;
    parts.thirdDigits = pos - thirdStart;
    if (pos < text.size() && text[pos] == parts.separator && parts.separator == '.') ++pos;  // "7.3.2024."
    if (pos < text.size() && text[pos] != ' ' && text[pos] != 'T' && text[pos] != '\t') return std::nullopt;
    parts.first = *first;
    parts.second = *second;
    parts.third = *third;
    parts.rest = pos < text.size() ? text.substr(pos + 1) : std::string_view{};
    return parts;
}

// A source value that cannot be stored: why, with the value as it reads.
std::optional<std::string> numberProblem(std::string_view field, double value) {
    // Only non-finite and negative values count as problems. The message is the field name, the
    // reason, and the value in brackets as roundTripText writes it.
    std::string_view why;
    if (!std::isfinite(value)) {
        why = kNotFiniteValue;
    } else if (value < 0) {
        why = kNegativeValue;
    } else {
        return std::nullopt;
    }
    return std::string(field) + std::string(why) + std::string(kOpenBracket) + roundTripText(value) +
           std::string(kCloseBracket);
}

// A grade: ASCII letters ("E", "M") or a minus (diesel for the cold, "-10"), then at
// least one digit, and nothing else.
bool isGrade(std::string_view text) {
    // A minus allows no letters after it: E10, 98 and -10 pass, while E and -E10 fail.
    std::size_t pos = 0;
    auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (pos < text.size() && text[pos] == '-') {
        ++pos;
    } else {
        while (pos < text.size() && isLetter(text[pos])) ++pos;
    }
    const std::size_t digits = pos;
    while (pos < text.size() && isDigit(text[pos])) ++pos;
    return pos > digits && pos == text.size();
}

bool removeSuffix(std::string_view& text, std::string_view suffix) {
    if (text.size() < suffix.size() || text.substr(text.size() - suffix.size()) != suffix) return false;
    text.remove_suffix(suffix.size());
    return true;
}

constexpr std::string_view kGradeMarks[] = {"#", "\xa3\xa3" /* ＃ */, "\xba\xc5" /* 号 */};
constexpr std::string_view kFuelKinds[] = {"\xc6\xfb\xd3\xcd" /* 汽油 */, "\xb2\xf1\xd3\xcd" /* 柴油 */};

}  // namespace

// Source values are checked first, so a negative or non-finite reading is reported as such; an
// absent amount or price is skipped. Only after that are the stored values checked for non-finite
// results.
std::optional<std::string> valueProblem(const SourceEntry& source, const FuelRecord& stored) {
    const std::pair<std::string_view, std::optional<double>> read[] = {{kOdometerHeader, source.odometer},
                                                                       {kLitresHeader, source.volume},
                                                                       {kAmountHeader, source.total},
                                                                       {kUnitPriceHeader, source.unitPrice}};
    for (const auto& [field, value] : read) {
        if (!value) continue;
        if (std::optional<std::string> problem = numberProblem(field, *value)) return problem;
    }
    // Finite sources whose conversion overflowed (miles to km, volume times price).
    const std::pair<std::string_view, double> converted[] = {{kOdometerHeader, stored.odometer},
                                                             {kLitresHeader, stored.litres},
                                                             {kAmountHeader, stored.amount},
                                                             {kUnitPriceHeader, stored.unitPrice}};
    for (const auto& [field, value] : converted) {
        if (!std::isfinite(value)) return std::string(field) + std::string(kValueOutOfRange);
    }
    return std::nullopt;
}

// At most one fuel-kind suffix is cut, and then a grade mark must follow: 95# gives 95 and E10#
// gives E10. Text without a mark, or whose remainder is not a grade, is returned whole and
// untrimmed.
std::string normalisedFuelType(std::string_view gbk) {
    const std::string_view whole = trimmed(gbk);
    std::string_view text = whole;
    for (std::string_view kind : kFuelKinds)
        if (removeSuffix(text, kind)) break;
    bool marked = false;
    for (std::string_view mark : kGradeMarks)
        if ((marked = removeSuffix(text, mark))) break;
    // The rest is all ASCII when it is a grade, so the marks were cut on a character's start.
    if (marked && isGrade(text)) return std::string(text);
    return std::string(gbk);
}

// Plain loops: find_first_not_of tries each byte against the set with a call of its own,
// and every cell of an import passes here.
std::string_view trimmed(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// The words inf, -inf, nan and -nan are accepted only when nonFinite is set, and only on an exact
// match. Everything else is rebuilt as plain digits for textToNumber: with DecimalMark::Comma,
// -1.234,5 becomes -1234.5, and ,5 becomes 0.5.
std::optional<double> readNumber(std::string_view cell, DecimalMark mark, bool nonFinite) {
    std::string_view text = trimmed(cell);
    if (nonFinite) {
        for (std::string_view word : std::initializer_list<std::string_view>{"inf", "-inf", "nan", "-nan"}) {
            if (text != word) continue;
            const double magnitude = word.back() == 'f' ? std::numeric_limits<double>::infinity()
                                                        : std::numeric_limits<double>::quiet_NaN();
            return word.front() == '-' ? -magnitude : magnitude;
        }
    }
    std::string canonical;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        if (text.front() == '-') canonical += '-';
        text.remove_prefix(1);
    }
    const char decimal = mark == DecimalMark::Point ? '.' : ',';
    const char group = mark == DecimalMark::Point ? ',' : '.';
    std::string_view whole = text;
    std::string_view fraction;
    bool hasPoint = false;
    if (const std::size_t at = text.find(decimal); at != std::string_view::npos) {
        whole = text.substr(0, at);
        fraction = text.substr(at + 1);
        hasPoint = true;
    }
    // An exponent ("1e+22", as the export writes very large and small numbers).
    std::string_view exponent;
    if (const std::size_t e = text.find_first_of("eE"); e != std::string_view::npos) {
        exponent = text.substr(e);
        std::string_view digits = exponent.substr(1);
        if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
        // The exponent must have 1 to 4 digits after an optional sign. For 1.5e+22, e+22 is kept
        // and cut from the fraction, leaving 1.5; the exponent is appended back afterwards.
        if (digits.empty() || digits.size() > 4) return std::nullopt;
        for (char c : digits)
            if (!isDigit(c)) return std::nullopt;
        std::string_view& tail = hasPoint ? fraction : whole;
        tail = tail.substr(0, tail.size() - exponent.size());
    }
    // A number may start at its decimal mark, but it needs digits on at least one side of it.
    if (whole.empty()) {
        if (fraction.empty()) return std::nullopt;
        canonical += '0';
    } else if (!appendGroupedDigits(whole, group, canonical)) {
        return std::nullopt;
    }
    if (hasPoint) {
        canonical += '.';
        for (char c : fraction) {
            if (!isDigit(c)) return std::nullopt;
            canonical += c;
        }
    }
    canonical += exponent;
    // The text is digits only here, so an infinity means they overflowed a double; the
    // value-text conversion keeps that infinity, as the entry dialog reads it.
    const double value = textToNumber(canonical);
    if (std::isinf(value)) return std::nullopt;
    return value;
}

// The first cell that settles the question decides. A comma after a point (1.234,5), or a comma
// not followed by exactly three final digits (3,5), means Comma. A comma before a point, or a text
// like 1,234, could be either and is skipped; if nothing settles it, the mark is Point.
DecimalMark guessDecimalMark(const std::vector<std::string_view>& cells) {
    for (std::string_view cell : cells) {
        const std::string_view text = trimmed(cell);
        const std::size_t comma = text.rfind(',');
        if (comma == std::string_view::npos) continue;
        const std::size_t point = text.rfind('.');
        if (point != std::string_view::npos) {
            if (comma > point) return DecimalMark::Comma;
            continue;
        }
        std::size_t digits = 0;
        for (std::size_t i = comma + 1; i < text.size() && isDigit(text[i]); ++i) ++digits;
        if (digits != 3 || comma + 1 + digits != text.size()) return DecimalMark::Comma;
    }
    return DecimalMark::Point;
}

std::optional<double> readDate(std::string_view cell, DateOrder order) {
    const std::optional<DateParts> parts = splitDate(cell);
    if (!parts) return std::nullopt;
    DateTimeFields fields;
    // A four-digit first group fixes year-month-day whatever the order. Otherwise, a dot separator
    // means day first, even when the column was guessed month-first.
    if (parts->yearFirst) {
        fields.year = parts->first;
        fields.month = parts->second;
        fields.day = parts->third;
    } else {
        const bool dayFirst = order == DateOrder::DayFirst || parts->separator == '.';
        fields.day = dayFirst ? parts->first : parts->second;
        fields.month = dayFirst ? parts->second : parts->first;
        fields.year = parts->third;
        // "3/14/14": two-digit years as POSIX reads them, 69-99 in the 1900s, the rest after 2000.
        if (parts->thirdDigits == 2) fields.year += parts->third >= 69 ? 1900 : 2000;
    }
    fields.hour = fields.minute = fields.second = 0;
    if (!readTime(parts->rest, fields)) return std::nullopt;
    return dateFromFields(fields);
}

// Year-first and unreadable cells are skipped. The first cell with a dot or a first part above 12
// gives DayFirst, and one with a second part above 12 gives MonthFirst. A column of only ambiguous
// dates, such as 3/4/2024, stays MonthFirst.
DateOrder guessDateOrder(const std::vector<std::string_view>& cells) {
    for (std::string_view cell : cells) {
        const std::optional<DateParts> parts = splitDate(cell);
        if (!parts || parts->yearFirst) continue;
        if (parts->separator == '.' || parts->first > 12) return DateOrder::DayFirst;
        if (parts->second > 12) return DateOrder::MonthFirst;
    }
    return DateOrder::MonthFirst;
}

// The words are matched after trimming, ignoring case. Anything else, including an empty cell,
// gives no value, and the caller decides what that means.
std::optional<bool> readFlag(std::string_view cell) {
    const std::string_view text = trimmed(cell);
    for (std::string_view yes : std::initializer_list<std::string_view>{"1", "true", "yes", "y", kYes}) {
        if (equalsIgnoringCase(text, yes)) return true;
    }
    for (std::string_view no : std::initializer_list<std::string_view>{"0", "false", "no", "n", kNo}) {
        if (equalsIgnoringCase(text, no)) return false;
    }
    return std::nullopt;
}

}  // namespace tankora
