#include "text/number_text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>

namespace tankora {
namespace {

constexpr int kShownDigits = 13;
constexpr int kExactDigits = 17;

void appendNonFiniteText(std::string& out, double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const std::uint64_t quietBit = std::uint64_t{1} << 51;
    if (negative && fraction == quietBit) {
        out += "-1.#IND";  // what 0/0 produces
        return;
    }
    if (negative) out += '-';
    if (fraction == 0) {
        out += "1.#INF";
        return;
    }
    out += (fraction & quietBit) != 0 ? "1.#QNAN" : "1.#SNAN";
}

// Appends the decimal digits of a non-negative exponent, at least `width` of them.
void appendPadded(std::string& out, int value, int width) {
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    for (int n = static_cast<int>(end - digits); n < width; ++n) out += '0';
    out.append(digits, end);
}

double powerOfTen(int exponent) {
    static constexpr double kExact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (exponent < static_cast<int>(std::size(kExact))) return kExact[exponent];
    return std::pow(10.0, exponent);
}

// The whole part of z, one up when the rest is a half or more (z is not negative).
double roundHalfUp(double z) {
    double i = std::floor(z);
    if (z - i >= 0.5) i = i + 1;
    return i;
}

// A value within a hundredth of a 13th-digit unit of a decimal of at most 13 digits and 4
// places (a price, litres, an amount, a reading, or the difference of two) is written as
// that decimal: its 17 digits lie as close to the decimal, so rounding them to 13 lands on
// it. Appends it and says so, or appends nothing when the value is no such decimal.
bool appendShortDecimal(std::string& out, bool negative, double magnitude) {
    constexpr double kLimit = 1e13;  // 13 digits
    constexpr int kMostPlaces = 4;   // 0.0001 is the smallest written without an exponent
    if (!(magnitude < kLimit) || magnitude < 1e-4) return false;
    double scale = 1;
    for (int places = 0; places <= kMostPlaces; ++places, scale *= 10) {
        const double scaled = magnitude * scale;
        const double nearest = std::nearbyint(scaled);
        if (nearest >= kLimit) return false;
        if (nearest < 1) continue;
        int length = 1;
        while (length < kShownDigits && nearest >= powerOfTen(length)) ++length;
        if (std::fabs(scaled - nearest) * powerOfTen(kShownDigits - length) > 0.01) continue;
        auto decimal = static_cast<std::int64_t>(nearest);
        int shownPlaces = places;
        for (; shownPlaces > 0 && decimal % 10 == 0; --shownPlaces) decimal /= 10;
        char digits[16];
        const char* first = digits;
        const char* end = std::to_chars(digits, digits + sizeof digits, decimal).ptr;
        const auto count = static_cast<int>(end - first);
        if (negative) out += '-';
        if (shownPlaces == 0) {
            out.append(first, end);
        } else if (count > shownPlaces) {
            out.append(first, end - shownPlaces).append(1, '.').append(end - shownPlaces, end);
        } else {
            out.append("0.").append(static_cast<std::size_t>(shownPlaces - count), '0').append(first, end);
        }
        return true;
    }
    return false;
}

}  // namespace

std::string numberToText(std::int32_t value) {
    std::string text;
    appendNumberText(text, value);
    return text;
}

std::string numberToText(double value) {
    std::string text;
    text.reserve(24);
    appendNumberText(text, value);
    return text;
}

void appendNumberText(std::string& out, std::int32_t value) {
    char digits[16];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void appendNumberText(std::string& out, double value) {
    if (value == 0) {
        out += '0';
        return;
    }
    if (!std::isfinite(value)) {
        appendNonFiniteText(out, value);
        return;
    }

    const double magnitude = std::fabs(value);
    if (appendShortDecimal(out, value < 0, magnitude)) return;

    // "d.dddddddddddddddde[+-]xx": the 17 correctly rounded significant digits.
    char exact[32];
    const char* exactEnd =
        std::to_chars(exact, exact + sizeof exact, magnitude, std::chars_format::scientific, kExactDigits - 1)
            .ptr;
    char digits[kExactDigits];
    digits[0] = exact[0];
    std::memcpy(digits + 1, exact + 2, kExactDigits - 1);
    int exponent = 0;
    const char* sign = exact + kExactDigits + 2;  // "d" "." 16 digits "e", then the sign
    std::from_chars(sign + 1, exactEnd, exponent);
    if (*sign == '-') exponent = -exponent;

    if (digits[kShownDigits] >= '5') {
        int i = kShownDigits - 1;
        for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            digits[0] = '1';
            ++exponent;
        }
    }
    int shown = kShownDigits;
    while (shown > 1 && digits[shown - 1] == '0') --shown;

    std::string& text = out;
    if (value < 0) text += '-';
    if (exponent < -4 || exponent >= kShownDigits) {
        text += digits[0];
        if (shown > 1) {
            text += '.';
            text.append(digits + 1, static_cast<std::size_t>(shown - 1));
        }
        text += 'e';
        text += exponent < 0 ? '-' : '+';
        appendPadded(text, std::abs(exponent), 3);
    } else if (exponent >= 0) {
        const int whole = exponent + 1;
        text.append(digits, static_cast<std::size_t>(whole));
        if (shown > whole) {
            text += '.';
            text.append(digits + whole, static_cast<std::size_t>(shown - whole));
        }
    } else {
        text += "0.";
        text.append(static_cast<std::size_t>(-exponent - 1), '0');
        text.append(digits, static_cast<std::size_t>(shown));
    }
}

std::string roundTripText(double value) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

double roundTo(double value, int places) {
    if (value == 0 || std::isnan(value) || std::isinf(value)) return value;
    const bool negative = value < 0;
    const double a = std::fabs(value);
    double result = 0;
    if (places > 0) {
        const double s = powerOfTen(places);
        const double y = a * s;
        // No digit of a lies that far right: it is its own rounding.
        if (!std::isfinite(y)) return value;
        const double z = y + 1e-12;
        result = roundHalfUp(z) / s;
    } else if (places == 0) {
        result = roundHalfUp(a + 1e-12);
    } else {
        const double s = powerOfTen(-static_cast<long long>(places) > 400 ? 400 : -places);
        if (std::isinf(s)) return negative ? -0.0 : 0.0;  // every finite value is under half of it
        const double y = a / s;
        const double z = y + 1e-12;
        result = roundHalfUp(z) * s;
    }
    return negative ? -result : result;
}

std::int32_t truncateToInteger(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);  // in range: the cast cuts toward zero
}

}  // namespace tankora
